#pragma once

#include "process/CAutoRepeatThreadCallback.h"

#include <QMutex>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <atomic>

class QTimer;

// Process control (QML "processAction"): the service behind the start, stop,
// pause and continue buttons and the machine's start and stop inputs. It
// checks the machine before a job, switches the tower lamps, keeps the two
// elapsed-time displays and takes the cutter's end. It also holds the enable
// state of the process controls, which the inputs, the homing and the
// debugging dialogs read, the manual stop and head moves, and the reaction to
// an axis that ran onto a limit while idle. GUI thread; the flags the workers
// poll are atomics.
class CProcessAction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString processTimes READ processTimes WRITE setProcessTimes NOTIFY processTimesChanged)
    Q_PROPERTY(QString totalProcessTimes READ totalProcessTimes WRITE setTotalProcessTimes NOTIFY totalProcessTimesChanged)
    Q_PROPERTY(bool arrayProcessMode READ arrayProcessMode WRITE setArrayProcessMode NOTIFY arrayProcessModeChanged)
    Q_PROPERTY(bool enableProcessBtnCtrl READ enableProcessBtnCtrl WRITE setEnableProcessBtnCtrl NOTIFY enableProcessBtnCtrlChanged)
    Q_PROPERTY(bool enableMarkLocateBtnCtrl READ enableMarkLocateBtnCtrl WRITE setEnableMarkLocateBtnCtrl NOTIFY enableMarkLocateBtnCtrlChanged)
    Q_PROPERTY(bool emergencyStopCtrl READ emergencyStopCtrl WRITE setEmergencyStopCtrl NOTIFY emergencyStopCtrlChanged)
    Q_PROPERTY(bool startBtn READ startBtn WRITE setStartBtn NOTIFY startBtnChanged)
    Q_PROPERTY(bool stopBtn READ stopBtn WRITE setStopBtn NOTIFY stopBtnChanged)
    Q_PROPERTY(bool pauseBtn READ pauseBtn WRITE setPauseBtn NOTIFY pauseBtnChanged)
    Q_PROPERTY(bool continueBtn READ continueBtn WRITE setContinueBtn NOTIFY continueBtnChanged)
    Q_PROPERTY(bool pausePending READ pausePending NOTIFY pausePendingChanged)
    Q_PROPERTY(bool useCcdZero READ useCcdZero WRITE setUseCcdZero NOTIFY useCcdZeroChanged)

public:
    // Tick of both elapsed-time counters; each tick adds one second.
    static constexpr int timeTickMs = 1000;
    // Step of the pull-out wait.
    static constexpr int pulloutPollMs = 50;
    // How long the buzzer sounds at the end of a cut.
    static constexpr int finishBeepMs = 1500;

    explicit CProcessAction(QObject *parent = nullptr);
    static CProcessAction *instance();

    // --- process control -------------------------------------------------

    // Elapsed time of the current run and since the start button, "hh:mm:ss".
    static QString elapsedText(qint64 msecs);
    QString processTimes() const;
    void setProcessTimes(const QString &value);
    QString totalProcessTimes() const;
    void setTotalProcessTimes(const QString &value);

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
    // A pause was asked for while the cutter marks a block: it holds at the
    // block's end (the panel says "本块结束后暂停"), and only then do the
    // lamps show the paused machine.
    bool pausePending() const { return m_pausePending; }
    // setZero takes the camera centre as zero.
    bool useCcdZero() const { return m_useCcdZero; }
    void setUseCcdZero(bool value);

    // The process stop flag (the repeat worker's): the running work ends at
    // its next check.
    bool processStopRequested() const { return repeatWorker->stopRequested; }
    void setProcessStopRequested(bool value) { repeatWorker->stopRequested = value; }
    // Raises the stop flag, clears the cutter's and the locator's pauses, asks
    // the locator to stop and stops the cutter: what every stop of a run does.
    void stopRunners();
    // Marks must be located before the next cut.
    bool needLocate() const { return m_needLocate; }
    void setNeedLocate(bool value) { m_needLocate = value; }
    // Set by the data check to end the mixed-mode layer loop.
    bool abortLayerLoop() const { return m_abortLayerLoop; }
    void setAbortLayerLoop(bool value) { m_abortLayerLoop = value; }
    // A cutter run started by the worker has not reported its end yet.
    bool cutRunning() const { return m_cutRunning; }
    void setCutRunning(bool value) { m_cutRunning = value; }
    // The last run ended with result 0.
    bool cutSucceeded() const { return m_cutSucceeded; }
    void setCutSucceeded(bool value) { m_cutSucceeded = value; }
    // Centre of the first prepared galvo block; (0, 0) when none.
    QPointF firstBlockCentre() const { return {m_firstBlockCentreX, m_firstBlockCentreY}; }
    void setFirstBlockCentre(const QPointF &centre)
    {
        m_firstBlockCentreX = centre.x();
        m_firstBlockCentreY = centre.y();
    }

    // Start-up wiring (once, GUI thread): the timers to their counters, the
    // time signals to their slots, the pull-out wait, the cutter's time-out
    // and limit signals, the end-of-process message.
    void init();
    // Shutdown: a run still going is stopped and waited for (10 s at most,
    // its hand-over handled meanwhile), then both timers go.
    void release();

    // The checks before a job starts: the emergency stop is released, the
    // card answers, the safety door and the light curtain are closed, the
    // axes are homed when that is asked for, the data is ready. The first
    // failure is shown; false then, and nothing else changed.
    bool checkBeforeStart();

    // Output function (an index of the IO map) on or off; unwired ones are skipped.
    static void switchOutput(int function, bool on);
    // The tower lamps, written red, green, yellow.
    static void setLamps(bool red, bool green, bool yellow);

    // --- process run -------------------------------------------------------

    // The worker that runs the job once; owned.
    CAutoRepeatThreadCallback *const repeatWorker;
    static constexpr int workerEndBoundMs = 10000;

    // Runs the job: the cutter's mode, then the worker; in mixed cutting the
    // worker once per layer, each run waited for. False, with nothing
    // switched, when the marks do not fit the locating mode.
    bool runProcess();
    // Starts the worker for one run: the run flags set, the buttons of a
    // running job. A worker still ending its last run is waited for first.
    void startRepeatWorker();
    // A test cut was active when the current run started.
    bool testCutRun() const { return m_testCutRun; }
    // The run's hold on the controls: off, the process and locating controls
    // and parameter editing are locked; on, they are released and parameter
    // editing is back to what the login allowed before the run.
    void setRunControlsEnabled(bool enabled);
    // Idle lamps and buttons, the controls released.
    void returnToIdle();

public slots:
    // Job control: start (checks, running lamps, total time), stop (the
    // running work ends, buttons and lamps idle, manual speeds), pause and
    // resume (the cutter's and the locator's pause, buttons, lamps). With
    // automatic production the job, the stop, the pause and the resume go to
    // the production of the machine type (none for type 4), which switches
    // the buttons; process control switches the lamps and the total time.
    void startProcess();
    void stopProcess();
    void pauseProcess();
    void resumeProcess();
    // The cutter holds the pause it was asked for: no longer pending, the
    // paused lamps.
    void onPauseHeld();
    // The repeat worker's end: 0 succeeded.
    void repeatFinished(int nResult);
    // The cutter's end (0 completed, 1 stopped, 2 failed or nothing cut):
    // the run timer and the cut counter, the buzzer, and for a completed
    // run the automatic pull-out.
    void onCutFinish(int nResult);
    // The platform moves to its unload position, then the wait for it.
    void pullOut();
    // All four process buttons on or off.
    void setBtnProcessStatus(bool bEnable);
    // Waits (local event loop) until the pull-out axes are in place or the
    // homing time-out passed; then manual speeds.
    void onWaitforPulloutFinsh();
    // The cutter's in-place time-out and the flying run's limit hit end the run.
    void onInPlaceTimeout();
    void onFly2DHitsLimit();
    // Vacuum hold-down on or off.
    void absordCtrl(bool bOpen);
    // The elapsed-time counters: restart, tick, stop.
    void onStartTime();
    void onStartTotalTime();
    void updateTime();
    void updateTotalTime();
    void onStopTotalTime();
    // "加工完成" when the operator asked for it.
    void onProcessFinished();
    // An axis ran onto a limit during manual operation: stop it and say so.
    void onProcMotionLimitAlarm(int nAxis);

    // --- Manual motion ---------------------------------------------------
    // Every move is handed to the card and returns at once. Axis suffixes
    // name the motor settings; Y drives axis 4 when a two-platform machine
    // without a camera axis works on platform 2.

    // A relative move by fStep mm, negated for an axis whose jog direction
    // is reversed.
    void moveToStepX(double fStep) { jogStep(0, fStep); }
    void moveToStepY(double fStep) { jogStep(1, fStep); }
    void moveToStepZ(double fStep) { jogStep(2, fStep); }
    void moveToStepW(double fStep) { jogStep(3, fStep); }
    void moveToStepX2(double fStep) { jogStep(4, fStep); }
    void moveToStepY2(double fStep) { jogStep(5, fStep); }
    void moveToStepZ2(double fStep) { jogStep(6, fStep); }
    void moveToStepW2(double fStep) { jogStep(7, fStep); }
    // Runs to a limit switch (press-and-hold jogs end with stopMove); the
    // direction follows the sign of the axis scale and its jog reversal.
    void moveToNegLimitX() { runToLimit(0, false); }
    void moveToNegLimitY() { runToLimit(1, false); }
    void moveToNegLimitZ() { runToLimit(2, false); }
    void moveToNegLimitW() { runToLimit(3, false); }
    void moveToNegLimitX2() { runToLimit(4, false); }
    void moveToNegLimitY2() { runToLimit(5, false); }
    void moveToNegLimitZ2() { runToLimit(6, false); }
    void moveToNegLimitW2() { runToLimit(7, false); }
    void moveToPosLimitX() { runToLimit(0, true); }
    void moveToPosLimitY() { runToLimit(1, true); }
    void moveToPosLimitZ() { runToLimit(2, true); }
    void moveToPosLimitW() { runToLimit(3, true); }
    void moveToPosLimitX2() { runToLimit(4, true); }
    void moveToPosLimitY2() { runToLimit(5, true); }
    void moveToPosLimitZ2() { runToLimit(6, true); }
    void moveToPosLimitW2() { runToLimit(7, true); }
    // Stops axis nAxis (1..8) where it is.
    void stopMove(int nAxis);
    // Stops every motor and drops the card's program.
    void abort();
    // Makes the current position (or, with useCcdZero, the point under the
    // camera centre) the platform's relative zero, moves the shown cut range
    // with it and repaints the canvas and the flying preview.
    void setZero();
    // The camera over the point under the scanner, and back.
    void scannerMoveToCamera();
    void cameraMoveToScanner();
    // The platform to the mark-locating position of the current platform.
    void moveToMarkLocatePos();
    // The cut heads to their working height (head height plus the focus
    // offset). isZero (after homing) moves both heads of a two-head machine
    // and nothing on a single-head one. Nothing without a Z axis.
    void moveToHeadHeight(bool isZero);
    void moveToHeadHeight() { moveToHeadHeight(false); }
    // The head to the camera's focus height.
    void moveToZFCC();
    // The focus offset becomes the head's height above its working height
    // (the material thickness measured with the head).
    void getThicknessFocusOffset();
    // The head to its working height plus the focus offset.
    void moveThicknessFocusOffse();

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
    // The check before a run: the run's entities are counted (and, for a
    // galvo block run, put in the run list), then refused with one box when
    // there are none, when one leaves the range, when marks must be located
    // first, or when one of them cannot be cut as drawn (a barcode that failed
    // to encode, a contour whose kerf compensation failed). A refusal in a
    // mixed run ends its layer loop.
    bool dataCheck();
    // The run list of a galvo block run from group 1's blocks: the selectable
    // cut entities off layer 0 (in coil production only those of the current
    // section), the blocks' boxes checked until the first one is out. A block
    // without entities is kept only for platform flying. True when some
    // entity was taken.
    bool prepareAllBlocks(int &count, bool &outOfRange);
    // The run list from the blocks of group layerIndex + 1, every cut entity
    // off layer 0 taken, unchecked; a block without entities is kept only for
    // a one-axis flying layer (process mode 1).
    bool prepareLayerBlocks(int &count, int layerIndex);
    // Pieces of the block-mode layers whose kerf, leads, overcut or gap, or
    // micro-joints the galvo block run does not carry out; 0 when the job
    // does not run in block mode.
    static int blockTechnologyCount();
    // Asks once whether to start when some piece loses its cut settings in
    // block mode; the count and the answer are logged. False: no start.
    static bool confirmBlockTechnology();
    // The two-axis flying lists from the selection, one per layer 1 to 12,
    // groups exploded. The first entity flying cannot take is shown, empties
    // its layer's list and ends with false; else true when some was taken.
    static bool prepareFly2DBlockLists(int &count);

signals:
    void processTimesChanged();
    void totalProcessTimesChanged();
    void arrayProcessModeChanged();
    void enableProcessBtnCtrlChanged();
    void enableMarkLocateBtnCtrlChanged();
    void emergencyStopCtrlChanged();
    void startBtnChanged();
    void stopBtnChanged();
    void pauseBtnChanged();
    void continueBtnChanged();
    void pausePendingChanged();
    void useCcdZeroChanged();
    void startTime();
    void startTotalTime();
    void stopTotalTime();
    void waitforPulloutFinsh();
    // A process starts: the debugging dialogs close.
    void process();
    void processFinished();

private:
    // With automatic production the job goes to the machine type's
    // production: started, or refused with a box (a coil cut without a W
    // axis; the lamps and the total time then stop showing a run).
    void startAutoProduction();
    // The production paused, then the paused lamps (when the cutter holds).
    void pauseAutoProduction();
    // Manual motion by axis suffix (0 X .. 7 W2).
    static void jogStep(int suffix, double fStep);
    static void runToLimit(int suffix, bool positiveLimit);
    // The scanner-to-camera offsets of the camera in use.
    static QPointF cameraOffset();
    // Head 1 to target1 or head 2 to target2 by machine type and cut head;
    // isZero moves both heads of a two-head machine, none of a single one.
    static void moveHeads(double target1, double target2, bool isZero);
    // Refuses a run holding a barcode that failed to encode or, in a mixed
    // run, a contour-layer entity whose kerf compensation fails.
    bool checkCuttable(bool mixCut, bool fly2D);
    // Run list slot 0 from the blocks of block group slot + 1; allBlocks adds
    // the selection test, the range checks and platform flying's empty blocks.
    bool fillRunList(int &count, bool &outOfRange, int slot, bool allBlocks);
    // A cut has ended: the run timer stops; a completed one is counted and
    // the buzzer sounds when the operator asked for it, any other is logged
    // as stopped or failed.
    enum UnfinishedEnd { RunStoppedEnd, RunFailedEnd };
    void countFinishedCut(bool completed, UnfinishedEnd end);

    // Both time texts are read by QML while the timers write them.
    mutable QMutex m_processTimesMutex;
    QString m_processTimes;
    mutable QMutex m_totalProcessTimesMutex;
    QString m_totalProcessTimes;
    std::atomic<bool> m_arrayProcessMode{false};
    std::atomic<bool> m_enableProcessBtnCtrl{true};
    std::atomic<bool> m_enableMarkLocateBtnCtrl{true};
    std::atomic<bool> m_emergencyStopCtrl{true};
    std::atomic<bool> m_startBtn{true};
    std::atomic<bool> m_stopBtn{false};
    std::atomic<bool> m_pauseBtn{false};
    std::atomic<bool> m_continueBtn{false};
    std::atomic<bool> m_pausePending{false};
    void setPausePending(bool value);
    std::atomic<bool> m_useCcdZero{false};
    QTimer *m_totalTimer = nullptr;
    std::atomic<bool> m_needLocate{true};
    qint64 m_totalSeconds = 0;
    qint64 m_runSeconds = 0;
    QTimer *m_processTimer = nullptr;
    std::atomic<bool> m_abortLayerLoop{false};
    std::atomic<bool> m_cutRunning{false};
    std::atomic<bool> m_cutSucceeded{false};
    std::atomic<bool> m_testCutRun{false};
    // Parameter editing as it was before the run locked it.
    std::atomic<bool> m_editingLocked{false};
    std::atomic<bool> m_layerEditing{false};
    std::atomic<bool> m_globalEditing{false};
    std::atomic<double> m_firstBlockCentreX{0.0};
    std::atomic<double> m_firstBlockCentreY{0.0};
};
