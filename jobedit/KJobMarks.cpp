/*
 * Provides the empty set of job marks used while no mark locator is plugged in: queries report
 * none, and the other calls do nothing.
 */
#include "jobedit/KJobMarks.h"

namespace {

class NoJobMarks : public KJobMarks
{
public:
    bool haveMark() const override { return false; }
    int moduleCount() const override { return 0; }
    void loadMarkPoint() override {}
    void resetData() override {}
    void updateMarkLocatorThoery(double, double) override {}
    QList<QPointF> numberedMarks() const override { return {}; }
};

} // namespace

KJobMarks::~KJobMarks() = default;

KJobMarks &KJobMarks::safeAnswer()
{
    static NoJobMarks none;
    return none;
}
