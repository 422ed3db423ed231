#pragma once

// The run loop of work modes 0 and 3 to 10 behind FlyScan2D::FlyByIFOVSP:
// the motor buffer takes the platform's way to the first planned point, the
// galvo buffer streams the planned points ("G88" samples), the dots of mode 8
// ("G89" against "G30" platform samples) or, in modes 9 and 10, the card runs
// the program the planner loaded into program buffer 3. Both buffers meet at
// paired synchronisation lines; the loop then waits for both to drain.

#include <cstdint>
#include <string>

namespace NS_ORV_OFS2 {

class CErrInfoStack;
class FlyScan2D;
struct TPlanPoint;

class IfovRunLoop
{
public:
    static constexpr const char *kPlace = "FlyScan2D::FlyByIFOVSP";
    // Feature bits of the card's FPGA ("ver" … "FPGA:<version>[<mask>]").
    static constexpr unsigned kProgramFeatureMode9 = 0x20;
    static constexpr unsigned kProgramFeatureMode10 = 0x40;
    static constexpr int kProgramStartMs = 20;

    // 1 when the job ran to its end, else 0 (with an entry for most causes).
    static int Run(FlyScan2D &fly, CErrInfoStack &errors);

    // The feature mask in a "ver" reply; 0 without "FPGA:".
    static unsigned FeatureMask(const char *reply);
    // The galvo line of one planned point (its arc form when it has an arc);
    // zx, zy the follow zero.
    static std::string SampleLine(const FlyScan2D &fly, const TPlanPoint &point, double zx, double zy);
    // "G12X…Y…" high and low time of one pulse in us for a frequency in Hz
    // and a power in percent.
    static std::string PulseLine(const char *code, double power, int32_t frequency);
};

} // namespace NS_ORV_OFS2
