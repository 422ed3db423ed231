#pragma once

// Cuts the paths of work mode 11 into galvo items inside the scanner field
// and platform items that move the field where a path leaves it. Purely
// geometric: the run loop decides speeds and waits.

#include "flyscan/CDrill.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/TFlyPara.h"
#include "flyscan/TIfov3Item.h"
#include "flyscan/shared_ptr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace NS_ORV_OFS2 {

class IFOV3Profiler
{
public:
    // Kinds of TIfov3Item.
    static constexpr uint8_t kGalvo = 0;
    static constexpr uint8_t kPlatform = 1;
    // A vertex this close outside the field still counts as inside.
    static constexpr double kInsideTol = 1e-6;
    static constexpr size_t kMaxMovesPerVertex = 1000000;

    // One item list per path, in order; lists holds only complete ones.
    static bool Profile(const std::vector<shared_ptr<CDrill>> &paths, const TFlyPara &para,
                        std::vector<std::vector<TIfov3Item>> &lists, CErrInfoStack &errors);
    // False for an empty drill pointer and a scanner field without size.
    static bool ProfilePath(const shared_ptr<CDrill> &path, const TFlyPara &para, std::vector<TIfov3Item> &items);
};

} // namespace NS_ORV_OFS2
