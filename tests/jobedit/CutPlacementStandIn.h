#pragma once

// Where the job will be cut as a test sets it, plugged in where the program
// plugs in the cutter and the mark locator: the cut head and platform, and
// per module number a mapping for each of the two correction kinds (a module
// without one maps nothing), with a record of what was asked.

#include "jobedit/KCutPlacement.h"
#include "tests/layers/SeamStandIn.h"

#include <QMap>
#include <QPointF>

#include <functional>

class CutPlacementStandIn : public KCutPlacement
{
public:
    using Map = std::function<QPointF(const QPointF &)>;

    static CutPlacementStandIn &plugged() { return pluggedStandIn<CutPlacementStandIn, KCutPlacement>(); }

    int cutHeadNo() const override { return head; }
    int platformNo() const override { return platform; }
    bool applyModuleTransform(double x, double y, double &outX, double &outY, int moduleNo) const override
    {
        ++transformCalls;
        return apply(transforms, x, y, outX, outY, moduleNo);
    }
    bool applyModuleOffset(double x, double y, double &outX, double &outY, int moduleNo,
                           bool useDualRule) const override
    {
        ++offsetCalls;
        dualRuleAsked = dualRuleAsked || useDualRule;
        return apply(offsets, x, y, outX, outY, moduleNo);
    }

    int head = 1;
    int platform = 1;
    QMap<int, Map> transforms;
    QMap<int, Map> offsets;
    mutable int transformCalls = 0;
    mutable int offsetCalls = 0;
    mutable bool dualRuleAsked = false;

private:
    static bool apply(const QMap<int, Map> &maps, double x, double y, double &outX, double &outY, int moduleNo)
    {
        outX = x;
        outY = y;
        if (!maps.contains(moduleNo))
            return false;
        const QPointF p = maps.value(moduleNo)(QPointF(x, y));
        outX = p.x();
        outY = p.y();
        return true;
    }
};
