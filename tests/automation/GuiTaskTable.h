#pragma once

// The coil task table as the program's model keeps it, for the manager's
// tests: rows of six texts, to be used on the GUI thread only; every use
// from another thread is counted. Plugged in while a test holds a
// GuiTaskTablePlug.

#include "automation/KCoilTaskTable.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <atomic>

// The task table as the program's model keeps it: rows of six texts, to be
// used on the GUI thread only. Every use from another thread is counted.
class GuiTaskTable : public KCoilTaskTable
{
public:
    QList<QStringList> rows;
    mutable std::atomic<int> offThread{0};

    int taskCount() const override
    {
        check();
        return rows.size();
    }
    QString taskText(int row, int field) const override
    {
        check();
        return rows.value(row).value(field);
    }
    void appendTask(const QString &No, const QString &file, const QString &total, const QString &residue,
                    const QString &size, const QString &area) override
    {
        check();
        rows.append({No, file, total, residue, size, area});
    }
    void clearTasks() override { rows.clear(); }
    void setTaskText(int row, int field, const QString &text) override
    {
        check();
        if (row >= 0 && row < rows.size() && field >= 0 && field < rows[row].size())
            rows[row][field] = text;
    }
    void setAddFileMode(bool) override {}
    void setCurrentTask(int) override {}
    void reloadCurrentTask() override {}
    void sumTaskAreas() override {}

private:
    void check() const
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offThread;
    }
};

inline GuiTaskTable &table()
{
    static GuiTaskTable t;
    return t;
}

inline QStringList taskRow(const QString &file, const QString &residue, const QString &size)
{
    return {QStringLiteral("1"), file, QStringLiteral("9"), residue, size, QString()};
}

class GuiTaskTablePlug
{
public:
    GuiTaskTablePlug()
    {
        KCoilTaskTable::setProvider([]() -> KCoilTaskTable * { return &table(); });
        table().rows.clear();
        table().offThread = 0;
    }
    ~GuiTaskTablePlug() { KCoilTaskTable::setProvider(nullptr); }
};
