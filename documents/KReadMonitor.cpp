#include "documents/KReadMonitor.h"

namespace {
thread_local KReadMonitor *t_current = nullptr;
} // namespace

KReadMonitor *KReadMonitor::current()
{
    return t_current;
}

void KReadMonitor::setCurrent(KReadMonitor *monitor)
{
    t_current = monitor;
}
