#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QThread>

// The parameter store: the SQLite file "VarnokCut.db" in the working folder,
// seven one-row tables, each row one parameter group as JSON text.
//
// The operations are serialised by one mutex and may be called from any thread:
// the thread that opened the store uses Qt's default connection, every other
// thread gets a connection of its own to the same file (a Qt connection serves
// only the thread that made it), dropped when that thread ends.
class VarnokFile : public QFile
{
public:
    VarnokFile();
    ~VarnokFile() override;
    static VarnokFile *instance();

    static constexpr int TableCount = 7;

    // Opens the store once; later calls return at once. A file that cannot be
    // opened shows a warning box, and every later operation then fails.
    void openDatabase();
    void closeDatabase();
    bool isOpen() const;

    // The table's JSON text into text; text is left as it was when the table
    // has no row. False when the statement could not run.
    bool readJson(QString &text, int index);
    // Replaces the JSON text of the table's row in one transaction. False (and
    // a warning in the log) when the store is not open, a statement fails, no
    // row was changed or the commit failed.
    bool writeJson(QString text, int index);
    // Creates the table when it does not exist and inserts its row (id = index).
    // An empty text is refused. False when the table or the row was not made.
    bool createTable(QString text, int index);

    // The table's name, or an empty text for an index outside 0..6.
    static QString tableName(int index);

private:
    QString connectionForThisThread();

    mutable QMutex m_mutex;
    bool m_initialised = false;
    bool m_open = false;
    QThread *m_ownerThread = nullptr;
    QString m_tableNames[10];
};
