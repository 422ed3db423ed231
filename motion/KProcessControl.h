#pragma once

#include <QString>

// Process control as the machine's side sees it: the input and limit
// watchers, the homing runs, the motion-control manager and the axis console
// ask whether and what work runs, and start, stop, pause and resume it, lock
// the operator's controls, raise the cutter's alarm and have process control
// move or stop an axis. Each call runs on the caller's thread, as the direct
// call it stands for. Process control plugs its answers in at start-up
// (KProcessControlImp::connectSeams); until then the machine is idle on
// platform 1 with nothing to command: the answers below marked "Unplugged"
// hold, commands go nowhere, and a stop still stops the axis on the card.
class KProcessControl
{
public:
    virtual ~KProcessControl();

    // Builds the services that answer, on the calling thread, before a
    // watcher that asks them starts. Unplugged: nothing to build.
    virtual void build() = 0;

    // --- process control (a job)

    // The running work is a step-and-repeat run rather than a job.
    // Unplugged: false.
    virtual bool arrayProcessMode() const = 0;
    // Start is enabled: no job runs. Unplugged: true.
    virtual bool startBtn() const = 0;
    // The process controls are enabled: the machine is idle and a manual
    // action may run. Unplugged: true.
    virtual bool enableProcessBtnCtrl() const = 0;
    virtual void startProcess() = 0;
    virtual void stopProcess() = 0;
    virtual void pauseProcess() = 0;
    virtual void resumeProcess() = 0;
    // Enables or disables the operator's controls: the array run's main
    // controls and start, then the process, mark-locating and emergency-stop
    // controls and start of process control.
    virtual void setControlsEnabled(bool enabled) = 0;
    // Jogs W towards its positive limit. Unplugged: no move.
    virtual void moveToPosLimitW() = 0;
    // Stops one axis. Unplugged: the card stops it all the same.
    virtual void stopMove(int nAxis) = 0;
    // The cutting heads to their working height (isZero: after homing).
    // Unplugged: no move.
    virtual void moveToHeadHeight(bool isZero) = 0;
    // An axis stands on a limit switch while the machine is idle: stop it and
    // tell the operator. Unplugged: the card stops the axis, nobody is told.
    virtual void motionLimitAlarm(int nAxis) = 0;

    // --- the step-and-repeat run

    // Array start is enabled: no array run goes. Unplugged: true.
    virtual bool arrayStartBtn() const = 0;
    virtual void startArrayCut() = 0;
    virtual void stopArrayCut() = 0;
    virtual void pauseArrayCut() = 0;
    virtual void resumeArrayCut() = 0;

    // --- the test cut

    // A test cut is running. Unplugged: false.
    virtual bool testCut() const = 0;
    virtual void stopTestCut() = 0;

    // --- the cutter

    // The cutter's process mode. Unplugged: 0.
    virtual int processMode() const = 0;
    // The platform the cutter works on, 1 or 2. Unplugged: 1.
    virtual int curPlatNo() const = 0;
    // Alarm lamps and beep, a warning box with the text that waits for the
    // operator, then the lamps return. Unplugged: nothing is shown.
    virtual void signalAlarm(const QString &text) = 0;
    // The tower lamps of an alarm (red) or of the idle machine (yellow),
    // without a box or the buzzer. Unplugged: nothing is shown.
    virtual void alarmLamps(bool on);

    // --- on a watcher's thread

    // Stops lasing at once, without the GUI thread: the running work's
    // runners are told to stop, the card's galvo buffer is closed (its lines
    // not yet run are dropped) and its laser output switched off; with
    // sourceOff the laser sources are switched off too. Unplugged: the card's
    // part only.
    virtual void haltLasing(bool sourceOff);

    // Stops the running work: the step-and-repeat run, else the test cut or
    // the job. False when nothing ran.
    bool stopRunningWork();
    // The step-and-repeat run, the test cut or a job goes.
    bool workRunning() const;

    // What is plugged in, or the idle machine while nothing is. Never null.
    static KProcessControl *current();
    // Null unplugs again. The control outlives every caller.
    static void plug(KProcessControl *control);
};
