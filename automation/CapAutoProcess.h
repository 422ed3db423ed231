#pragma once

#include <QThread>

#include <atomic>
#include <functional>

// The simple coil mode: cuts the loaded job once through process control's
// run, pulls the material on by one piece (by the PLC or on the pull axis,
// axis 4), waits for material when asked, and repeats until the requested
// count is cut or the operator stops; then one more pull and the machine
// back to idle. Process control hands its buttons here on the coil machines
// without the task manager.
class CapAutoProcess : public QThread
{
    Q_OBJECT

public:
    static CapAutoProcess *instance();
    // Builds the instance and lets the cutter's missing flying data stop the
    // loop. Once at start-up (GUI thread); idempotent.
    static void connectSignals();

    // Shutdown (GUI thread): a running loop is stopped and waited for, 10 s
    // at most, this thread's events handled meanwhile (its boxes and
    // hand-overs need them). One that misses is logged as "线程退出超时：
    // CapAutoProcess" and left to the exit.
    void release();

    std::atomic<bool> stopRequested{false};
    // Pieces cut in this run and still to cut.
    std::atomic<int> doneCount{0};
    std::atomic<int> remainingCount{0};
    // Next step of the loop: 0 pull, 1 material check, 2 cut.
    std::atomic<int> step{2};

    // A pull of the pull axis to length mm; true once it stands within 0.6 mm.
    // A failed position read, the stop flag or the 20 s time-out (its box
    // shown) answer false.
    bool pullByAxis(double length, const std::atomic<bool> &stop);
    // Waits in 100 ms polls for the PLC's pull-done input, then switches the
    // PLC motor off; a stop returns at once with the motor left on.
    void pullByPlc(const std::atomic<bool> &stop);
    // Waits in 100 ms polls for the material input; every 36 misses the
    // operator is told (the box waited for). Returns on material or a stop.
    void waitForMaterial(const std::atomic<bool> &stop);

    // Test hook: each cut starts through start (false: declined) in place of
    // process control's run, and is waited for while going answers true.
    // Empty functions restore the real run.
    static void setRunHook(std::function<bool()> start, std::function<bool()> going);

public slots:
    // The button rules of process control; GUI thread.
    void startAutoCut();
    void stopAutoCut();
    void pauseAutoCut();
    void resumeAutoCut();
    void onNotReadyFlyData();

protected:
    void run() override;

private:
    explicit CapAutoProcess(QObject *parent = nullptr);
    ~CapAutoProcess() override;
    // One process run waited for; true when it was started and succeeded
    // without a stop request.
    bool cutOnce();
    // One pull of a piece: by the PLC, or on the axis by length. False when
    // the axis pull failed.
    bool pullPiece(double length);
    enum Outcome {
        Refused,   // nothing remaining at the start
        Ended,     // a stop, a failed cut or a failed pull ended the loop
        Completed, // the count or the residue reached, the last piece pulled
    };
    // The machine back to idle after the loop.
    void finish(Outcome outcome);
};
