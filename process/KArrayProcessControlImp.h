#pragma once

#include "layers/KArrayProcessControl.h"

// Process control and the cutter as step-and-repeat processing drives them;
// each call goes to the program's process control, cutter and mark locator.
class KArrayProcessControlImp : public KArrayProcessControl
{
public:
    // Plugs it in as step-and-repeat's process control. Idempotent.
    static void connectSeams();

    bool checkBeforeStart() override;
    void prepareStart() override;
    void setRunPaused(bool paused) override;
    void setLamps(bool red, bool green, bool yellow) override;
    void switchOutput(int function, bool on) override;
    void setNeedLocate(bool value) override;
    void startTotalTime() override;
    void stopTotalTime() override;
    bool runProcess() override;
    bool runActive() const override;
    bool cutSucceeded() const override;
    void releaseControls() override;
    void pullOut() override;
    void stopRunners() override;
    void connectFlyDataNotReady(CArrayProcess *array) override;
};
