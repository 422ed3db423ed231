/*
 * Gives callers a process control to talk to at any moment, even before a real one exists.
 * current() reads one atomic pointer that plug() sets and falls back on a static idle object when
 * it is null. The stop and running queries are built on the virtual answers alone, so the idle
 * object and a plugged control go through the same decisions.
 */
#include "motion/KProcessControl.h"

#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"

#include <atomic>

namespace {

class IdleMachine : public KProcessControl
{
public:
    void build() override {}
    // Together with the enabled start buttons this makes workRunning() false and lets
    // stopRunningWork() return before it reaches a stop call.
    bool arrayProcessMode() const override { return false; }
    bool startBtn() const override { return true; }
    bool enableProcessBtnCtrl() const override { return true; }
    void startProcess() override {}
    void stopProcess() override {}
    void pauseProcess() override {}
    void resumeProcess() override {}
    void setControlsEnabled(bool) override {}
    void moveToPosLimitW() override {}
    void stopMove(int nAxis) override { CMotionControlManager::instance()->card()->StopAxis(nAxis); }
    void moveToHeadHeight(bool) override {}
    void motionLimitAlarm(int nAxis) override { stopMove(nAxis); }
    bool arrayStartBtn() const override { return true; }
    void startArrayCut() override {}
    void stopArrayCut() override {}
    void pauseArrayCut() override {}
    void resumeArrayCut() override {}
    bool testCut() const override { return false; }
    void stopTestCut() override {}
    int processMode() const override { return 0; }
    int curPlatNo() const override { return 1; }
    void signalAlarm(const QString &) override {}
};

// At namespace scope: it outlives every watcher thread, whenever that ends.
IdleMachine idle;
std::atomic<KProcessControl *> plugged{nullptr};

} // namespace

KProcessControl::~KProcessControl() = default;

void KProcessControl::alarmLamps(bool) {}

void KProcessControl::haltLasing(bool)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    card->SendCommand(QStringLiteral("close gmbuf"));
    card->SendCommand(QStringLiteral("SPWM CLOSE"));
}

bool KProcessControl::stopRunningWork()
{
    // The mode decides which start button counts; a job's button is not looked at during an array
    // run, nor the other way round.
    if (arrayProcessMode()) {
        if (arrayStartBtn())
            return false;
        stopArrayCut();
        return true;
    }
    if (startBtn())
        return false;
    // Reached only with start disabled, so a test cut is stopped here only if it also holds the
    // start button disabled.
    if (testCut())
        stopTestCut();
    else
        stopProcess();
    return true;
}

bool KProcessControl::workRunning() const
{
    return arrayProcessMode() ? !arrayStartBtn() : !startBtn();
}

KProcessControl *KProcessControl::current()
{
    // Acquire pairs with the release in plug(): a thread that sees the pointer also sees
    // everything written to the control before it was plugged.
    KProcessControl *control = plugged.load(std::memory_order_acquire);
    return control ? control : &idle;
}

void KProcessControl::plug(KProcessControl *control)
{
    plugged.store(control, std::memory_order_release);
}
