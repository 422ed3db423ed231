#pragma once

#include "app/CapLogRecord.h"
#include "app/LogQueue.h"

#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <deque>
#include <functional>

// The process-wide message handler installed by SQLiteList::openDatabase().
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The log and production-record database (QML "sqliteList"): "data.db" of the
// working folder on the connection "data", with the log table `VarnokLog`,
// the production table `CapLog` and the operator table `user`.
//
// Log and production rows wait in memory and are written in one transaction
// when more than pendingRowLimit() rows wait, before queries, at close and,
// so that a crash or a power cut keeps the audit trail, at the latest about
// a second after they were queued (flushIntervalMs(), on this object's
// thread).
// Any thread may log or flush: a thread other than the one that opened the
// database writes through a connection of its own on the same file, and
// flushes are serialised so rows reach the tables in the order they were
// queued.
//
// The canvas signals of a message (notifyMessage, notifyWarning,
// notifyQmlWarning) are emitted on this object's thread, in message order,
// after the handler has returned: Qt sends whatever a receiver logs from
// inside a handler call to standard error, so a receiver that logs must run
// outside it for its messages to become rows. A message logged while those
// signals are delivered is a row only, so a receiver that logs starts no
// endless chain.
//
// Passwords of `user` are stored only as salted hashes ("pbkdf2-sha256$...");
// rows of an older database may still hold a plain text, which the login
// replaces by its hash.
class SQLiteList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(bool tableViewVisible READ tableViewVisible WRITE setTableViewVisible NOTIFY tableViewVisibleChanged)
    Q_PROPERTY(int capLogCount READ capLogCount WRITE setCapLogCount NOTIFY capLogCountChanged)
    Q_PROPERTY(bool capLogVisible READ capLogVisible WRITE setCapLogVisible NOTIFY capLogVisibleChanged)
    Q_PROPERTY(double processArea READ processArea WRITE setProcessArea NOTIFY processAreaChanged)
    Q_PROPERTY(int processCount READ processCount WRITE setProcessCount NOTIFY processCountChanged)

public:
    explicit SQLiteList(QObject *parent = nullptr);
    ~SQLiteList() override;
    static SQLiteList *instance();

    // Once per run: opens the database (a failure shows
    // "Varnok日志数据库打开失败！" and the service runs on without it; a file
    // that is there but does not read is moved aside, named in a box and
    // replaced by a new database, so logging and the logins go on), deletes
    // log rows older than 30 days, creates the tables, gives the operator
    // table its three default operators when its last row has no password,
    // and installs logMessageHandler.
    void openDatabase();
    // Writes both pending lists and closes; later messages are dropped.
    void closeDatabase();
    bool isOpen() const;

    void flushLogRecords();
    void flushCapLogRecords();
    // Queues the current production record as a row, with its use time.
    Q_INVOKABLE void recordOneCapLog();
    // The current production record, read and changed under its mutex.
    CapLogRecord capLogRecord() const;
    void updateCapLogRecord(const std::function<void(CapLogRecord &)> &change);

    // Queries of the windows "软件日志" and "生产记录". start and stop are
    // "yyyy-MM-dd hh:mm:ss" texts, compared as texts, both ends included;
    // the pending rows of the table are written first.
    Q_INVOKABLE void logRecordQuery(const QString &start, const QString &stop);
    Q_INVOKABLE void byMsgTypeQuery(const QString &start, const QString &stop, const QString &level);
    Q_INVOKABLE void byCategoryQuery(const QString &category);
    Q_INVOKABLE void capLogQuery(const QString &start, const QString &stop);
    // Shows an executed log query in "tableModel"; matched is the number of
    // rows it yields, which the model (fetching in pages) cannot tell.
    void showLogQuery(QSqlQuery &&query, int matched);

    // After the operator's yes: deletes the log rows of the level at index
    // nLayer of the window's filter (0 all, 1 warning, 2 critical, 3 fatal,
    // 4 information, as the current language stores them; any other index
    // nothing), or every production row.
    Q_INVOKABLE void clearLogRecord(int nLayer);
    Q_INVOKABLE void clearLogRecord();
    Q_INVOKABLE void clearCapLog();
    // The stored level text of a filter index (1 to 4) in a language; empty for others.
    static QString levelTextOfFilter(int nLayer, int language);

    // Writes the whole table to a CSV file the operator names.
    Q_INVOKABLE void exportData();
    Q_INVOKABLE void exportCapLogData();
    static QStringList logHeaders();
    static QStringList capLogHeaders();

    // Emits the canvas signals of the messages queued so far, in their order.
    // Runs by itself on this object's thread shortly after a message.
    void deliverNotices();

    // True for the Qt noise texts that are dropped without a trace.
    static bool isIgnoredMessage(const QString &message);

    int pendingRowLimit() const { return m_pendingRowLimit; }
    static constexpr int flushIntervalMs() { return 1000; }
    int pendingLogRows() const;
    int pendingCapLogRows() const;

    int count() const;
    void setCount(int count);
    bool tableViewVisible() const;
    void setTableViewVisible(bool visible);
    int capLogCount() const;
    void setCapLogCount(int count);
    bool capLogVisible() const;
    void setCapLogVisible(bool visible);
    double processArea() const;
    void setProcessArea(double area);
    int processCount() const;
    void setProcessCount(int count);

    // The operator table. The passwords given are plain texts and are stored hashed.
    void insertUser(int id, const QString &username, const QString &password);
    // True when the statement ran, also when no row has that id.
    bool updateUser(int id, const QString &username, const QString &password);
    // The stored form of the last row of that user; empty when there is none.
    QString userPassword(const QString &username);

    // Whether a stored text is a hash, and whether a typed text matches a
    // stored one (a hash, or the plain text of an older row); constant time.
    static bool isPasswordHash(const QString &stored);
    static bool passwordMatches(const QString &typed, const QString &stored);

    // The defaults file's keys of the three initial passwords (ids 1, 2, 3).
    static QString initialPasswordKey(int id);

    static QString connectionName() { return QStringLiteral("data"); }

protected:
    void timerEvent(QTimerEvent *event) override;

signals:
    void countChanged();
    void tableViewVisibleChanged();
    void capLogCountChanged();
    void capLogVisibleChanged();
    void processAreaChanged();
    void processCountChanged();

private:
    friend void logMessageHandler(QtMsgType, const QMessageLogContext &, const QString &);
    using LogRow = LogQueue::LogRow;
    using CapRow = std::array<QString, 10>;

    enum FlushMode { FlushAlways, FlushUnlessBusy };
    void flushLogRecords(FlushMode mode);
    void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
    void purgeOldLogRows();
    // Why the existing file does not read as a database; empty when it does.
    static QString damageOf(QSqlDatabase &db, bool opened, const QString &file);
    void queryLog(const QString &condition, const QVariantList &values);
    bool askToClear();
    void exportTable(const QString &table, const QStringList &headers, const QString &proposedName);
    void createDefaultUsers();
    // Writes rows with one prepared insert in one transaction, on a connection
    // of the calling thread; a row that fails is skipped.
    template<typename Rows>
    void writeRows(const QString &insert, const Rows &rows);
    QSqlDatabase writerConnection();
    template<typename T>
    void assign(T &field, const T &value, void (SQLiteList::*changed)());

    mutable QMutex m_propertyMutex;
    int m_count = 0;
    bool m_tableViewVisible = false;
    int m_capLogCount = 0;
    bool m_capLogVisible = false;
    double m_processArea = 0;
    int m_processCount = 0;

    mutable QMutex m_capMutex; // the production record and the pending production rows
    CapLogRecord m_capRecord;
    std::deque<CapRow> m_pendingCapRows;

    std::atomic<bool> m_open{false};
    const int m_pendingRowLimit = 1000;
    LogQueue m_logQueue; // the pending log rows and the messages whose signals are to come
    bool m_delivering = false;
    QMutex m_flushMutex;       // one flush at a time, so batches keep their order
    QString m_databasePath;    // "data.db" as opened, for the other threads' connections
    std::atomic<quint64> m_generation{0}; // changes at every open and close
    std::atomic<bool> m_ready{false};     // the database file is open
    QThread *m_ownerThread = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
    int m_flushTimer = 0; // the periodic flush while the database is open

    mutable QMutex m_userMutex;

public:
    // Answers the login's questions on the operator table (LoginUserTable).
    // Idempotent.
    static void connectSeams();
};
