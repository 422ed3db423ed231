#pragma once

#include "common/KSeam.h"

#include <QDateTime>
#include <QString>

// The production rows of coil production as the log database keeps them: one
// row per task (or part of a task), its fields gathered while the task runs
// and the row queued with the time since the task's start stamp. The log
// database plugs itself in at start-up; while nothing is plugged in no rows
// are kept.
class KCoilProductionLog : public KSeam<KCoilProductionLog>
{
public:
    virtual ~KCoilProductionLog();

    // A task begins: its file, size text and cut count, and the start stamp now.
    virtual void beginTask(const QString &fileName, const QString &size, const QString &cutCount) = 0;
    // Fills the row's figures and queues it; the start stamp stays.
    virtual void recordRow(const QString &processCount, const QString &area, const QString &power,
                           const QString &freq, const QString &speed, const QString &cutCount) = 0;
    // The start stamp to now (a shift's first row).
    virtual void restartStamp() = 0;
    // The local time the stamps are taken by (the shift rows follow it).
    virtual QDateTime now() const;

    // What serves while nothing is plugged in (see above).
    static KCoilProductionLog &safeAnswer();
};
