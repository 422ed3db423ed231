#pragma once

// The job's marks as a test sets them, plugged in where the program plugs in
// the mark locator: a number of modules and the numbered points, and a record
// of what job editing asked of them.

#include "jobedit/KJobMarks.h"
#include "tests/layers/SeamStandIn.h"

#include <QList>
#include <QPointF>

#include <atomic>

class JobMarksStandIn : public KJobMarks
{
public:
    static JobMarksStandIn &plugged() { return pluggedStandIn<JobMarksStandIn, KJobMarks>(); }

    bool haveMark() const override { return modules > 0; }
    int moduleCount() const override { return modules; }
    void loadMarkPoint() override { ++loads; }
    void resetData() override
    {
        ++resets;
        modules = 0;
    }
    void updateMarkLocatorThoery(double fOffsetX, double fOffsetY) override
    {
        moves << QPointF(fOffsetX, fOffsetY);
    }
    QList<QPointF> numberedMarks() const override { return numbered; }

    std::atomic<int> modules{0};
    QList<QPointF> numbered;
    std::atomic<int> loads{0};
    std::atomic<int> resets{0};
    QList<QPointF> moves;
};
