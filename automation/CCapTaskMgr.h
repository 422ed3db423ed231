#pragma once

#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// The coil task manager: runs coil production from the task table, piece by
// piece, and hands each processed piece to the cut-head workers, which pull
// the material on and cut off what reaches their knife. A lane with its pull
// axis and knife is a cut head: head 1 pulls on axis 3 (axis 4 unless the
// machine has the task manager, machine type 2) and cuts distance mm behind
// the laser zero, head 2 pulls on axis 4 and cuts distance2 behind it.
//
// The head lists: pullList[pullIndex] is what the material must still travel
// until that head's next cut; the list starts with the knife distance (or
// with the remembered tails that add up to it) and holds one piece length
// per further entry; cutList holds the length logged with each cut. A worker
// reads the shared members while its head's done flag is clear, and the
// manager leaves them alone until it sees the flag set again.
class CCapTaskMgr : public QThread
{
    Q_OBJECT

public:
    static CCapTaskMgr *instance();
    // Once at start-up: loadCutFileSignal runs loadCutFile on the GUI thread
    // while the emitting manager thread waits; powerFreqSignal is queued to
    // setPowerFreq. Idempotent.
    static void connectSignals();

    // The buttons of process control (GUI thread). startTask starts a run
    // (nothing while one is going); stopTask ends it at the next check of
    // every wait, the workers, the cutter and the process run included, and
    // lets a paused cutter go so nothing holds; pauseTask and resumeTask hold
    // and release the cutter and the workers at their next pause check.
    void startTask();
    void stopTask();
    void pauseTask();
    void resumeTask();
    // Shutdown (GUI thread): a running task is stopped and the manager and
    // the workers waited for, 10 s at most with this thread's events handled
    // (the boxes and the task loading need them); one that misses is logged
    // as "线程退出超时：<name>" and left to the exit.
    void release();

    // One laser pass of the loaded job through process control's run, then
    // the platform to the first mark (camera offset taken off) or to zero,
    // suction off before and after. True only when the run started and
    // ended succeeded.
    bool processPiece();
    // Test hook: each pass starts through start (false: declined) in place
    // of process control's run and is waited for while going answers true.
    // Empty functions restore the real run.
    static void setRunHook(std::function<bool()> start, std::function<bool()> going);

    // 2: the current task is finished, the next is to be loaded; 0: its
    // pieces are being processed.
    int taskState = 2;
    QString filePath;
    int remainingCount = 0;
    int loadedCount = 0;
    int taskRow = -1;
    QList<double> pieceLengths;
    QList<double> pullList1, cutList1;
    QList<double> pullList2, cutList2;
    QList<double> tailList2;
    std::atomic<bool> stopped{false};
    std::atomic<bool> tailsValid{false};
    QList<double> tailList1;
    bool fileLoaded = false;
    double pieceArea = 0.0;
    std::atomic<bool> head1Done{true};
    std::atomic<bool> head2Done{true};
    double drawingPieceLength = 0.0;
    int pieceIndex = 0;
    int pieceIndex1 = 0, pullIndex1 = 0, cutIndex1 = 0;
    int pieceIndex2 = 0, pullIndex2 = 0, cutIndex2 = 0;
    // Written by setPowerFreq on the GUI thread and by the compensation on
    // the manager thread.
    std::atomic<bool> powerApplied{false};
    std::atomic<double> appliedPower{0.0};
    std::atomic<int> appliedFreq{0};
    int sectionIndex = 0;
    bool powerTooHigh = false;
    double savedRelZeroX = 0.0, savedRelZeroY = 0.0;
    std::atomic<bool> stopRequested{false};

    // Pulls the lane of the head by length mm and waits in 50 ms polls until
    // its axis stands within 0.6 mm of it. True only there: a failed position
    // read, the stop flag or an axis still away after the 20 s time-out (its
    // box shown) answer false.
    bool pullHead1(double length, const std::atomic<bool> &stop);
    bool pullHead2(double length, const std::atomic<bool> &stop);
    // One knife cycle of the head (blow air, suction cup, knife), then with
    // the cut detection on the wait until the cut material has gone, alarmed
    // after 12 s and every 3 s after that. An output sequence begun is
    // always completed.
    void cutHead1(const std::atomic<bool> &stop);
    void cutHead2(const std::atomic<bool> &stop);

    // Rows of the task table from any thread: the table lives on the GUI
    // thread, so a read from another thread waits for the GUI thread to
    // answer and a write is queued there. Fields: 1 file, 2 total, 3
    // residue, 4 size ("W*H", W along the feed).
    static int taskCount();
    static QString taskText(int row, int field);
    static void writeResidue(int row, const QString &text);

    // Plans one piece length (W plus both margins) per piece still to cut of
    // the rows from taskRow on (in work mode 2 one per pair), appended to
    // the piece list and the four head lists. False for an empty table or a
    // plan too large to hold.
    bool planPieces();
    // The head lists of a run that starts: the knife distance first, or the
    // remembered tails when they still add up to it (within 0.1 mm).
    // False when remembered tails were discarded as no longer fitting.
    bool seedHeadLists();
    // The table's piece of taskRow, the planned piece at pieceIndex and the
    // loaded drawing agree within 0.01 mm.
    bool checkPieceConsistency();
    // Until the material-present inputs of the lanes in use are on, or stop;
    // every 3.6 s without material the operator is told (blocking).
    void waitForMaterial(const std::atomic<bool> &stop);
    // Multi-section cutting on the task manager's machine: the marks move on
    // by one section against the feed.
    void offsetSectionMarks();

    // The production row of the current task so far: the pieces done (pairs
    // count twice in work mode 2) with their area and the laser values last
    // applied, queued to the log database.
    void recordProductionRow();

    // The power meter at the detector of each lane in use (work mode 0 or 2:
    // lane 1, 1 or 2: lane 2), with layer 1's power as the analog power:
    // true when every reading is within powerMaxOffset of refPower.
    // powerTooHigh tells whether the last reading was above it. A detector
    // the platform did not reach, or a stop, answers false with the laser
    // never switched on there.
    bool checkPower();
    // Steps layer 1's power by one percent per try, away from the side the
    // check found, measuring at lane 1's detector after each, until the
    // reading meets refPower; the power found is stored in layer 1. True
    // when compensation is off (powerAutoOffset 0) or it succeeded.
    bool compensatePower();

signals:
    void loadCutFileSignal();
    void powerFreqSignal(int nFirst);

public slots:
    // GUI thread. Loads the drawing of task taskRow into the editor for
    // coil cutting and measures its piece; fileLoaded tells whether the
    // task can be cut. A file missing or not readable leaves fileLoaded
    // false (the job on screen and its marks stay as they were); a task
    // without pieces left leaves remainingCount 0 and opens nothing.
    void loadCutFile();
    // GUI thread. nFirst 1: layer 1's power and frequency to laser 0 and as
    // the analog power; 0 (after each piece): only what moved, the frequency
    // by more than 10, the power by more than 0.5.
    void setPowerFreq(int nFirst);

protected:
    void run() override;

private:
    explicit CCapTaskMgr(QObject *parent = nullptr);
    ~CCapTaskMgr() override;
    enum class RunEnd {
        Refused, // nothing was cut: no finished production, the tails kept
        Ended,   // the end steps of the run as they fall
    };
    // The task loop of a run whose workers are started.
    void runTasks(int workMode);
    // One piece of the current task (task state 0); false when the run ends.
    bool runPiece(int workMode, int &powerPieces, int &pauseCount);
    // Task state 2; false when the run ends.
    bool betweenTasks(bool &firstTask, bool &morning, bool &evening);
    void endRun(RunEnd how, int workMode);
    static void startWorkers(int workMode);
    static void beep(const QString &text);
    bool pullAxis(int axis, double length, const std::atomic<bool> &stop);
    void cutWith(int head, const std::atomic<bool> &stop);
    // Moves to a detector given in machine coordinates; true only when the
    // platform arrived there and no stop came.
    bool moveToDetector(double x, double y, double zeroX, double zeroY);
    // Laser on for the stabilisation time, the calibrated reading, laser off.
    double measurePower();
    // The cutter's setPowerFreq for laser 0, handed to the laser before this
    // returns, so a reading that follows sees the new power.
    void sendPowerFreq(double power, int freq);
};
