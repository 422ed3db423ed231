#pragma once

// The run loop of work mode 11 behind FlyScan2D::FlyByIFOV3: path by path,
// each with its own galvo buffer, the platform steps from field to field of
// the path's profile while the galvo marks the path, and the platform waits
// at each field for the galvo's work in the field before. The motor buffer
// stays open for the whole run.

#include "flyscan/CDrill.h"
#include "flyscan/TIfov3Item.h"
#include "flyscan/shared_ptr.h"

#include <string>
#include <vector>

namespace NS_ORV_OFS2 {

class CErrInfoStack;
class FlyScan2D;
class HIMCC;

class IFOV3Runner
{
public:
    static constexpr const char *kRunPlace = "FlyScan2D::FlyByIFOV3";
    static constexpr const char *kPathPlace = "FlyScan2D::FlyByIFOV3ForOnePath";
    static constexpr const char *kOverflowPlace = "[FlyByIFOV3]";
    static constexpr int kReplySize = 256;

    // Every path of the plan nRepeatCnt times (its layer's); 1, or 0 with
    // entries on errors.
    static int Run(FlyScan2D &fly, CErrInfoStack &errors);
    // One run of one path over its profile.
    static int RunPath(FlyScan2D &fly, const shared_ptr<CDrill> &path, const std::vector<TIfov3Item> &items,
                       CErrInfoStack &errors);

    // A card query read as a decimal number; 0 when the exchange fails or
    // the reply is no finite number.
    static double QueryNumber(HIMCC &card, const std::string &query);
    // The overflow advice: the flag and the galvo field to try, in mm.
    static std::string OverflowAdvice(int flag, double fieldMm);
};

} // namespace NS_ORV_OFS2
