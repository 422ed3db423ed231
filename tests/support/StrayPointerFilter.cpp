#include "StrayPointerFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

void StrayPointerFilter::install()
{
    static StrayPointerFilter *filter = nullptr;
    if (filter || !QCoreApplication::instance())
        return;
    filter = new StrayPointerFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

bool StrayPointerFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window system's crossings are spontaneous; QTest's mouse
    // moves reach a window as moves, never as crossings.
    if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) && event->spontaneous()
        && watched->isWindowType())
        return true;
    return QObject::eventFilter(watched, event);
}
