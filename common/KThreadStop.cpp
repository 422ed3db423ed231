/*
 * Waits for threads to end within a deadline, blocking or while handling events, and counts those
 * that join() gave up on.
 */
#include "common/KThreadStop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace {

std::atomic<int> missed{0};

} // namespace

bool KThreadStop::join(QThread *thread, const QString &name, int deadline)
{
    // A negative deadline becomes 0; the cast to ulong would turn it into a huge wait.
    if (!thread || thread->wait(ulong(qMax(0, deadline))))
        return true;
    ++missed;
    qWarning().noquote() << QCoreApplication::translate("KThreadStop", "线程退出超时：") + name;
    return false;
}

bool KThreadStop::waitHandlingEvents(QThread *thread, int deadline)
{
    QElapsedTimer clock;
    clock.start();
    while (thread && thread->isRunning()) {
        if (clock.elapsed() >= deadline)
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Waits of 2 ms keep events flowing without a busy loop.
        thread->wait(QDeadlineTimer(2));
    }
    return true;
}

int KThreadStop::missedCount()
{
    return missed;
}
