#include "common/KThreadStop.h"

#include <QDebug>
#include <QThread>
#include <atomic>

namespace {

std::atomic<int> missed{0};

} // namespace

bool KThreadStop::join(QThread *thread, const QString &name, int deadline)
{
    if (!thread || thread->wait(ulong(qMax(0, deadline))))
        return true;
    ++missed;
    qWarning().noquote() << QStringLiteral("线程退出超时：") + name;
    return false;
}

int KThreadStop::missedCount()
{
    return missed;
}
