/*
 * Keeps the JSON parameter texts in SQLite tables and gives each calling thread a connection it
 * may use. openDatabase has to come first: it opens the default connection, records the calling
 * thread as its owner and fills in the table names. Until that succeeds, and again after
 * closeDatabase, reading, writing and creating tables return false. These three hold the mutex
 * while they work, check the open flag and the index, and then fetch their connection by the name
 * connectionForThisThread returns.
 */
#include "machineparams/VarnokFile.h"

#include "common/KInteraction.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadStorage>
#include <QVariant>

namespace {

// The position in this list is the index callers pass and the row id createTable inserts, so
// reordering the names would make an index reach another group's table.
const char *const kTableNames[VarnokFile::TableCount] = {
    "VarnokHardwareParaData",     "VarnokDeviceParaData", "VarnokUserParaConfigData",
    "VarnokloadCapParaData",      "VarnokDualPlatformParaData", "VarnokGlobalParaData",
    "VarnokFlyCutParaData",
};

// Removes a thread's own connection when the thread ends.
struct ThreadConnection
{
    QString name;
    ~ThreadConnection()
    {
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
    }
};

// The storage owns the pointer and deletes it when its thread ends, which runs the destructor that
// drops the connection.
QThreadStorage<ThreadConnection *> threadConnections;

void logFailure(const char *what, const QString &statement, const QSqlError &error)
{
    qWarning("VarnokCut.db: %s failed: %s: %s", what, qUtf8Printable(statement), qUtf8Printable(error.text()));
}

} // namespace

VarnokFile::VarnokFile() = default;

VarnokFile::~VarnokFile()
{
    closeDatabase();
}

VarnokFile *VarnokFile::instance()
{
    static VarnokFile file;
    // Closed while Qt is still alive: the SQL driver is gone after the application object.
    static const bool closesWithTheApplication = [] {
        // The static initialiser runs once, so the routine is registered once however often
        // instance() is called.
        qAddPostRoutine([] { VarnokFile::instance()->closeDatabase(); });
        return true;
    }();
    Q_UNUSED(closesWithTheApplication);
    return &file;
}

void VarnokFile::openDatabase()
{
    QMutexLocker lock(&m_mutex);
    if (m_initialised)
        return;
    // An existing default connection is reused rather than replaced; false fetches it without
    // opening it, as the file name is set only afterwards.
    QSqlDatabase db = QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection))
                          ? QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral("VarnokCut.db"));
    m_open = db.open();
    m_ownerThread = QThread::currentThread();
    // Set even when the open failed, so that later calls return at once and the box is not shown
    // again until closeDatabase resets the flag.
    m_initialised = true;
    for (int i = 0; i < TableCount; ++i)
        m_tableNames[i] = QLatin1String(kTableNames[i]);
    if (!m_open) {
        qWarning("VarnokCut.db: %s", qUtf8Printable(db.lastError().text()));
        // The mutex is not recursive: code that called back into the store while the box is up
        // would block if it were still held.
        lock.unlock();
        KInteraction::warning(QStringLiteral("VarnokCut"), QCoreApplication::translate("VarnokFile", "VarnokCut.db打开失败!"));
    }
}

// Runs from both the post routine and the destructor; the second run finds m_initialised false and
// returns. The connections of other threads are not touched here.
void VarnokFile::closeDatabase()
{
    QMutexLocker lock(&m_mutex);
    if (!m_initialised)
        return;
    m_initialised = false;
    m_open = false;
    for (QString &name : m_tableNames)
        name.clear();
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection))) {
        {
            // db lives in an inner block so that this handle is gone before the connection is
            // removed.
            QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }
}

bool VarnokFile::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}

QString VarnokFile::tableName(int index)
{
    return index >= 0 && index < TableCount ? QLatin1String(kTableNames[index]) : QString();
}

// Called with m_mutex held and the store open.
QString VarnokFile::connectionForThisThread()
{
    const QString defaultName = QLatin1String(QSqlDatabase::defaultConnection);
    if (QThread::currentThread() == m_ownerThread)
        return defaultName;
    if (!threadConnections.hasLocalData())
        threadConnections.setLocalData(new ThreadConnection);
    ThreadConnection *own = threadConnections.localData();
    // Cloned on the thread's first use, and again if the connection has been removed since. The
    // clone copies only the settings and still has to be opened; if that fails the name is
    // returned all the same, and the caller's statement fails.
    if (own->name.isEmpty() || !QSqlDatabase::contains(own->name)) {
        own->name = QStringLiteral("VarnokCut-%1").arg(quintptr(QThread::currentThreadId()), 0, 16);
        QSqlDatabase db = QSqlDatabase::cloneDatabase(defaultName, own->name);
        if (!db.open())
            qWarning("VarnokCut.db: %s", qUtf8Printable(db.lastError().text()));
    }
    return own->name;
}

bool VarnokFile::readJson(QString &text, int index)
{
    QMutexLocker lock(&m_mutex);
    if (!m_open || index < 0 || index >= TableCount)
        return false;
    QSqlDatabase db = QSqlDatabase::database(connectionForThisThread(), false);
    QSqlQuery query(db);
    const QString statement = QStringLiteral("select jsonData from %1").arg(m_tableNames[index]);
    if (!query.exec(statement)) {
        logFailure("read", statement, query.lastError());
        return false;
    }
    if (query.next())
        text = query.value(0).toString();
    return true;
}

bool VarnokFile::writeJson(QString text, int index)
{
    QMutexLocker lock(&m_mutex);
    if (!m_open || index < 0 || index >= TableCount) {
        qWarning("VarnokCut.db: table %d not written: the store is not open", index);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(connectionForThisThread(), false);
    // A table that already holds the text is left as it is: a commit waits
    // for the disk, and the settings are saved after every open.
    {
        // The write is skipped only for exactly one row that is not NULL and equals the text. A
        // second row lets the update run, which has no WHERE and so sets every row. The block ends
        // this select before the transaction begins.
        QSqlQuery current(db);
        if (current.exec(QStringLiteral("select jsonData from %1").arg(m_tableNames[index])) && current.next()
            && !current.value(0).isNull() && current.value(0).toString() == text && !current.next())
            return true;
    }
    if (!db.transaction()) {
        logFailure("begin", m_tableNames[index], db.lastError());
        return false;
    }
    QSqlQuery query(db);
    const QString statement = QStringLiteral("UPDATE %1 SET jsonData = ?").arg(m_tableNames[index]);
    bool ok = query.prepare(statement);
    if (ok) {
        query.addBindValue(text);
        ok = query.exec();
    }
    if (!ok) {
        // An UPDATE on an empty table runs without an error, so only the row count can tell that
        // nothing was stored.
        logFailure("write", statement, query.lastError());
    } else if (query.numRowsAffected() < 1) {
        qWarning("VarnokCut.db: write failed: %s: the table has no row", qUtf8Printable(statement));
        ok = false;
    }
    query.finish();
    if (ok && !db.commit()) {
        logFailure("commit", statement, db.lastError());
        ok = false;
    }
    // Also reached after a failed commit, which in SQLite can leave the transaction open; without
    // the rollback the next begin on this connection would fail.
    if (!ok)
        db.rollback();
    return ok;
}

bool VarnokFile::createTable(QString text, int index)
{
    if (text.isEmpty()) {
        qInfo().noquote() << QCoreApplication::translate("VarnokFile", "数据为Null,操作拦截");
        return false;
    }
    QMutexLocker lock(&m_mutex);
    if (!m_open || index < 0 || index >= TableCount) {
        qWarning("VarnokCut.db: table %d not created: the store is not open", index);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(connectionForThisThread(), false);
    QSqlQuery query(db);
    const QString create =
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY,jsonData TEXT NOT NULL);")
            .arg(m_tableNames[index]);
    if (!query.exec(create)) {
        logFailure("create", create, query.lastError());
        return false;
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (id, jsonData) VALUES (?, ?)").arg(m_tableNames[index]);
    bool ok = query.prepare(insert);
    if (ok) {
        // The id is the primary key, so a second call for a table that has its row fails here and
        // leaves the stored text alone. A failed insert does not undo the CREATE.
        query.addBindValue(index);
        query.addBindValue(text);
        ok = query.exec();
    }
    if (!ok)
        logFailure("insert", insert, query.lastError());
    return ok;
}
