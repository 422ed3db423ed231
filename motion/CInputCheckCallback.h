#pragma once

#include "motion/CCardWatcherThread.h"

#include <QStringList>

#include <atomic>

// The input watcher: polls the card's inputs every 20 ms and turns each change
// of a watched input function (start, stop, safety door, emergency stop, the
// alarms, light curtain, drive reset, manual material pull) into a signal,
// which its own slots act on in the GUI thread. It copies the adsorption
// trigger onto the vacuum output and checks the motors' status words once per
// cycle, reporting a motor alarm once per episode.
// The emergency stop and the door are levels: one already active at the
// first poll counts as pressed, and their stop (axes killed for the emergency
// stop, lasing halted for both) is issued on the watcher's own thread before
// the signal, so a busy GUI thread cannot delay it.
class CInputCheckCallback : public CCardWatcherThread
{
    Q_OBJECT

public:
    explicit CInputCheckCallback(QObject *parent = nullptr);
    // Asks the loop to end and waits for it.
    ~CInputCheckCallback() override;
    static CInputCheckCallback *instance();
    // Connects the twelve signals to their slots and starts the thread.
    static void init(CInputCheckCallback *thread);

    static constexpr int cycleMs = 20;
    // The emergency stop or the door is active as last polled (false before
    // the first poll and while no watcher runs).
    static bool emergencyHeld();
    static bool doorOpen();
    // Why no laser may fire now: the held emergency stop or the open door,
    // each when its check is on, as last polled; empty when nothing forbids it.
    static QString lasingForbidden();
    static constexpr int portTableSize = 128; // ports beyond it are taken as unassigned

signals:
    // w: 0 the function became active, 1 it became inactive.
    void startProcess(int w);
    void stop(int w);
    void safeDoor(int w);
    void emergencyStop(int w);
    void laserAlarm(int w);
    void waterAlarm(int w);
    void safeOpticalgratin(int w);
    void airPressAlarm(int w);
    void plcAlarm(int w);
    void motorStatusAlarm(int w, QStringList alarmList);
    void driveReset(int w, int nIndex);
    void manualMaterialPull(int w);

public slots:
    void onStartProcess(int w);
    void onStop(int w);
    void onSafeDoor(int w);
    void onEmergencyStop(int w);
    void onLaserAlarm(int w);
    void onWaterAlarm(int w);
    void onSafeOpticalgratin(int w);
    void onAirPressAlarm(int w);
    void onPlcAlarm(int w);
    void onMotorStatusAlarm(int w, QStringList alarmList);
    void onDriveReset(int w, int nIndex);
    void onManualMaterialPull(int w);

protected:
    void run() override;

private:
    // One pass over the motors; the alarm texts found, in order.
    QStringList motorStatusCheck();
    // The common steps of the handlers.
    bool stopRunningWork();
    void resumeRunningWork();
    static void alarm(const QString &text);
    static void setControls(bool enabled);
    void lightCurtain(int w);
    // On the watcher's thread, before the signal.
    void haltOnEmergencyStop();
    void haltOnDoor();

    // Watcher thread only.
    bool m_motorAlarmReported = false;
    bool m_killedByEmergencyStop = false; // the motor states show the kill until they are enabled
    bool m_killSeen = false;
    std::atomic<bool> m_doorHaltedWork{false}; // set on the watcher's thread, taken by the door's handler
};
