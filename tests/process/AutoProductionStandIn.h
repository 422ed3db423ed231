#pragma once

// The automatic productions as a test sees them, plugged in where the
// program plugs in the real ones: each call is recorded ("start 1" for the
// two-platform production, "stop 2" for the coil task manager, "pause 3" for
// the coil automatic cut) with what the test's observer adds at that moment.
// Like the real productions it may pause and release the cutter.

#include "process/KAutoProduction.h"
#include "process/KCutter.h"
#include "tests/layers/SeamStandIn.h"

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <functional>

class AutoProductionStandIn : public KAutoProduction
{
public:
    static AutoProductionStandIn &plugged() { return pluggedStandIn<AutoProductionStandIn, KAutoProduction>(); }

    void start(Production production) override { record("start", production); }
    void stop(Production production) override { record("stop", production); }
    void pause(Production production) override
    {
        if (holdsCutter)
            KCutter::instance()->setPause(true);
        record("pause", production);
    }
    void resume(Production production) override
    {
        if (holdsCutter)
            KCutter::instance()->setPause(false);
        record("resume", production);
    }

    // Appends to the record, from any thread.
    void note(const QString &event)
    {
        QMutexLocker lock(&m_lock);
        m_events << event;
    }
    QStringList events() const
    {
        QMutexLocker lock(&m_lock);
        return m_events;
    }
    void clear()
    {
        QMutexLocker lock(&m_lock);
        m_events.clear();
    }

    // Called at each operation; its text follows the operation's in the record.
    std::function<QString()> observer;
    // Pause and resume switch the cutter's pause, as the real productions do.
    std::atomic<bool> holdsCutter{false};

private:
    void record(const char *operation, Production production)
    {
        QString event = QStringLiteral("%1 %2").arg(QLatin1String(operation)).arg(int(production) + 1);
        if (observer)
            event += QLatin1Char(' ') + observer();
        note(event);
    }

    mutable QMutex m_lock;
    QStringList m_events;
};
