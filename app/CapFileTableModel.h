#pragma once

#include "app/TextRowListModel.h"
#include "automation/KCoilTaskTable.h"

#include <QVariant>

// The coil production's queue of job files (QML "capFileTableModel"): one row
// per file with its number, path, total and remaining piece counts, drawing
// size and the coil area its remaining pieces need. Adding or selecting a file
// loads its drawing into the editor's first document. Lives on the GUI thread
// and takes no lock of its own; the coil production hands its calls over.
class CapFileTableModel : public TextRowListModel, public KCoilTaskTable
{
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool addFileMode READ addFileMode WRITE setAddFileMode NOTIFY addFileModeChanged)

public:
    enum Role { NoRole = kFirstRole, FileRole, TotalRole, ResidueRole, SizeRole, AreaRole };

    explicit CapFileTableModel(QObject *parent = nullptr);
    static CapFileTableModel *instance();
    // Answers the task list file's table seam. Idempotent.
    static void connectSeams();

    int taskCount() const override { return rowCount(); }
    QString taskText(int row, int field) const override { return getData(row, field); }
    void appendTask(const QString &No, const QString &file, const QString &total, const QString &residue,
                    const QString &size, const QString &area) override
    {
        append(No, file, total, residue, size, area);
    }
    void clearTasks() override { clear(); }
    void setTaskText(int row, int field, const QString &text) override;
    void setAddFileMode(bool on) override;
    void setCurrentTask(int row) override { setCurrentIndex(row); }
    void reloadCurrentTask() override { updateFile(); }
    void sumTaskAreas() override { updateAllCutArea(); }

    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int value);
    bool addFileMode() const { return m_addFileMode; }

    Q_INVOKABLE void append(const QString &No, const QString &file, const QString &total, const QString &residue,
                            const QString &size, const QString &area);
    // After confirmation: every row removed and the editor emptied.
    Q_INVOKABLE void reset();
    // After confirmation: row idx removed, the rest renumbered and reloaded.
    Q_INVOKABLE void erasure(int idx);
    Q_INVOKABLE void moveUp(int idx);
    Q_INVOKABLE void moveDown(int idx);
    Q_INVOKABLE void top(int idx);
    Q_INVOKABLE void setTotal(int idx, const QVariant &value);
    Q_INVOKABLE void setResidue(int idx, const QVariant &value);
    Q_INVOKABLE void setSize(int idx, const QVariant &value);
    Q_INVOKABLE void setArea(int idx, const QVariant &value);
    // Row first, field second, whatever the names say: field rowIndex (0 to 5)
    // of row columnIndex, or an empty text.
    Q_INVOKABLE QString getData(int columnIndex, int rowIndex) const;

public slots:
    // Asks for files and queues each one that opens and carries no block data.
    void addFile();
    // Loads the file of row currentIndex into the editor.
    void updateFile();
    // The area of row currentIndex from its size and remaining count.
    void updateArea();
    // The rounded sum of the areas into the coil parameters' coilArea.
    void updateAllCutArea();
    // After confirmation: every row with nothing left to cut removed.
    void deleteFile();

signals:
    void currentIndexChanged();
    void addFileModeChanged();

private:
    // Opens the file into the first document; false when it did not open,
    // the previous drawing then keeps its marks.
    bool loadIntoEditor(const QString &path);
    static void emptyEditor();
    static void repaintPreviews();
    void renumber();
    // The numeric value of a text; 0 for anything not a finite number.
    static double number(const QString &text);
    // Asks question with the two buttons "是" and "否"; true for "是".
    static bool confirmed(const QString &question);

    int m_currentIndex = 0;
    bool m_addFileMode = false;
};
