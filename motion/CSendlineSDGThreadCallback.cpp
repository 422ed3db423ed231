/*
 * Sends the driver's queued galvo packets to the card from a thread of its own. run() takes one
 * packet per pass and chooses by the driver's line count: small jobs go out at once and may launch
 * the buffered run, large ones are held back against an estimate of the card's fill. The idle wait
 * and its wakers share one mutex and a remembered wake flag. A failed send or start sets
 * m_dropUntilBegin and empties the queue; packets taken while that flag stands are discarded.
 */
#include "motion/CSendlineSDGThreadCallback.h"

#include "common/KWait.h"
#include "motion/HIMCCBase.h"
#include "motion/MCC_ORV_SCANSDG.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QCoreApplication>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

qint64 steadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

CSendlineSDGThreadCallback::CSendlineSDGThreadCallback(MCC_ORV_SCANSDG *driver) : m_driver(driver)
{
    // The name the shutdown logs when the thread misses its deadline.
    setObjectName(QStringLiteral("CSendlineSDGThreadCallback"));
}

CSendlineSDGThreadCallback::~CSendlineSDGThreadCallback()
{
    // The loop must have ended before the mutex and wait condition it uses are destroyed.
    requestStop();
    wait();
}

void CSendlineSDGThreadCallback::requestStop()
{
    // Set before the wake, so that the woken loop already sees it.
    m_stopRequested = true;
    wake();
}

void CSendlineSDGThreadCallback::wake()
{
    QMutexLocker lock(&m_idleMutex);
    // Remembered for a wake that comes while the thread is busy: its next idle() then returns at
    // once.
    m_woken = true;
    m_idleWake.wakeAll();
}

void CSendlineSDGThreadCallback::idle(int ms)
{
    QMutexLocker lock(&m_idleMutex);
    if (!m_woken && !m_stopRequested)
        m_idleWake.wait(&m_idleMutex, ulong(ms));
    m_woken = false;
}

int CSendlineSDGThreadCallback::pollCount(int replySize)
{
    HIMCCBase *card = m_driver->card();
    if (!card)
        return 0;
    char reply[256];
    // Ended beforehand, so a call that writes nothing reads as 0.
    reply[0] = 0;
    card->GetResponse(reply, qMin(replySize, int(sizeof reply)), QStringLiteral("PR"));
    const long long v = std::strtoll(reply, nullptr, 10);
    return int(qBound<long long>(INT_MIN, v, INT_MAX));
}

bool CSendlineSDGThreadCallback::bufferStart(qint64 t0)
{
    HIMCCBase *card = m_driver->card();
    if (!card)
        return false;
    card->SendCommand(QStringLiteral("BSM"));
    const qint64 limit = KWait::scaled(MCC_ORV_SCANSDG::bufferStartTimeoutMs);
    for (;;) {
        if (m_stopRequested)
            return false;
        char reply[256];
        reply[0] = 0;
        card->GetResponse(reply, sizeof reply, QStringLiteral("PR"));
        // Looked at before the time limit, so a late "S" still counts as a start.
        if (std::strchr(reply, 'S'))
            break;
        if (steadyMs() - t0 > limit)
            return false;
        KWait::sleep(20);
    }
    card->SendCommand(QStringLiteral("R"));
    KWait::sleep(50);
    card->SendCommand(QStringLiteral("BSG"));
    card->SendCommand(QStringLiteral("R"));
    return true;
}

void CSendlineSDGThreadCallback::run()
{
    MCC_ORV_SCANSDG &d = *m_driver;
    bool polled = false;
    int estimate = 0;

    // Runs the handshake; a run that does not start ends the job instead of
    // leaving it waiting on lines the card will never take.
    auto startRun = [&](qint64 t0) {
        // A stop request also makes the handshake return false, but it is no failure and drops
        // nothing.
        if (bufferStart(t0) || m_stopRequested)
            return;
        qWarning().noquote() << QCoreApplication::translate("CSendlineSDGThreadCallback", "缓冲启动握手超时，加工中止");
        // Raised before the queue is emptied, so a packet queued in between is discarded by the
        // loop as well.
        d.m_dropUntilBegin = true;
        d.dropQueue();
    };

    while (!m_stopRequested) {
        if (!d.m_streamMode) {
            idle(50);
            continue;
        }
        MCC_ORV_SCANSDG::Packet packet;
        if (d.takePacket(&packet)) {
            // Pairs each taken packet with one packetDone(), also on the early continues below.
            const auto sent = qScopeGuard([&d] { d.packetDone(); });
            HIMCCBase *card = d.card();
            if (d.m_dropUntilBegin || !card)
                continue;
            // A packet the card did not take leaves a gap in the job: the
            // rest is dropped and the job fails.
            auto send = [&] {
                if (card->SendLine(packet.text))
                    return true;
                qWarning().noquote() << QCoreApplication::translate("CSendlineSDGThreadCallback", "振镜数据发送失败，加工中止");
                d.m_streamFailed = true;
                d.m_dropUntilBegin = true;
                d.dropQueue();
                return false;
            };
            if (d.m_lineCount < MCC_ORV_SCANSDG::largeJobLines) {
                // Makes the first packet past the large-job mark ask for the real fill instead of
                // using an old estimate.
                polled = true;
                if (!send())
                    continue;
                // Taken before the poll, so the poll's time counts towards the start's time limit.
                const qint64 t0 = steadyMs();
                if (packet.totalLines < MCC_ORV_SCANSDG::pollBelowLines)
                    pollCount(256);
                const int start = d.m_bufferStartLines;
                // With a threshold of 100, a total of 100 lines does not start the run and 101
                // does. The threshold is cleared first, so one setting starts one run.
                if (start > 1 && packet.totalLines > start) {
                    d.m_bufferStartLines = 0;
                    startRun(t0);
                }
            } else {
                if (polled) {
                    estimate = pollCount(50);
                    polled = false;
                }
                // Saves a query per packet: from a polled 300, two packets of 50 lines make it
                // 400. Lines the card has run since are not subtracted until the limit is reached
                // and the card is asked again.
                if (estimate < MCC_ORV_SCANSDG::bufferLimit) {
                    estimate += packet.lines;
                } else {
                    for (;;) {
                        estimate = pollCount(50);
                        // The stop check keeps a card that stays full from holding up the thread's
                        // end.
                        if (estimate < MCC_ORV_SCANSDG::bufferLimit || m_stopRequested)
                            break;
                        KWait::sleep(5);
                    }
                }
                if (!m_stopRequested)
                    send();
            }
            continue;
        }
        // A threshold of 1 starts the run only once no packet is left to take, however few lines
        // were sent.
        if (d.m_bufferStartLines == 1) {
            d.m_bufferStartLines = 0;
            startRun(steadyMs());
        }
        idle(5);
    }
}
