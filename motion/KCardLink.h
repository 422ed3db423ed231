#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

// The watchdog of the link to the card. The card driver and the scanner's
// direct exchanges report each exchange's outcome; lostAfterFailures failures
// in a row (time-outs, a refused connection, a card lock held elsewhere)
// declare the link lost. Then the running work stops, the laser goes off, the
// alarm lamp and "板卡通讯中断" are shown once, and the driver's exchanges fail
// at once instead of waiting on the card, so a stop or a pause ends the run
// without delay. Only a probe gets through while the link is lost, one at a
// time and once a second (the status poll sends one, and opens a card that
// never opened; any other exchange due then is one); the first that is
// answered restores the link, says so, sends the laser off again, and the
// machine must be homed again before a job.
class KCardLink : public QObject
{
    Q_OBJECT

public:
    static constexpr int lostAfterFailures = 2;
    // While the link is lost one exchange at a time, this long (scaled) after
    // the last probe ended, goes to the card as a probe; the others are refused.
    static constexpr int probeIntervalMs = 1000;

    explicit KCardLink(QObject *parent = nullptr);
    static KCardLink *instance();

    // One exchange ended: answered, or failed on the way (no answer).
    void exchanged(bool answered);
    // The card cannot be reached at all (it did not open at start-up).
    void declareLost();
    // Whether a card client result means the card answered: -1 (send failed)
    // and -4 (no reply, or the card lock held elsewhere) are the link's failures.
    static bool answered(int result) { return result != -1 && result != -4; }
    // One card client call on the link: its result, reported; while the link
    // is lost refused with -1 at once unless it may be the probe. The calls
    // run one at a time, each reported before the next starts, so a call let
    // in before the loss that starts only after it is refused then, instead
    // of waiting on the card a whole receive bound.
    int call(const std::function<int()> &clientCall);
    // The same for a caller whose exchanges take a lock of its own first (the
    // card object's): a call the lost link refuses is refused before that
    // lock, so it never waits behind a probe. A lock not had (the crash
    // handler's deadline ran out) refuses the call too, and so does a client
    // call that sends nothing (no value).
    int call(QMutex &callerLock, const std::function<std::optional<int>()> &clientCall);
    bool isLost() const { return m_lost; }
    // The failed and refused exchanges of the calling thread so far: a reader
    // compares it before and after its reads to know whether they all answered.
    static int threadFailures();
    // While the link is lost and a probe is due, runs exchange as the probe
    // (its exchanges all go to the card) and reports it; true when the card
    // answered. False at once while the link is up or no probe is due.
    bool probe(const std::function<bool()> &exchange);

    // From a loss until a homing completed: the positions may be wrong.
    bool homingNeeded() const { return m_homingNeeded; }
    // A homing of every axis completed.
    void homed();
    // The link up, nothing counted, no homing owed (tests, a new card object).
    void reset();

    static QString lostText();
    static QString restoredText();

signals:
    // Emitted on the thread whose exchange decided it; handled on this
    // object's thread (the program's main thread).
    void linkLost();
    void linkRestored();

private:
    void onLost();
    void onRestored();
    // Takes the probe's place when a probe is due and none runs.
    bool takeProbe();
    // Runs run as it is, as the probe, or not at all; run may refuse itself
    // (no value). A refused call is unanswered for its thread and no news of
    // the link.
    int admitted(const std::function<std::optional<int>()> &run);
    // The client call under the gate, reported there; refused (no value) when
    // the link was lost meanwhile and this is no probe.
    std::optional<int> gated(const std::function<std::optional<int>()> &clientCall);
    // Runs exchange as the probe taken; its result.
    template <typename T>
    T asProbe(const std::function<T()> &exchange);

    QMutex m_gate; // one client call at a time, from the loss check to its report
    std::atomic<Qt::HANDLE> m_gateHolder{nullptr};
    std::atomic<int> m_failures{0};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_homingNeeded{false};
    std::atomic<bool> m_probeRuns{false};
    std::atomic<qint64> m_lastProbeMs{0}; // steady clock
};
