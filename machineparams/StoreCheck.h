#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// What a start finds in a parameter store file that exists, read on a
// connection of its own before the store opens: whether SQLite can read the
// file at all (empty, not a database, cut, not a file), and which of the
// seven tables hold no readable row (missing, no row, or a text that is not
// a whole JSON object). The file is read from a copy beside its journal, so
// nothing of it changes; SQLite's recovery of a journal left by a crash runs
// on the copy as it will on the store when it opens.
class StoreCheck
{
    Q_DECLARE_TR_FUNCTIONS(StoreCheck)

public:
    struct Table
    {
        int index = 0;
        bool hasRow = false; // the row is there but its text does not read
        QString reason;
    };

    static StoreCheck inspect(const QString &fileName);

    bool sound() const { return fileReason.isEmpty() && tables.isEmpty(); }
    // "<table> (<reason>)", one per damaged table, joined for a box.
    QString tablesText() const;

    // Why an open SQLite file does not read (its quick check's first lines);
    // empty when it does.
    static QString sqliteProblem(QSqlDatabase &db);

    QString fileReason; // set: the file cannot be read as a store
    QList<Table> tables; // the damaged tables of a file that reads
};
