#pragma once

#include "common/KSeam.h"

#include <QString>

// The coil task table as the task list file reads and fills it: rows of six
// texts (0 number, 1 file, 2 total, 3 remaining, 4 size, 5 area). The table
// lives on the GUI thread; its users call it there. The table's model plugs
// itself in at start-up. While nothing is plugged in there is no table: it
// has no rows and keeps none.
class KCoilTaskTable : public KSeam<KCoilTaskTable>
{
public:
    virtual ~KCoilTaskTable();

    virtual int taskCount() const = 0;
    // The text of one field, or an empty string outside the rows and fields.
    virtual QString taskText(int row, int field) const = 0;
    virtual void appendTask(const QString &No, const QString &file, const QString &total, const QString &residue,
                            const QString &size, const QString &area) = 0;
    virtual void clearTasks() = 0;
    // Replaces one field of a row; nothing outside the rows and fields.
    virtual void setTaskText(int row, int field, const QString &text) = 0;
    // While set, the table's own loading of a selected row is held back.
    virtual void setAddFileMode(bool on) = 0;
    virtual void setCurrentTask(int row) = 0;
    // Loads the file of the current row into the editor.
    virtual void reloadCurrentTask() = 0;
    // The rounded sum of the rows' areas into the coil settings' coilArea.
    virtual void sumTaskAreas() = 0;

    // What serves while nothing is plugged in (see above).
    static KCoilTaskTable &safeAnswer();
};
