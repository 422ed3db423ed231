#pragma once

#include "motion/KProcessControl.h"

// Process control as the machine's side of the motion folder asks it,
// answered by process control (CProcessAction), the step-and-repeat run
// (CArrayProcess), the test cut (CutTest) and the cutter (KCutter). Each
// answer asks the service's instance when it is called, so nothing is built
// before the caller would have built it.
class KProcessControlImp : public KProcessControl
{
public:
    // Plugs the one answering object in (idempotent).
    static void connectSeams();

    void build() override;
    bool arrayProcessMode() const override;
    bool startBtn() const override;
    bool enableProcessBtnCtrl() const override;
    void startProcess() override;
    void stopProcess() override;
    void pauseProcess() override;
    void resumeProcess() override;
    void setControlsEnabled(bool enabled) override;
    void moveToPosLimitW() override;
    void stopMove(int nAxis) override;
    void moveToHeadHeight(bool isZero) override;
    void motionLimitAlarm(int nAxis) override;
    bool arrayStartBtn() const override;
    void startArrayCut() override;
    void stopArrayCut() override;
    void pauseArrayCut() override;
    void resumeArrayCut() override;
    bool testCut() const override;
    void stopTestCut() override;
    int processMode() const override;
    int curPlatNo() const override;
    void signalAlarm(const QString &text) override;
    void alarmLamps(bool on) override;
    void haltLasing(bool sourceOff) override;
};
