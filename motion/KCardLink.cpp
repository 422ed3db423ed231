#include "motion/KCardLink.h"

#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "motion/KProcessControl.h"

#include "cardclient/MccTimeouts.h"
#include "common/CrashLockDeadline.h"
#include "common/KWait.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <chrono>

namespace {

// Set while the thread runs a probe: its exchange passes a lost link.
thread_local bool probingThread = false;
thread_local int failuresOfThread = 0;

} // namespace

KCardLink::KCardLink(QObject *parent) : QObject(parent)
{
    // The handlers run on the main thread, whichever thread made the object.
    if (!parent && QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    connect(this, &KCardLink::linkLost, this, &KCardLink::onLost, Qt::QueuedConnection);
    connect(this, &KCardLink::linkRestored, this, &KCardLink::onRestored, Qt::QueuedConnection);
}

KCardLink *KCardLink::instance()
{
    static KCardLink link;
    return &link;
}

QString KCardLink::lostText()
{
    return tr("板卡通讯中断");
}

QString KCardLink::restoredText()
{
    return tr("板卡通讯恢复，请重新回零");
}

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool KCardLink::takeProbe()
{
    if (steadyMs() - m_lastProbeMs < KWait::scaled(probeIntervalMs))
        return false;
    bool runs = false;
    return m_probeRuns.compare_exchange_strong(runs, true);
}

template <typename T>
T KCardLink::asProbe(const std::function<T()> &exchange)
{
    probingThread = true;
    const T result = exchange();
    probingThread = false;
    // The interval counts from the probe's end: a probe that waited out the
    // receive bound is not followed by another at once.
    m_lastProbeMs = steadyMs();
    m_probeRuns = false;
    return result;
}

int KCardLink::threadFailures()
{
    return failuresOfThread;
}

void KCardLink::exchanged(bool answered)
{
    if (answered) {
        m_failures = 0;
        bool lost = true;
        if (m_lost.compare_exchange_strong(lost, false))
            emit linkRestored();
        return;
    }
    ++failuresOfThread;
    if (++m_failures >= lostAfterFailures)
        declareLost();
}

void KCardLink::declareLost()
{
    bool lost = false;
    if (m_lost.compare_exchange_strong(lost, true)) {
        m_lastProbeMs = steadyMs(); // the first probe a while after
        m_homingNeeded = true;
        emit linkLost();
    }
}

std::optional<int> KCardLink::gated(const std::function<std::optional<int>()> &clientCall)
{
    // Re-entrant for its holder, as the card lock is: the crash handler's
    // safe-off may run on a thread that died inside a call.
    const Qt::HANDLE self = QThread::currentThreadId();
    const bool held = m_gateHolder == self;
    if (!held) {
        // Waited for as long as the card client waits for its card lock: a
        // call that long in the client holds the card as a holder elsewhere would.
        const bool gate = CrashLockDeadline::active() ? CrashLockDeadline::take(m_gate)
                                                      : m_gate.tryLock(MccTimeouts::lockWaitMs());
        if (!gate) {
            exchanged(false);
            return -4;
        }
        m_gateHolder = self;
    }
    // Lost while this call waited: only a probe goes on.
    std::optional<int> r;
    if (!m_lost || probingThread)
        r = clientCall();
    if (r)
        exchanged(answered(*r));
    if (!held) {
        m_gateHolder = nullptr;
        m_gate.unlock();
    }
    return r;
}

int KCardLink::admitted(const std::function<std::optional<int>()> &run)
{
    std::optional<int> r;
    if (!m_lost || probingThread)
        r = run();
    else if (takeProbe())
        r = asProbe(run);
    if (!r) {
        ++failuresOfThread; // unanswered for the caller, no news of the link
        return -1;
    }
    return *r;
}

int KCardLink::call(const std::function<int()> &clientCall)
{
    return admitted([&] { return gated([&] { return std::optional<int>(clientCall()); }); });
}

int KCardLink::call(QMutex &callerLock, const std::function<std::optional<int>()> &clientCall)
{
    return admitted([&]() -> std::optional<int> {
        if (!CrashLockDeadline::take(callerLock))
            return std::nullopt;
        const std::optional<int> r = gated(clientCall);
        callerLock.unlock();
        return r;
    });
}

bool KCardLink::probe(const std::function<bool()> &exchange)
{
    if (!m_lost || !takeProbe())
        return false;
    const bool answered = asProbe(exchange);
    exchanged(answered);
    return answered;
}

void KCardLink::homed()
{
    m_homingNeeded = false;
}

void KCardLink::reset()
{
    m_failures = 0;
    m_lost = false;
    m_homingNeeded = false;
    m_lastProbeMs = 0;
}

void KCardLink::onLost()
{
    if (!m_lost)
        return; // the card answered again before this ran
    const QString text = lostText();
    qWarning().noquote() << text;
    KProcessControl *process = KProcessControl::current();
    process->stopRunningWork();
    // A homing cannot go on without the card's answers.
    CMotionControlManager *manager = CMotionControlManager::existing();
    if (manager && manager->isReturningHome())
        manager->stopReturnHome();
    if (HIScanner *scanner = HIScanner::existing())
        scanner->CloseLaser();
    process->signalAlarm(text);
}

void KCardLink::onRestored()
{
    qInfo().noquote() << restoredText();
    // The laser off that could not reach the card while it was lost.
    if (HIScanner *scanner = HIScanner::existing())
        scanner->CloseLaser();
}
