#pragma once

#include <QThread>
#include <atomic>

class CMotionControlManager;

// Homes the machine's axes: each configured axis runs to its negative side,
// the card's home search runs there, and once every axis reports itself
// homed the machine is brought into its working state (galvo centred for the
// CO2 laser, cut heads to their height, optionally the platform to its unload
// position). Started per run by the manager's returnHome, stopped by a flag.
class CReturnHomeThread : public QThread
{
    Q_OBJECT

public:
    explicit CReturnHomeThread(CMotionControlManager *manager, QObject *parent = nullptr);
    ~CReturnHomeThread() override;

    // The run ends at its next check without further commands.
    void requestStop() { m_stop = true; }
    // Before a start: a stop asked for right after it then counts.
    void clearStop() { m_stop = false; }
    bool stopRequested() const { return m_stop; }

    // How often the waits look at the motors' status words (the status poll
    // refreshes them every 50 ms).
    static constexpr int pollMs = 50;

    // Shared with the single-axis homing: the homing time-out of the hardware
    // configuration in milliseconds, and the Y gantry's preparation (its slave
    // motor, read from I217, follows the master through the search; 0: none).
    static qint64 timeoutMs();
    static int prepareGantry();

protected:
    void run() override;

private:
    enum class Outcome { Done, Stopped, TimedOut };

    int motorWord(int axis) const;
    Outcome prePhase(const bool enabled[8]);
    void finish();
    void timedOut(int count);
    QString idleText() const;

    CMotionControlManager *m_manager;
    std::atomic<bool> m_stop{false};
};
