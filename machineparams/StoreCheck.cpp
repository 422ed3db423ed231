/*
 * Examines a store file and sorts its damage into two kinds: a reason why the file as a whole does
 * not read, or a list of tables without a usable row. inspect goes step by step, from
 * DamagedFile's look at the file, to SQLite's quick check on a temporary copy, to one select per
 * table named by VarnokFile. The first file-level reason ends the search, and the result then
 * carries no tables.
 */
#include "machineparams/StoreCheck.h"

#include "machineparams/VarnokFile.h"
#include "settings/DamagedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace {

const QString kConnection = QStringLiteral("VarnokCut-check");

// Prefers the database's own message, which inspect searches for "no such table"; the general Qt
// text serves only when that is empty.
QString errorText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

} // namespace

QString StoreCheck::sqliteProblem(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // The first statement reads the header: a file that is no database fails
    // here, a cut one in the check.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")))
        return errorText(query.lastError());
    QStringList problems;
    while (query.next())
        problems << query.value(0).toString().simplified();
    if (problems == QStringList{QStringLiteral("ok")})
        return QString();
    // The first few name the damage well enough for a box.
    constexpr int kShown = 3;
    QString text = problems.mid(0, kShown).join(QStringLiteral("; "));
    // Five problems give the first three and "; …"; exactly three give no ellipsis.
    if (problems.size() > kShown)
        text += QStringLiteral("; …");
    return text;
}

StoreCheck StoreCheck::inspect(const QString &fileName)
{
    StoreCheck check;
    check.fileReason = DamagedFile::fileProblem(fileName);
    if (!check.fileReason.isEmpty())
        return check;
    // Read from a copy with its journal: SQLite deletes the journal of a file
    // whose header does not read, which may be all that could mend it.
    QTemporaryDir copies;
    QString probe = fileName;
    if (copies.isValid()) {
        const QString copy = copies.filePath(QStringLiteral("store.db"));
        if (QFile::copy(fileName, copy)) {
            probe = copy;
            // SQLite finds a journal by the database file's name, so each side file takes the
            // copy's name plus its own suffix.
            for (const char *suffix : {"-journal", "-wal", "-shm"})
                if (QFileInfo::exists(fileName + QLatin1String(suffix)))
                    QFile::copy(fileName + QLatin1String(suffix), copy + QLatin1String(suffix));
        }
    }
    {
        // db and query live in this block because Qt requires every handle to be gone before
        // removeDatabase drops the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(probe);
        if (!db.open()) {
            check.fileReason = errorText(db.lastError());
        } else {
            check.fileReason = sqliteProblem(db);
            QSqlQuery query(db);
            for (int index = 0; check.fileReason.isEmpty() && index < VarnokFile::TableCount; ++index) {
                Table table;
                table.index = index;
                if (!query.exec(QStringLiteral("select jsonData from %1").arg(VarnokFile::tableName(index)))) {
                    const QSqlError error = query.lastError();
                    const QString text = errorText(error);
                    // A missing table is damage to that table alone and the loop goes on; another
                    // SQL error counts against the whole file.
                    if (!text.contains(QLatin1String("no such table"))) {
                        check.fileReason = text;
                        break;
                    }
                    table.reason = tr("表不存在");
                } else if (!query.next()) {
                    table.reason = tr("表中没有数据");
                } else {
                    table.hasRow = true;
                    table.reason = DamagedFile::jsonProblem(query.value(0).toString().toUtf8(), false);
                }
                if (!table.reason.isEmpty())
                    check.tables << table;
            }
            query.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
    // An error at table 4 discards what tables 0 to 3 reported, so a result never holds both kinds
    // of damage.
    if (!check.fileReason.isEmpty())
        check.tables.clear();
    return check;
}

QString StoreCheck::tablesText() const
{
    QStringList parts;
    for (const Table &table : tables)
        parts << QStringLiteral("%1（%2）").arg(VarnokFile::tableName(table.index), table.reason);
    return parts.join(QStringLiteral("，"));
}
