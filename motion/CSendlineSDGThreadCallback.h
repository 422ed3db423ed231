#pragma once

// The galvo line sender of MCC_ORV_SCANSDG: in streaming mode it takes the
// driver's queued packets to the card, keeps the card's galvo buffer below its
// limit on long jobs, and starts the buffered run (the buffer-start handshake)
// once the driver's threshold is reached. It idles while streaming is off.

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

class MCC_ORV_SCANSDG;

class CSendlineSDGThreadCallback : public QThread
{
public:
    explicit CSendlineSDGThreadCallback(MCC_ORV_SCANSDG *driver);
    ~CSendlineSDGThreadCallback() override;

    // Ends the thread at its next look (also from a wait); returns at once.
    void requestStop();
    bool stopRequested() const { return m_stopRequested; }
    // Ends an idle wait early: a packet was queued or the mode changed.
    void wake();

protected:
    void run() override;

private:
    // Waits up to ms real milliseconds, or until woken or stopped.
    void idle(int ms);
    // "PR" through the card object; the reply's leading integer.
    int pollCount(int replySize);
    // BSM, "PR" until the run shows "S", then R, BSG, R; false on a time-out
    // (measured from t0, a steady-clock time in ms) or a stop request.
    bool bufferStart(qint64 t0);

    MCC_ORV_SCANSDG *m_driver;
    std::atomic<bool> m_stopRequested{false};
    QMutex m_idleMutex;
    QWaitCondition m_idleWake;
    bool m_woken = false;
};
