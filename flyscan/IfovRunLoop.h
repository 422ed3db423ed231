#pragma once

// The run loop of work modes 0 and 3 to 10 behind FlyScan2D::FlyByIFOVSP:
// the motor buffer takes the platform's way to the first planned point, the
// galvo buffer streams the planned points ("G88" samples), the dots of mode 8
// ("G89" against "G30" platform samples) or, in modes 9 and 10, the card runs
// the program the planner loaded into program buffer 3. Both buffers meet at
// paired synchronisation lines; the loop then waits for both to drain.

#include <cstdint>
#include <string>
#include <vector>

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
    // The "G89" target of the dot at planned point `at` for a card that fires
    // as the platform comes within `radius`: a point at that radius from the
    // dot's platform position that the planned way from point `from` (the
    // dot before) on does not come within the radius of before it, the way
    // ahead preferred.
    static void DotLead(const std::vector<TPlanPoint> &points, size_t from, size_t at, double radius, double *x,
                        double *y);
};

} // namespace NS_ORV_OFS2
