/*
 * Supplies the fallback task table, one shared object on which every edit does nothing.
 */
#include "automation/KCoilTaskTable.h"

namespace {

class NoCoilTaskTable : public KCoilTaskTable
{
public:
    // Zero rows keeps a loop over taskCount() from running at all, in step with the empty text
    // given for any field.
    int taskCount() const override { return 0; }
    QString taskText(int, int) const override { return {}; }
    void appendTask(const QString &, const QString &, const QString &, const QString &, const QString &,
                    const QString &) override
    {
    }
    void clearTasks() override {}
    void setTaskText(int, int, const QString &) override {}
    void setAddFileMode(bool) override {}
    void setCurrentTask(int) override {}
    void reloadCurrentTask() override {}
    void sumTaskAreas() override {}
};

} // namespace

KCoilTaskTable::~KCoilTaskTable() = default;

KCoilTaskTable &KCoilTaskTable::safeAnswer()
{
    static NoCoilTaskTable none;
    return none;
}
