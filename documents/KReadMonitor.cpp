#include "documents/KReadMonitor.h"

namespace {
thread_local KReadMonitor *t_current = nullptr;
} // namespace

void KReadMonitor::beginStep(const QString &title)
{
    {
        QMutexLocker lock(&m_stepsMutex);
        m_steps.append(title);
    }
    setRatio(0);
}

QStringList KReadMonitor::takeSteps()
{
    QMutexLocker lock(&m_stepsMutex);
    QStringList steps;
    steps.swap(m_steps);
    return steps;
}

KReadMonitor *KReadMonitor::current()
{
    return t_current;
}

void KReadMonitor::setCurrent(KReadMonitor *monitor)
{
    t_current = monitor;
}
