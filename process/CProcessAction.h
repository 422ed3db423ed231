#pragma once

#include <QObject>
#include <QRectF>
#include <atomic>

// Process control (QML "processAction"): the enable state of the process
// buttons and controls, which the machine's inputs, the homing and the
// debugging dialogs read, the manual stop and head moves, and the reaction to
// an axis that ran onto a limit while idle.
class CProcessAction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool arrayProcessMode READ arrayProcessMode WRITE setArrayProcessMode NOTIFY arrayProcessModeChanged)
    Q_PROPERTY(bool enableProcessBtnCtrl READ enableProcessBtnCtrl WRITE setEnableProcessBtnCtrl NOTIFY enableProcessBtnCtrlChanged)
    Q_PROPERTY(bool enableMarkLocateBtnCtrl READ enableMarkLocateBtnCtrl WRITE setEnableMarkLocateBtnCtrl NOTIFY enableMarkLocateBtnCtrlChanged)
    Q_PROPERTY(bool emergencyStopCtrl READ emergencyStopCtrl WRITE setEmergencyStopCtrl NOTIFY emergencyStopCtrlChanged)
    Q_PROPERTY(bool startBtn READ startBtn WRITE setStartBtn NOTIFY startBtnChanged)
    Q_PROPERTY(bool stopBtn READ stopBtn WRITE setStopBtn NOTIFY stopBtnChanged)
    Q_PROPERTY(bool pauseBtn READ pauseBtn WRITE setPauseBtn NOTIFY pauseBtnChanged)
    Q_PROPERTY(bool continueBtn READ continueBtn WRITE setContinueBtn NOTIFY continueBtnChanged)

public:
    explicit CProcessAction(QObject *parent = nullptr);
    static CProcessAction *instance();

    // Array (step-and-repeat) processing drives the run.
    bool arrayProcessMode() const { return m_arrayProcessMode; }
    void setArrayProcessMode(bool value);
    // The process controls are enabled; false while a job runs.
    bool enableProcessBtnCtrl() const { return m_enableProcessBtnCtrl; }
    void setEnableProcessBtnCtrl(bool value);
    bool enableMarkLocateBtnCtrl() const { return m_enableMarkLocateBtnCtrl; }
    void setEnableMarkLocateBtnCtrl(bool value);
    // False while the emergency stop is pressed.
    bool emergencyStopCtrl() const { return m_emergencyStopCtrl; }
    void setEmergencyStopCtrl(bool value);
    // Start is enabled; false while a job runs.
    bool startBtn() const { return m_startBtn; }
    void setStartBtn(bool value);
    bool stopBtn() const { return m_stopBtn; }
    void setStopBtn(bool value);
    bool pauseBtn() const { return m_pauseBtn; }
    void setPauseBtn(bool value);
    bool continueBtn() const { return m_continueBtn; }
    void setContinueBtn(bool value);

    // The process stop flag: the running work ends at its next check.
    bool processStopRequested() const { return m_processStopRequested; }
    void setProcessStopRequested(bool value) { m_processStopRequested = value; }
    // Marks must be located before the next cut.
    bool needLocate() const { return m_needLocate; }
    void setNeedLocate(bool value) { m_needLocate = value; }

    // The checks before a job starts: the card answers, the safety door and
    // the light curtain are closed, the axes are homed when that is asked for,
    // the data is ready. The first failure is shown; false then.
    bool checkBeforeStart();

    // Output function (an index of the IO map) on or off; unwired ones are skipped.
    static void switchOutput(int function, bool on);
    // The tower lamps, written red, green, yellow.
    static void setLamps(bool red, bool green, bool yellow);

public slots:
    // Job control: start (checks, running lamps), stop (the running work
    // ends, buttons and lamps idle, manual speeds), pause and resume.
    void startProcess();
    void stopProcess();
    void pauseProcess();
    void resumeProcess();
    // Axis W runs towards its positive limit (the material pull).
    void moveToPosLimitW();
    // Stops axis nAxis (1..8) where it is.
    void stopMove(int nAxis);
    // The cut heads to their working height (head height plus the focus
    // offset). isZero (after homing) moves both heads of a two-head machine
    // and nothing on a single-head one. Nothing without a Z axis.
    void moveToHeadHeight(bool isZero);
    void moveToHeadHeight() { moveToHeadHeight(false); }
    // An axis ran onto a limit during manual operation: stop it and say so.
    void onProcMotionLimitAlarm(int nAxis);

    // Whether the rectangle (drawing coordinates) leaves the cut range of the
    // cutter's platform, moved by the relative zero and, for the cut head of a
    // mixed run, by the cut-head offsets. Touching a limit counts as out, and
    // so does a rectangle that is not finite.
    static bool blockOutOfRange(const QRectF &rect, bool cutHeadMode);
    // Counts the entities of the current document to cut (a group as one) and
    // checks their boxes against the range until the first one is out. Layers
    // marked not to cut are skipped; in a mixed run of machine mode 3 the cut
    // head counts only contour layers (process mode 3), the galvo the others.
    static void countHoles(int &count, bool &outOfRange, bool cutHeadMode);

signals:
    void arrayProcessModeChanged();
    void enableProcessBtnCtrlChanged();
    void enableMarkLocateBtnCtrlChanged();
    void emergencyStopCtrlChanged();
    void startBtnChanged();
    void stopBtnChanged();
    void pauseBtnChanged();
    void continueBtnChanged();
    void startTotalTime();
    void stopTotalTime();
    // A process starts: the debugging dialogs close.
    void process();

private:
    std::atomic<bool> m_arrayProcessMode{false};
    std::atomic<bool> m_enableProcessBtnCtrl{true};
    std::atomic<bool> m_enableMarkLocateBtnCtrl{true};
    std::atomic<bool> m_emergencyStopCtrl{true};
    std::atomic<bool> m_startBtn{true};
    std::atomic<bool> m_stopBtn{false};
    std::atomic<bool> m_pauseBtn{false};
    std::atomic<bool> m_continueBtn{false};
    std::atomic<bool> m_processStopRequested{false};
    std::atomic<bool> m_needLocate{true};
};
