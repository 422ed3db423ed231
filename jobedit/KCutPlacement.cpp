/*
 * Answers placement queries with fixed numbers and an identity mapping, through one shared object
 * without data.
 */
#include "jobedit/KCutPlacement.h"

namespace {

class HeadOneNothingLocated : public KCutPlacement
{
public:
    int cutHeadNo() const override { return 1; }
    int platformNo() const override { return 1; }
    bool applyModuleTransform(double x, double y, double &outX, double &outY, int) const override
    {
        // Written despite the false result, so a caller ignoring it still has a valid point: (12,
        // 5) stays (12, 5).
        outX = x;
        outY = y;
        return false;
    }
    bool applyModuleOffset(double x, double y, double &outX, double &outY, int, bool) const override
    {
        outX = x;
        outY = y;
        return false;
    }
};

} // namespace

KCutPlacement::~KCutPlacement() = default;

KCutPlacement &KCutPlacement::safeAnswer()
{
    static HeadOneNothingLocated none;
    return none;
}
