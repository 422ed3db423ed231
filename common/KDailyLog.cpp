/*
 * Forwards warning lines to an installable writer guarded by a mutex.
 */
#include "common/KDailyLog.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex writerMutex;
KDailyLog::Writer warningWriter;

} // namespace

bool KDailyLog::writeWarning(const QString &text)
{
    // Called as a copy outside the lock, so a writer may itself use KDailyLog without deadlock.
    Writer writer;
    {
        QMutexLocker lock(&writerMutex);
        writer = warningWriter;
    }
    return writer ? writer(text) : false;
}

KDailyLog::Writer KDailyLog::setWarningWriter(Writer writer)
{
    QMutexLocker lock(&writerMutex);
    std::swap(writer, warningWriter);
    return writer;
}
