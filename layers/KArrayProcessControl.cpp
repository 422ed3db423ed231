/*
 * Supplies the fallback that answers for process control while none is plugged in: starts and
 * queries return false, commands do nothing, and one shared object serves the callers of
 * safeAnswer().
 */
#include "layers/KArrayProcessControl.h"

namespace {

class NoProcessControl : public KArrayProcessControl
{
public:
    bool checkBeforeStart() override { return false; }
    void prepareStart() override {}
    void setRunPaused(bool) override {}
    void setLamps(bool, bool, bool) override {}
    void switchOutput(int, bool) override {}
    void setNeedLocate(bool) override {}
    void startTotalTime() override {}
    void stopTotalTime() override {}
    bool runProcess() override { return false; }
    bool runActive() const override { return false; }
    bool cutSucceeded() const override { return false; }
    void releaseControls() override {}
    void pullOut() override {}
    void stopRunners() override {}
    void connectFlyDataNotReady(CArrayProcess *) override {}
};

} // namespace

KArrayProcessControl::~KArrayProcessControl() = default;

KArrayProcessControl &KArrayProcessControl::safeAnswer()
{
    // Built on the first call and kept until the program ends; the class holds no data, so sharing
    // one object costs nothing.
    static NoProcessControl none;
    return none;
}
