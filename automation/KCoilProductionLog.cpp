/*
 * Supplies the fallback production log, one shared object that drops what it is given but still
 * answers now() with the local time through the inherited method.
 */
#include "automation/KCoilProductionLog.h"

namespace {

class NoCoilProductionLog : public KCoilProductionLog
{
public:
    void beginTask(const QString &, const QString &, const QString &) override {}
    void recordRow(const QString &, const QString &, const QString &, const QString &, const QString &,
                   const QString &) override
    {
    }
    void restartStamp() override {}
};

} // namespace

KCoilProductionLog::~KCoilProductionLog() = default;

QDateTime KCoilProductionLog::now() const
{
    return QDateTime::currentDateTime();
}

KCoilProductionLog &KCoilProductionLog::safeAnswer()
{
    // Lives until program exit, so the reference stays valid.
    static NoCoilProductionLog none;
    return none;
}
