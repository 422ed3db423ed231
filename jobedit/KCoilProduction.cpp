/*
 * Gives KCoilProduction a fallback with fixed answers and no state of its own, so callers can
 * query it without first testing for a coil back-end.
 */
#include "jobedit/KCoilProduction.h"

namespace {

class NoCoilProduction : public KCoilProduction
{
public:
    int workMode() const override { return 0; }
    int multSectionCut() const override { return 0; }
    double currentSectionNo() const override { return 0.0; }
    bool reduceExpand() const override { return false; }
    double reduceExpandX() const override { return 0.0; }
    double reduceExpandY() const override { return 0.0; }
    double reduceExpandX2() const override { return 0.0; }
    double reduceExpandY2() const override { return 0.0; }
    double cylinderOnDelay() const override { return 300.0; }
    double cylinderOffDelay() const override { return 300.0; }
    int smallDrillRepeatCountPlus() const override { return 0; }
    bool useLayerPara() const override { return false; }
    int repeatCnt() const override { return 1; }
    int turnCnt() const override { return 1; }
    double markSpeed() const override { return 1000.0; }
    // Discards the values, so reporting them needs no check and changes none of the getters'
    // answers.
    void setUsedRunValues(int, int, int) override {}
};

} // namespace

KCoilProduction::~KCoilProduction() = default;

KCoilProduction &KCoilProduction::safeAnswer()
{
    // Built on the first call, then shared by later ones; as it holds no data, no caller can alter
    // what another reads.
    static NoCoilProduction none;
    return none;
}
