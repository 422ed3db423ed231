/*
 * Takes over Qt's message output and keeps it, along with the production records, in an SQLite
 * file that also holds the users. A message becomes a queued row and perhaps a notice; rows are
 * written in batches by a timer, by a logging thread once too many wait, or before a query, while
 * notices reach the operator through signals of the canvas. The flush mutex guards the connection
 * state and admits one writer at a time; other mutexes guard the production record, the properties
 * and the user table. Opening installs the message handler, and closing writes what still waits
 * before the connection goes.
 */
#include "app/SQLiteList.h"

#include "app/CsvTableWriter.h"
#include "app/KMessageBox.h"
#include "app/LogClock.h"
#include "app/TableViewModel.h"
#include "app/uiStyle.h"
#include "automation/KCoilProductionLog.h"
#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "common/ProgramFolder.h"
#include "editor/KDrawingView.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/LoginUserTable.h"
#include "machineparams/StoreCheck.h"
#include "settings/DamagedFile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QTimer>
#include <cstring>
#include <QTimerEvent>
#include <QVariant>

#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

namespace {

struct DefaultUser
{
    int id;
    const char *name;
};
const DefaultUser defaultUsers[3] = {{1, "admin"}, {2, "technician"}, {3, "operator"}};

// Indexed by levelIndex(), so the order has to stay: information, warning, critical, fatal. The
// texts are just marked for translation here; levelFor() looks them up in the running language.
const char *const levelTexts[] = {
    QT_TRANSLATE_NOOP("QObject", "一般信息"),
    QT_TRANSLATE_NOOP("QObject", "警告"),
    QT_TRANSLATE_NOOP("QObject", "关键信息"),
    QT_TRANSLATE_NOOP("QObject", "致命错误"),
};

// Fragments of messages to drop altogether: isIgnoredMessage() looks for them anywhere in the
// text, not just at its start, and a match is neither stored nor shown.
const char *const ignoredTexts[] = {"'strColor' of null",  "qrc",           "Retrying",
                                    "QObject::killTimer:", "QFSFileEngine", "QObject::startTimer:"};

// Diagnostic lines (of the block splitter, the flying data, the coil tasks
// and pull axis, the vision settings, the text on a path): kept in the log,
// never shown to the operator.
const char *const diagnosticPrefixes[] = {
    "Rows ", "Cols ", "entsBlocksList ", "Ready data", "FileName:", "File name：", "Len:Z",
    "load VarnokVision.json error", "第一个字符的位置:", "当前文字", "竖直路径"};

// Qt's own categories ("qt.qpa.xcb", "qt.qml.binding"...) speak of the
// platform, not of the machine: rows only, never an operator alarm.
bool isPlatformCategory(const char *category)
{
    return category && std::strncmp(category, "qt.", 3) == 0;
}

bool isDiagnosticLine(const QString &message)
{
    static const QStringList prefixes = [] {
        QStringList list;
        for (const char *prefix : diagnosticPrefixes)
            list << QString::fromUtf8(prefix);
        return list;
    }();
    for (const QString &prefix : prefixes)
        if (message.startsWith(prefix))
            return true;
    return false;
}

// Fixed widths with the largest unit first make text order equal time order, so the queries and
// the purge can compare dateTime as text: on one day "09:59:59" sorts before "10:00:00".
const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
constexpr int noticeDelayMs = 10;

// The false keeps Qt from opening the connection here: a closed or missing database comes back as
// it is, and the caller's statement simply fails.
QSqlDatabase database()
{
    return QSqlDatabase::database(SQLiteList::connectionName(), false);
}

// The list whose handler is installed.
std::atomic<SQLiteList *> handlerList{nullptr};
// Counts each opening and closing of the database. A thread's own connection remembers the number
// it was made under and is replaced once the two differ.
std::atomic<quint64> generations{0};
std::atomic<int> threadConnections{0};

// Signal deliveries and flushes running on this thread: a message raised
// inside one is only queued.
thread_local int handlerDepth = 0;
// Set while this thread writes rows. The write itself may log a message, whose flush would then
// try to take the flush mutex that this thread already holds.
thread_local bool flushing = false;

struct HandlerScope
{
    HandlerScope() { ++handlerDepth; }
    ~HandlerScope() { --handlerDepth; }
};

// Also raises handlerDepth through its base, so messages logged by a flush become rows without a
// notice.
struct FlushScope : HandlerScope
{
    FlushScope() { flushing = true; }
    ~FlushScope() { flushing = false; }
};

// The connection of a thread other than the database's owner, on the same
// file; closed when the thread ends or the database is opened again.
struct ThreadConnection
{
    QString name;
    QSqlDatabase db;
    quint64 generation = 0;

    ~ThreadConnection() { release(); }
    void release()
    {
        if (name.isEmpty())
            return;
        db.close();
        // Qt wants no copy of the connection left when removeDatabase() runs, hence the empty
        // QSqlDatabase before it. The cleared name marks the object as released, which makes a
        // second call, such as the destructor's, do nothing.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }
};
thread_local ThreadConnection threadConnection;

// The row's time, formatted once per second and thread.
QString stampText(qint64 msecs)
{
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local QString text;
    // Rounds down below zero as well: 1999 gives second 1, and -1 gives second -1, where plain
    // division would give 0.
    const qint64 s = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
    if (s != second) {
        text = QDateTime::fromMSecsSinceEpoch(s * 1000).toString(timeFormat);
        second = s;
    }
    return text;
}

// Bumped whenever the translations change, so the cached level texts of
// every thread are looked up again.
std::atomic<int> languageGeneration{0};

// Sits as an event filter on the application and so sees the events of its objects. One change of
// language may bump the counter several times, which does no harm, as readers just test whether it
// differs. Returning the base result lets the event go on.
class LanguageWatch : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++languageGeneration;
        return QObject::eventFilter(watched, event);
    }
};

// Maps to the place in levelTexts. The default takes critical messages and also QtDebugMsg, though
// handleMessage() prints debug messages and returns before it asks for a level.
int levelIndex(QtMsgType type)
{
    switch (type) {
    case QtInfoMsg:
        return 0;
    case QtWarningMsg:
        return 1;
    case QtFatalMsg:
        return 3;
    default:
        return 2;
    }
}

// The translated level text and the category name, kept per thread: the
// lookups and their allocations are paid once, not for every message.
QString levelFor(QtMsgType type)
{
    thread_local int generation = -1;
    thread_local QString texts[4];
    const int current = languageGeneration.load(std::memory_order_relaxed);
    if (generation != current) {
        for (int i = 0; i < 4; ++i)
            texts[i] = QCoreApplication::translate("QObject", levelTexts[i]);
        generation = current;
    }
    return texts[levelIndex(type)];
}

QString categoryFor(const char *category)
{
    thread_local const char *last = nullptr;
    thread_local QString name;
    if (!category)
        return QString();
    // Compares the address, not the text: a run of messages from one category converts its name
    // once.
    if (category != last) {
        name = QString::fromUtf8(category);
        last = category;
    }
    return name;
}

} // namespace

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (SQLiteList *list = handlerList.load(std::memory_order_acquire)) {
        list->handleMessage(type, context, message);
        return;
    }
    // The list is gone (tests): Qt's plain output.
    const QByteArray line = qFormatLogMessage(type, context, message).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

SQLiteList::SQLiteList(QObject *parent)
    : QObject(parent)
{
}

// The shutdown closes the database; a destructor that runs among the static
// destructors must not reach Qt's connection registry, which may be gone.
SQLiteList::~SQLiteList()
{
    SQLiteList *self = this;
    // The exchange succeeds just for the list that handlerList still names, so destroying another
    // list leaves the handler in place.
    if (handlerList.compare_exchange_strong(self, nullptr)) {
        // qInstallMessageHandler() returns the current handler only by replacing it. If somebody
        // had put another one on top of ours, it is put back at once.
        const QtMessageHandler current = qInstallMessageHandler(m_previousHandler);
        if (current != logMessageHandler)
            qInstallMessageHandler(current);
    }
}

SQLiteList *SQLiteList::instance()
{
    static SQLiteList list;
    return &list;
}

bool SQLiteList::isOpen() const
{
    return m_open;
}

void SQLiteList::openDatabase()
{
    if (m_open.exchange(true))
        return;
    // The canvas carries the handler's signals: built on this thread before any
    // other thread logs.
    KDrawingView::instance();
    if (QCoreApplication *app = QCoreApplication::instance()) {
        static LanguageWatch *watch = new LanguageWatch; // lives as long as the application's filters
        app->removeEventFilter(watch);
        app->installEventFilter(watch);
    }

    const QString file = QStringLiteral("data.db");
    bool opened = false;
    QString damage;
    QString kept;
    {
        // Held while the owner thread, path, generation and m_ready change, as writerConnection()
        // reads them under the same mutex. The block ends before the message boxes and before the
        // purge, which flushes and so takes the mutex itself.
        QMutexLocker flush(&m_flushMutex);
        m_ownerThread = QThread::currentThread();
        QSqlDatabase db = QSqlDatabase::contains(connectionName())
            ? QSqlDatabase::database(connectionName(), false)
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
        db.setDatabaseName(file);
        // Asked before the open, which can create the file: a new database needs no damage check.
        const bool existed = DamagedFile::present(file);
        opened = db.open();
        // SQLite opens any file lazily: without this check a damaged one
        // would silently drop every row and refuse every login.
        if (existed)
            damage = damageOf(db, opened, file);
        if (!damage.isEmpty()) {
            // The file is closed before it is moved, together with SQLite's side files; left
            // behind, these could be taken for part of the new database. opened becomes true again
            // only if the move worked and the fresh file opens.
            db.close();
            kept = DamagedFile::moveAside(file, {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                                 QStringLiteral("-shm")});
            opened = !kept.isEmpty() && db.open();
        }
        m_databasePath = QFileInfo(file).absoluteFilePath();
        m_generation = ++generations;
        m_ready = opened;
    }
    QString damageText;
    if (!damage.isEmpty()) {
        const QString absolute = QFileInfo(file).absoluteFilePath();
        damageText = kept.isEmpty()
            ? tr("日志数据库%1无法读取：%2。\n无法另存该文件，本次运行不记录日志。").arg(absolute, damage)
            : tr("日志数据库%1无法读取：%2。\n原文件已另存为%3，已新建日志数据库，操作员密码恢复为初始密码。")
                  .arg(absolute, damage, QFileInfo(kept).absoluteFilePath());
        DamagedFile::tell(damageText);
    } else if (!opened) {
        KInteraction::askWithButtons(QMessageBox::Warning, QString(), tr("Varnok日志数据库打开失败！"),
                                     {{QMessageBox::Ok, tr("确定")}});
    }
    if (opened) {
        purgeOldLogRows();
        // Each fails harmlessly when its table is there already.
        QSqlQuery query(database());
        query.exec(QStringLiteral(
            "create table VarnokLog ( dateTime varchar(25), level varchar(50), category varchar(12), message varchar(100) )"));
        query.exec(QStringLiteral("create table user ( id int, username varchar(25), password varchar(50) )"));
        query.exec(QStringLiteral(
            "create table CapLog ( HappenTime varchar(100), FileName varchar(100), UseTime varchar(100), "
            "ProcessCount varchar(100), Size varchar(100), Area varchar(100), Power varchar(100), "
            "Freq varchar(100), Speed varchar(100), CutCount varchar(100) )"));
        createDefaultUsers();
    }

    // handlerList is set before the handler goes in, so the first message already finds its list.
    // If our handler was in place for another list, that list's predecessor is taken over, so the
    // destructor restores the handler from before both and not logMessageHandler itself.
    SQLiteList *previous = handlerList.exchange(this);
    const QtMessageHandler replaced = qInstallMessageHandler(logMessageHandler);
    if (replaced != logMessageHandler)
        m_previousHandler = replaced;
    else if (previous && previous != this)
        m_previousHandler = previous->m_previousHandler;
    // Damaged files found before the handler: now in the table and the window too.
    for (const QString &text : DamagedFile::logOpened())
        qWarning().noquote() << text;
    if (!damageText.isEmpty())
        qWarning().noquote() << damageText;
    // A QObject timer has to be started in the object's own thread, so a list opened from another
    // thread gets no periodic flush.
    if (m_flushTimer == 0 && QThread::currentThread() == thread())
        m_flushTimer = startTimer(flushIntervalMs());
}

void SQLiteList::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_flushTimer) {
        QObject::timerEvent(event);
        return;
    }
    // A logging thread busy writing takes these rows along or leaves them to the next tick.
    if (pendingLogRows() > 0)
        flushLogRecords(FlushUnlessBusy);
    if (pendingCapLogRows() > 0)
        flushCapLogRecords();
}

QString SQLiteList::damageOf(QSqlDatabase &db, bool opened, const QString &file)
{
    const QString problem = DamagedFile::fileProblem(file);
    if (!problem.isEmpty())
        return problem;
    if (!opened)
        return db.lastError().text();
    return StoreCheck::sqliteProblem(db);
}

// Only rows older than 30 days go: one old row must not take the alarms of
// the last days with it.
void SQLiteList::purgeOldLogRows()
{
    flushLogRecords();
    QSqlQuery query(database());
    query.prepare(QStringLiteral("delete from VarnokLog where dateTime < ?"));
    query.addBindValue(LogClock::now().addDays(-30).toString(timeFormat));
    if (query.exec() && query.numRowsAffected() > 0) {
        // The shown result may hold rows that are now gone; if nothing was deleted, the operator's
        // view stays as it is.
        TableViewModel::instance()->showNothing();
        setCount(0);
        setTableViewVisible(false);
    }
}

void SQLiteList::createDefaultUsers()
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("select * from user")))
        return;
    QString last;
    const int column = query.record().indexOf(QStringLiteral("password"));
    while (query.next())
        last = query.value(column).toString();
    // A password in the last row read means that the users exist already, so changed passwords
    // survive the next start.
    if (!last.isEmpty())
        return;

    // The initial passwords are settings of the defaults file, never built in.
    const QSettings defaults(uiStyle::defaultsFile(), QSettings::IniFormat);
    QString passwords[3];
    // All three passwords are read before the first insert: one missing setting inserts nobody,
    // and the next opening tries again, whereas a half-filled table would pass the test above and
    // stay incomplete.
    for (int i = 0; i < 3; ++i) {
        passwords[i] = defaults.value(initialPasswordKey(defaultUsers[i].id)).toString();
        if (passwords[i].isEmpty()) {
            qWarning().noquote() << tr("缺少初始用户密码设置:") << initialPasswordKey(defaultUsers[i].id);
            return;
        }
    }
    for (int i = 0; i < 3; ++i)
        insertUser(defaultUsers[i].id, QLatin1String(defaultUsers[i].name), passwords[i]);
}

void SQLiteList::closeDatabase()
{
    // From here handleMessage() turns new messages away; the rows already waiting are still
    // written below, while m_ready is true.
    if (!m_open.exchange(false))
        return;
    if (m_flushTimer != 0 && QThread::currentThread() == thread()) {
        killTimer(m_flushTimer);
        m_flushTimer = 0;
    }
    flushLogRecords();
    flushCapLogRecords();
    // Taken after the two flushes, which lock this mutex themselves. Clearing m_ready under it
    // stops later writes on every thread, and the new generation retires their connections.
    QMutexLocker flush(&m_flushMutex);
    m_ready = false;
    m_generation = ++generations;
    m_databasePath.clear();
    // The models' results hold the connection, which is about to go.
    TableViewModel::instance()->showNothing();
    TableViewModel::capLogInstance()->showNothing();
    {
        QSqlDatabase db = database();
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName());
}

void SQLiteList::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!m_open.load(std::memory_order_acquire) || isIgnoredMessage(message))
        return;
    if (type == QtDebugMsg) {
        const QByteArray line = message.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
        return;
    }

    LogRow row{stampText(LogClock::msecsNow()), levelFor(type), categoryFor(context.category), message};
    // A message of a signal receiver (or of a flush) on this thread is a row only.
    const bool nested = handlerDepth > 0;
    // Platform and diagnostic messages remain rows without a notice. The nested test beside it
    // keeps a receiver that logs from causing a new notice for its own message, which could go on
    // without end.
    const bool forOperator = !isPlatformCategory(context.category) && !isDiagnosticLine(message);
    bool post = false;
    const std::size_t pending = m_logQueue.append(std::move(row), type, !nested && forOperator, &post);
    if (post) {
        // The signals of a burst go out together a moment later: one wake-up
        // of this object's thread per burst, not per message.
        QMetaObject::invokeMethod(
            this, [this] { QTimer::singleShot(noticeDelayMs, this, [this] { deliverNotices(); }); },
            Qt::QueuedConnection);
    }

    if (type == QtFatalMsg) {
        // Qt ends the process when the handler returns: the rows go first.
        flushLogRecords();
        return;
    }
    // With a limit of 100, for example, 101 to 1599 waiting rows try a flush and move on if
    // another thread is writing; from 1600 this thread waits for its turn, which slows the logging
    // down to what the disk can take.
    if (!nested && pending > std::size_t(m_pendingRowLimit))
        flushLogRecords(pending < std::size_t(m_pendingRowLimit) * 16 ? FlushUnlessBusy : FlushAlways);
}

// Runs in this object's thread, from the timer that handleMessage() posts. It takes batches until
// none is left, because notices can arrive from other threads while the receivers run.
void SQLiteList::deliverNotices()
{
    if (m_delivering)
        return; // a receiver's event loop: the running delivery goes on in order
    m_delivering = true;
    {
        HandlerScope scope;
        KDrawingView *view = KDrawingView::instance();
        for (;;) {
            const std::vector<LogQueue::Notice> batch = m_logQueue.takeNotices();
            if (batch.empty())
                break;
            for (const LogQueue::Notice &notice : batch) {
            switch (notice.type) {
            case QtInfoMsg:
                emit view->notifyMessage(notice.message);
                break;
            case QtWarningMsg:
                emit view->notifyQmlWarning(notice.message);
                emit view->notifyWarning(notice.message, 1);
                break;
            default:
                emit view->notifyQmlWarning(notice.message);
                break;
            }
            }
        }
    }
    m_delivering = false;
    // Messages from the receivers were queued as nested and triggered no flush, so the limit is
    // checked here once delivery is over.
    if (pendingLogRows() > m_pendingRowLimit)
        flushLogRecords();
}

bool SQLiteList::isIgnoredMessage(const QString &message)
{
    for (const char *text : ignoredTexts)
        if (message.contains(QLatin1String(text)))
            return true;
    return false;
}

int SQLiteList::pendingLogRows() const
{
    return int(m_logQueue.pendingRows());
}

int SQLiteList::pendingCapLogRows() const
{
    QMutexLocker lock(&m_capMutex);
    return int(m_pendingCapRows.size());
}

void SQLiteList::flushLogRecords()
{
    flushLogRecords(FlushAlways);
}

// A logging thread that finds another one writing leaves its rows to the next
// flush instead of waiting for the disk, unless far too many rows wait.
void SQLiteList::flushLogRecords(FlushMode mode)
{
    if (flushing)
        return; // a message of this thread's own flush: it waits for the next one
    FlushScope scope;
    std::unique_lock<QMutex> flush(m_flushMutex, std::defer_lock);
    if (mode == FlushUnlessBusy) {
        if (!flush.try_lock())
            return;
    } else {
        flush.lock();
    }
    // Taking the rows under the flush mutex keeps the batches in order: a later one cannot be
    // written before an earlier one.
    const std::vector<LogRow> rows = m_logQueue.takeRows();
    writeRows(QStringLiteral("insert into VarnokLog (dateTime, level, category, message) values (?, ?, ?, ?)"), rows);
}

void SQLiteList::flushCapLogRecords()
{
    if (flushing)
        return;
    FlushScope scope;
    QMutexLocker flush(&m_flushMutex);
    std::deque<CapRow> rows;
    {
        // m_capMutex is held just for the swap, so recording goes on while the disk works. The
        // order of locking is the flush mutex first, then m_capMutex.
        QMutexLocker lock(&m_capMutex);
        rows.swap(m_pendingCapRows);
    }
    writeRows(QStringLiteral("insert into CapLog (HappenTime, FileName, UseTime, ProcessCount, Size, Area, Power, "
                             "Freq, Speed, CutCount) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              rows);
}

// Called with the flush mutex held, which guards the members it reads. Qt allows a connection to
// be used only in the thread that made it, so the owner thread gets the main one and another
// thread gets one of its own.
QSqlDatabase SQLiteList::writerConnection()
{
    if (!m_ready)
        return QSqlDatabase();
    if (QThread::currentThread() == m_ownerThread)
        return database();
    ThreadConnection &c = threadConnection;
    const quint64 generation = m_generation;
    // An empty name means that the thread has no connection yet; another generation means that the
    // database was closed or opened since. A failed open is noticed by isOpen() in writeRows().
    if (c.name.isEmpty() || c.generation != generation) {
        c.release();
        c.name = QStringLiteral("data.thread%1").arg(++threadConnections);
        c.db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c.name);
        c.db.setDatabaseName(m_databasePath);
        c.db.open();
        c.generation = generation;
    }
    return c.db;
}

// Rows can be any container whose elements have size() and operator[], here the vector of log rows
// and the deque of production rows. Element i is bound to the placeholder at position i, so the
// column order in insert has to match the order of the elements.
template<typename Rows>
void SQLiteList::writeRows(const QString &insert, const Rows &rows)
{
    if (rows.empty())
        return;
    QSqlDatabase db = writerConnection();
    if (!db.isOpen())
        return; // the rows are dropped, as every statement would fail
    // One transaction spares SQLite a disk sync for every row. If it cannot begin, each insert
    // commits by itself.
    const bool transaction = db.transaction();
    {
        // The block ends the query before the commit, as an unfinished statement can stand in its
        // way.
        QSqlQuery query(db);
        if (query.prepare(insert)) {
            for (const auto &row : rows) {
                for (std::size_t i = 0; i < row.size(); ++i)
                    query.bindValue(int(i), row[i]);
                query.exec(); // a failing row is skipped
            }
        }
    }
    if (transaction && !db.commit())
        db.rollback();
}

void SQLiteList::recordOneCapLog()
{
    bool full = false;
    {
        QMutexLocker lock(&m_capMutex);
        // Absolute, so a clock set back gives no negative time: 3725000 ms become "01:02:05", and
        // 86400000 ms give an empty text.
        const qint64 elapsed = qAbs(m_capRecord.startStamp.msecsTo(LogClock::now()));
        // 24 hours or more is no time of day: empty.
        m_capRecord.useTime = elapsed < 24 * 3600 * 1000
            ? QTime::fromMSecsSinceStartOfDay(int(elapsed)).toString(QStringLiteral("hh:mm:ss"))
            : QString();
        const CapLogRecord &r = m_capRecord;
        m_pendingCapRows.push_back({r.startStamp.toString(timeFormat), r.fileName, r.useTime, r.processCount, r.size,
                                    r.area, r.power, r.freq, r.speed, r.cutCount});
        // Tested under the lock but acted on after it: flushCapLogRecords() takes the flush mutex
        // and then this one, so calling it here would lock in the opposite order.
        full = int(m_pendingCapRows.size()) > m_pendingRowLimit;
    }
    if (full)
        flushCapLogRecords();
}

CapLogRecord SQLiteList::capLogRecord() const
{
    QMutexLocker lock(&m_capMutex);
    return m_capRecord;
}

// change runs with m_capMutex held, so a reader sees its fields change together. It must not call
// capLogRecord(), recordOneCapLog() or this method, which take the same mutex.
void SQLiteList::updateCapLogRecord(const std::function<void(CapLogRecord &)> &change)
{
    QMutexLocker lock(&m_capMutex);
    change(m_capRecord);
}

// Shared by the property setters. An equal value sends no signal, which ends binding loops, and
// the signal goes out after the mutex is released, so a receiver can read the property back
// through its getter.
template<typename T>
void SQLiteList::assign(T &field, const T &value, void (SQLiteList::*changed)())
{
    {
        QMutexLocker lock(&m_propertyMutex);
        if (field == value)
            return;
        field = value;
    }
    emit(this->*changed)();
}

int SQLiteList::count() const
{
    QMutexLocker lock(&m_propertyMutex);
    return m_count;
}

void SQLiteList::setCount(int count)
{
    assign(m_count, count, &SQLiteList::countChanged);
}

bool SQLiteList::tableViewVisible() const
{
    QMutexLocker lock(&m_propertyMutex);
    return m_tableViewVisible;
}

void SQLiteList::setTableViewVisible(bool visible)
{
    assign(m_tableViewVisible, visible, &SQLiteList::tableViewVisibleChanged);
}

int SQLiteList::capLogCount() const
{
    QMutexLocker lock(&m_propertyMutex);
    return m_capLogCount;
}

void SQLiteList::setCapLogCount(int count)
{
    assign(m_capLogCount, count, &SQLiteList::capLogCountChanged);
}

bool SQLiteList::capLogVisible() const
{
    QMutexLocker lock(&m_propertyMutex);
    return m_capLogVisible;
}

void SQLiteList::setCapLogVisible(bool visible)
{
    assign(m_capLogVisible, visible, &SQLiteList::capLogVisibleChanged);
}

double SQLiteList::processArea() const
{
    QMutexLocker lock(&m_propertyMutex);
    return m_processArea;
}

void SQLiteList::setProcessArea(double area)
{
    assign(m_processArea, area, &SQLiteList::processAreaChanged);
}

int SQLiteList::processCount() const
{
    QMutexLocker lock(&m_propertyMutex);
    return m_processCount;
}

void SQLiteList::setProcessCount(int count)
{
    assign(m_processCount, count, &SQLiteList::processCountChanged);
}

QString SQLiteList::initialPasswordKey(int id)
{
    for (const DefaultUser &u : defaultUsers)
        if (u.id == id)
            return QStringLiteral("passwords/") + QLatin1String(u.name);
    return QString();
}

void SQLiteList::insertUser(int id, const QString &username, const QString &password)
{
    QMutexLocker lock(&m_userMutex);
    QSqlQuery query(database());
    query.prepare(QStringLiteral("insert into user (id, username, password) values (?, ?, ?)"));
    query.addBindValue(id);
    query.addBindValue(username);
    query.addBindValue(uiStyle::hashPassword(password));
    query.exec();
}

// True means that the statement ran; an id without a row is no error to SQL. The password comes in
// as plain text and is hashed here.
bool SQLiteList::updateUser(int id, const QString &username, const QString &password)
{
    QMutexLocker lock(&m_userMutex);
    QSqlQuery query(database());
    query.prepare(QStringLiteral("update user set username = ?, password = ? where id = ?"));
    query.addBindValue(username);
    query.addBindValue(uiStyle::hashPassword(password));
    query.addBindValue(id);
    return query.exec();
}

// An unknown name and a failed query both give an empty text, which passwordMatches() refuses.
// With several rows of one name the last one read counts.
QString SQLiteList::userPassword(const QString &username)
{
    QMutexLocker lock(&m_userMutex);
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select password from user where username = ?"));
    query.addBindValue(username);
    if (!query.exec())
        return QString();
    QString password;
    while (query.next())
        password = query.value(0).toString();
    return password;
}

bool SQLiteList::isPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("pbkdf2-sha256$"));
}

bool SQLiteList::passwordMatches(const QString &typed, const QString &stored)
{
    if (stored.isEmpty())
        return false;
    if (isPasswordHash(stored))
        return uiStyle::matchesHash(typed, stored);
    // A plain text of an older database: compared through a hash of it, so
    // the time taken tells nothing of where the texts differ.
    return uiStyle::matchesHash(typed, uiStyle::hashPassword(stored));
}

QStringList SQLiteList::logHeaders()
{
    return {tr("产生时间"), tr("信息级别"), tr("信息类别"), tr("信息内容")};
}

QStringList SQLiteList::capLogHeaders()
{
    return {tr("生产时间"), tr("文件名称"), tr("加工用时"), tr("加工数量"), tr("加工尺寸"),
            tr("加工面积"), tr("加工功率"), tr("加工频率"), tr("加工速度"), tr("加工遍数")};
}

namespace {

void setHeaders(TableViewModel *model, const QStringList &headers)
{
    for (int i = 0; i < headers.size(); ++i)
        model->setHeaderData(i, Qt::Horizontal, headers.at(i));
}

QSqlQuery boundQuery(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(database());
    if (query.prepare(statement)) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        query.exec();
    }
    return query;
}

} // namespace

// Both ends belong to the range, and the comparison is of texts: the bounds need the layout of
// timeFormat, since a stop holding a day without a time sorts before every row of that day.
void SQLiteList::logRecordQuery(const QString &start, const QString &stop)
{
    queryLog(QStringLiteral("dateTime between ? and ?"), {start, stop});
}

void SQLiteList::byMsgTypeQuery(const QString &start, const QString &stop, const QString &level)
{
    queryLog(QStringLiteral("dateTime between ? and ? and level = ?"), {start, stop, level});
}

void SQLiteList::byCategoryQuery(const QString &category)
{
    queryLog(QStringLiteral("category = ?"), {category});
}

// The condition is one of the fixed texts above; every value is bound.
void SQLiteList::queryLog(const QString &condition, const QVariantList &values)
{
    flushLogRecords();
    // Counted by a statement of its own, because Qt's SQLite driver does not report the size of a
    // result.
    QSqlQuery counter = boundQuery(QStringLiteral("select count(*) from VarnokLog where ") + condition, values);
    const int matched = counter.next() ? counter.value(0).toInt() : 0;
    counter.finish();
    showLogQuery(boundQuery(QStringLiteral("select * from VarnokLog where ") + condition, values), matched);
}

void SQLiteList::showLogQuery(QSqlQuery &&query, int matched)
{
    TableViewModel *model = TableViewModel::instance();
    const bool failed = !query.isActive();
    model->setQuery(std::move(query));
    setHeaders(model, logHeaders());
    setCount(failed ? model->rowCount() : matched);
    setTableViewVisible(true);
}

void SQLiteList::capLogQuery(const QString &start, const QString &stop)
{
    flushCapLogRecords();
    const QVariantList span{start, stop};
    TableViewModel *model = TableViewModel::capLogInstance();
    model->setQuery(boundQuery(QStringLiteral("select * from CapLog where HappenTime between ? and ?"), span));
    setHeaders(model, capLogHeaders());

    // The totals read every matching row, so they also count them.
    QSqlQuery totals =
        boundQuery(QStringLiteral("select ProcessCount, Area from CapLog where HappenTime between ? and ?"), span);
    int rows = 0;
    qint64 pieces = 0;
    double area = 0;
    // The columns hold text, so each value is parsed: a "12" and an "x" in ProcessCount make two
    // rows and 12 pieces.
    while (totals.next()) {
        ++rows;
        bool ok = false;
        const qint64 n = totals.value(0).toString().trimmed().toLongLong(&ok);
        if (ok)
            pieces += n;
        const double a = totals.value(1).toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(a))
            area += a;
    }
    setCapLogCount(rows);
    setCapLogVisible(true);
    // Clamped in 64 bits before the narrowing, so a sum of 3000000000 shows as 2147483647.
    setProcessCount(int(qBound<qint64>(std::numeric_limits<int>::min(), pieces, std::numeric_limits<int>::max())));
    const std::string rounded = formatC("%.3f", area);
    setProcessArea(parseDoubleC(rounded.c_str()));
}

// The numbers follow the filter's order, not levelIndex(): 1 is a warning, 4 is information, and 0
// or 5 gives an empty text. A language of 0 selects English, so 2 with 0 gives "CriticalMsg".
QString SQLiteList::levelTextOfFilter(int nLayer, int language)
{
    static const char *const english[] = {"Warning", "CriticalMsg", "FatalMsg", "Information"};
    static const char *const chinese[] = {"警告", "关键信息", "致命错误", "一般信息"};
    if (nLayer < 1 || nLayer > 4)
        return QString();
    return language == 0 ? QLatin1String(english[nLayer - 1]) : QString::fromUtf8(chinese[nLayer - 1]);
}

bool SQLiteList::askToClear()
{
    return KMessageBox::instance()->qmlWarning(QString(), tr("确认是否清空所有数据记录？"));
}

void SQLiteList::clearLogRecord(int nLayer)
{
    if (!askToClear())
        return;
    // Written first so that rows still waiting are deleted too and do not turn up afterwards.
    flushLogRecords();
    if (nLayer == 0) {
        boundQuery(QStringLiteral("delete from VarnokLog"), {});
    } else {
        const QString level = levelTextOfFilter(nLayer, CUserParaConfig::instance()->language());
        if (!level.isEmpty())
            boundQuery(QStringLiteral("delete from VarnokLog where level = ?"), {level});
    }
    TableViewModel::instance()->showNothing();
    setCount(0);
    setTableViewVisible(false);
}

void SQLiteList::clearLogRecord()
{
    clearLogRecord(0);
}

void SQLiteList::clearCapLog()
{
    if (!askToClear())
        return;
    flushCapLogRecords();
    boundQuery(QStringLiteral("delete from CapLog"), {});
    TableViewModel::capLogInstance()->showNothing();
    setCapLogCount(0);
    setCapLogVisible(false);
    setProcessArea(0);
    setProcessCount(0);
}

void SQLiteList::exportData()
{
    flushLogRecords();
    exportTable(QStringLiteral("VarnokLog"), logHeaders(), QStringLiteral("/LogRecord"));
}

void SQLiteList::exportCapLogData()
{
    flushCapLogRecords();
    exportTable(QStringLiteral("CapLog"), capLogHeaders(), QStringLiteral("/CapLog"));
}

// The rows are streamed from the table into the file: a table of any size is
// written whole without being held in memory. A file that cannot be written
// whole is left as it was.
void SQLiteList::exportTable(const QString &table, const QStringList &headers, const QString &proposedName)
{
    const QString path =
        KInteraction::saveFileName(tr("保存表格"), programFolder() + proposedName, tr("CSV File(*.csv)"));
    if (path.isEmpty())
        return;
    bool written = false;
    {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            QSqlQuery rows(database());
            // Set before exec(), where Qt needs it: a forward-only query does not cache the rows
            // it has passed.
            rows.setForwardOnly(true);
            // commit() replaces the target file only after everything was written; if an earlier
            // step fails, QSaveFile throws its temporary file away on destruction.
            written = rows.exec(QStringLiteral("select * from ") + table) && CsvTableWriter::write(file, headers, rows)
                && file.commit();
        }
    }
    if (!written) {
        const QString text = tr("数据库文件导出失败！");
        qInfo().noquote() << text;
        KMessageBox::instance()->qmlWarning(text);
        return;
    }
    KMessageBox::instance()->information(tr("保存成功！"), 1200);
}

namespace {

// The coil task manager's production rows in the current production record.
class CoilProductionRows : public KCoilProductionLog
{
public:
    void beginTask(const QString &fileName, const QString &size, const QString &cutCount) override
    {
        SQLiteList::instance()->updateCapLogRecord([&](CapLogRecord &r) {
            r.fileName = fileName;
            r.size = size;
            r.cutCount = cutCount;
            r.startStamp = LogClock::now();
        });
    }
    // Fills in the results and appends the row. recordOneCapLog() is called after the update has
    // released m_capMutex, which it takes itself. The start stamp remains, so a further row counts
    // its time from the same start unless beginTask() or restartStamp() sets a new one.
    void recordRow(const QString &processCount, const QString &area, const QString &power, const QString &freq,
                   const QString &speed, const QString &cutCount) override
    {
        SQLiteList *list = SQLiteList::instance();
        list->updateCapLogRecord([&](CapLogRecord &r) {
            r.processCount = processCount;
            r.area = area;
            r.power = power;
            r.freq = freq;
            r.speed = speed;
            r.cutCount = cutCount;
        });
        list->recordOneCapLog();
    }
    void restartStamp() override
    {
        SQLiteList::instance()->updateCapLogRecord([](CapLogRecord &r) { r.startStamp = LogClock::now(); });
    }
    QDateTime now() const override { return LogClock::now(); }
};

} // namespace

void SQLiteList::connectSeams()
{
    // The static makes this run once per process, however often it is called. The lambdas look up
    // instance() when they are called, so plugging them in does not need an open database.
    static const bool connected = [] {
        KCoilProductionLog::plug<CoilProductionRows>();
        LoginUserTable::Functions table;
        table.userPassword = [](const QString &username) { return instance()->userPassword(username); };
        table.passwordMatches = passwordMatches;
        table.isPasswordHash = isPasswordHash;
        table.updateUser = [](int id, const QString &username, const QString &password) {
            return instance()->updateUser(id, username, password);
        };
        LoginUserTable::plug(std::move(table));
        return true;
    }();
    Q_UNUSED(connected);
}
