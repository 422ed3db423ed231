// The message handler of the log database on a real "data.db": routing by
// type, the noise texts, batching in one transaction, threads, receivers that
// log from inside the handler's signals, and a fatal message.

#include "app/CFileLog.h"
#include "app/LogClock.h"
#include "app/SQLiteList.h"
#include "editor/KDrawingView.h"

#include "LogTableSupport.h"
#include "UserTableSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <cstdio>
#include <thread>
#include <vector>

// Logs through the ordinary Qt macros and checks where each message ends up: as a row in
// "data.db", as a signal of KDrawingView, or on standard output. Rows are queued in a SQLiteList
// and signals are held back, so a test logs, calls deliver() before it counts signals, and flushes
// through logRows() before it reads rows. Tests about the queue itself skip that flush and read
// the table directly. Further tests log from several threads, from inside signal receivers and
// without a usable database. The last ones start this program again as a child process, because a
// fatal message or a kill ends the process that logs.
static void initTranslations()
{
    Q_INIT_RESOURCE(varnok_translations);
}

namespace {

// Fixture with an open log database. Between SetUp and TearDown the ordinary qInfo() and
// qWarning() calls of a test end up in list.
class LogHandler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserTable::shipDefaults();
        list.openDatabase();
    }
    void TearDown() override
    {
        // One test closes the database itself, so this may be the second close and has to work on
        // a closed database too.
        list.closeDatabase();
        // Two tests set a fixed time and do not set it back themselves; without this line it would
        // carry over into the tests after them.
        LogClock::useSystemClock();
    }
    // Flushes first, because a message is only queued when it is logged. A test that wants to see
    // what is written without a flush has to call LogTable::rows() itself.
    QVector<QStringList> logRows()
    {
        list.flushLogRecords();
        return LogTable::rows(QStringLiteral("VarnokLog"));
    }
    // Value 3 of a row is the message text; before it come the time, the level and the category.
    QStringList messages()
    {
        QStringList out;
        for (const QStringList &row : logRows())
            out << row.value(3);
        return out;
    }

    // The canvas signals of the messages so far (the event loop sends them
    // a moment later by itself).
    void deliver() { list.deliverNotices(); }

    SQLiteList list;
    // One object shared by the tests, so each test creates its own spies and counts from zero.
    KDrawingView *view = KDrawingView::instance();
};

// Logs through the real Qt macros, so that the installed handler gets the message as from any
// other code. noquote() keeps the stream from adding quotes and escapes, which lets the tests
// compare the text exactly.
void logAs(QtMsgType type, const QString &text)
{
    switch (type) {
    case QtDebugMsg:
        qDebug().noquote() << text;
        break;
    case QtInfoMsg:
        qInfo().noquote() << text;
        break;
    case QtWarningMsg:
        qWarning().noquote() << text;
        break;
    // Any type not named above is logged as critical. A fatal one cannot be sent from here, since
    // qFatal() would end the test program.
    default:
        qCritical().noquote() << text;
        break;
    }
}

} // namespace

TEST_F(LogHandler, RoutesEachTypeToItsPlaces)
{
    // One case per type: the level text of the expected row, then how often each of the three
    // signals is expected. A warning, for example, gives one row, one notifyWarning and one
    // notifyQmlWarning, but no notifyMessage.
    const struct
    {
        QtMsgType type;
        const char *level; // nullptr: no row
        int messages, warnings, qmlWarnings;
    } cases[] = {
        {QtDebugMsg, nullptr, 0, 0, 0},
        {QtInfoMsg, "一般信息", 1, 0, 0},
        {QtWarningMsg, "警告", 0, 1, 1},
        {QtCriticalMsg, "关键信息", 0, 0, 1},
    };
    // The fixed time makes the first column predictable: 2026-03-15 08:30:05.
    LogClock::setNow(QDateTime(QDate(2026, 3, 15), QTime(8, 30, 5)));
    for (const auto &c : cases) {
        // The type number keeps the texts apart. The quote and the drop statement would break an
        // insert that pasted the text into its SQL; as a bound value they come back unchanged.
        const QString text = QStringLiteral("消息 %1 '); drop table VarnokLog;--").arg(int(c.type));
        QSignalSpy message(view, &KDrawingView::notifyMessage);
        QSignalSpy warning(view, &KDrawingView::notifyWarning);
        QSignalSpy qmlWarning(view, &KDrawingView::notifyQmlWarning);
        // Rows of the earlier cases stay in the table, so each case is measured against the count
        // before it.
        const int before = logRows().size();
        QByteArray out;
        {
            // The capture covers just the logging and the delivery. It ends before the first
            // expectation, so the output of a failed check cannot get into the text being
            // compared.
            VarnokTest::StdoutCapture stdoutCapture;
            logAs(c.type, text);
            deliver();
            out = stdoutCapture.text();
        }
        const QVector<QStringList> rows = logRows();
        SCOPED_TRACE(c.type);
        EXPECT_EQ(message.count(), c.messages);
        EXPECT_EQ(warning.count(), c.warnings);
        EXPECT_EQ(qmlWarning.count(), c.qmlWarnings);
        // A debug message goes to standard output with a line break and leaves the table as it
        // was.
        if (!c.level) {
            EXPECT_EQ(out, text.toUtf8() + '\n');
            EXPECT_EQ(rows.size(), before);
            continue;
        }
        EXPECT_TRUE(out.isEmpty());
        // Has to stop the test on failure, because rows.last() below needs a row.
        ASSERT_EQ(rows.size(), before + 1);
        EXPECT_EQ(rows.last(), (QStringList{"2026-03-15 08:30:05", QString::fromUtf8(c.level), "default", text}));
        if (c.messages)
            EXPECT_EQ(message.at(0).at(0).toString(), text);
        if (c.warnings)
            EXPECT_EQ(warning.at(0), (QVariantList{text, 1}));
        if (c.qmlWarnings)
            EXPECT_EQ(qmlWarning.at(0).at(0).toString(), text);
    }

    QSignalSpy later(view, &KDrawingView::notifyMessage);
    // No deliver() here: the signal has to come from the running event loop alone, within the time
    // limit of the wait.
    qInfo("through the event loop");
    EXPECT_TRUE(QTest::qWaitFor([&] { return later.count() == 1; }, int(kHangBoundMs)));
}

TEST_F(LogHandler, NoiseTextsLeaveNoTrace)
{
    // Fragments that make the handler drop a message wherever they stand in its text.
    const char *noise[] = {"'strColor' of null", "qrc", "Retrying", "QObject::killTimer:", "QFSFileEngine",
                           "QObject::startTimer:"};
    QSignalSpy message(view, &KDrawingView::notifyMessage);
    QSignalSpy warning(view, &KDrawingView::notifyWarning);
    QSignalSpy qmlWarning(view, &KDrawingView::notifyQmlWarning);
    for (const char *text : noise)
        EXPECT_TRUE(SQLiteList::isIgnoredMessage(QStringLiteral("before %1 after").arg(QLatin1String(text))));
    // The comparison is case sensitive: "QRC" and "retrying" do not match "qrc" and "Retrying".
    EXPECT_FALSE(SQLiteList::isIgnoredMessage(QStringLiteral("QRC strcolor retrying")));
    QByteArray out;
    {
        VarnokTest::StdoutCapture stdoutCapture;
        // Six fragments in four types make 24 messages. Even the debug ones must not be printed,
        // so the noise check has to come before the routing by type.
        for (const char *text : noise)
            for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
                logAs(type, QStringLiteral("file:///a/%1/b.qml: failed").arg(QLatin1String(text)));
        deliver();
        out = stdoutCapture.text();
    }
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_EQ(message.count() + warning.count() + qmlWarning.count(), 0);
}

TEST_F(LogHandler, PlatformAndDiagnosticLinesAreRowsButNoOperatorMessage)
{
    const QLoggingCategory xcb("qt.qpa.xcb");
    const QLoggingCategory vision("vision");
    QSignalSpy message(view, &KDrawingView::notifyMessage);
    QSignalSpy warning(view, &KDrawingView::notifyWarning);
    QSignalSpy qmlWarning(view, &KDrawingView::notifyQmlWarning);
    // A warning of the default category would raise two signals. Under this platform category it
    // is stored and raises none.
    qCWarning(xcb).noquote() << "QXcbConnection: XCB error: 3 (BadWindow)";
    qCCritical(xcb).noquote() << "could not connect";
    // The block splitter's, the flying data's, the coil tasks' and pull
    // axis's, the vision settings' and the text on a path's own lines.
    const QStringList diagnostics = {"Rows 1", "Cols 1", "entsBlocksList 1", "Ready data",
                                     "FileName:/jobs/fly.dxfAllCount:2  MarginCoun:2  Size:30*40",
                                     QStringLiteral("File name：/jobs/fly.dxf   one area：0.0123"), "Len:Z:82.000",
                                     "Len:ZPos:82.000,acw:80.100", "load VarnokVision.json error",
                                     QStringLiteral("第一个字符的位置: 0"), QStringLiteral("当前文字 A :偏移坐标 1 , 2"),
                                     QStringLiteral("竖直路径")};
    for (const QString &line : diagnostics)
        qInfo().noquote() << line;
    // Signals are sent only now, so the zero below covers the two platform lines and all the
    // diagnostic lines together.
    deliver();
    EXPECT_EQ(message.count() + warning.count() + qmlWarning.count(), 0);
    // The operator's own messages still arrive, also of a category of ours.
    qCWarning(vision).noquote() << "camera lost";
    // Begins with the same four letters as the diagnostic "Rows 1" but is a message for the
    // operator, so a filter on "Rows" alone would swallow too much.
    qInfo().noquote() << "Rowset ready";
    deliver();
    EXPECT_EQ(warning.count(), 1);
    EXPECT_EQ(message.count(), 1);
    const QStringList stored = messages();
    // 2 platform lines, 12 diagnostics and 2 operator messages make 16 rows in the order of
    // logging. The filter affects the signals, not the table.
    EXPECT_EQ(stored, QStringList({"QXcbConnection: XCB error: 3 (BadWindow)", "could not connect"}) + diagnostics
                          + QStringList({"camera lost", "Rowset ready"}));
}

TEST_F(LogHandler, CategoryAndEnglishLevel)
{
    const QLoggingCategory vision("vision");
    // Logged before the translator is installed, so its level is stored in Chinese.
    qCInfo(vision).noquote() << "camera 1 open";
    initTranslations();
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/varnok_en_us.qm")));
    QCoreApplication::installTranslator(&english);
    qWarning("lamp");
    qInfo("info");
    qCritical("critical");
    // The translator is gone again before logRows() flushes. The English levels expected below
    // therefore show that the level text is fixed when a message is logged, not when its row is
    // written.
    QCoreApplication::removeTranslator(&english);
    const QVector<QStringList> rows = logRows();
    ASSERT_EQ(rows.size(), 4);
    // mid(1) leaves out the time, which is not fixed in this test.
    EXPECT_EQ(rows[0].mid(1), (QStringList{"一般信息", "vision", "camera 1 open"}));
    EXPECT_EQ(rows[1].mid(1), (QStringList{"Warning", "default", "lamp"}));
    EXPECT_EQ(rows[2].value(1), "Information");
    EXPECT_EQ(rows[3].value(1), "CriticalMsg");
}

TEST_F(LogHandler, RowsWaitForTheThousandAndFirstInOneTransaction)
{
    // Exactly 1000 messages still fit in the queue. The next one starts the write.
    for (int i = 0; i < 1000; ++i)
        qInfo("m%d", i);
    EXPECT_EQ(list.pendingLogRows(), 1000);
    // Read directly, because logRows() would flush and hide that nothing has been written yet.
    EXPECT_TRUE(LogTable::rows(QStringLiteral("VarnokLog")).isEmpty());
    const quint32 counter = LogTable::changeCounter();
    // The 1001st message writes the whole queue, itself included, before qInfo() returns. Rows
    // committed one by one would raise the counter by 1001 instead of 1.
    qInfo("m1000");
    EXPECT_EQ(LogTable::changeCounter(), counter + 1) << "one commit";
    EXPECT_EQ(list.pendingLogRows(), 0);
    const QVector<QStringList> rows = LogTable::rows(QStringLiteral("VarnokLog"));
    ASSERT_EQ(rows.size(), 1001);
    // Also checks the order: m0 to m1000 without a gap or a repeat.
    for (int i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].value(3), QStringLiteral("m%1").arg(i));
}

TEST_F(LogHandler, CloseWritesBothListsAndLaterMessagesLeaveNoTrace)
{
    // The production list has the same limit as the log: 1000 records wait, and the 1001st writes
    // them all.
    for (int i = 0; i < 1000; ++i)
        list.recordOneCapLog();
    EXPECT_TRUE(LogTable::rows(QStringLiteral("CapLog")).isEmpty());
    list.recordOneCapLog();
    EXPECT_EQ(LogTable::rows(QStringLiteral("CapLog")).size(), 1001);

    // Leaves one entry in each queue, far from the limit, so only the close can write them: 1 log
    // row, and 1001 + 1 = 1002 production rows.
    qInfo("before close");
    list.recordOneCapLog();
    list.closeDatabase();
    EXPECT_FALSE(list.isOpen());
    EXPECT_EQ(LogTable::rows(QStringLiteral("VarnokLog")).size(), 1);
    EXPECT_EQ(LogTable::rows(QStringLiteral("CapLog")).size(), 1002);

    deliver(); // "before close" was taken before the close
    QSignalSpy message(view, &KDrawingView::notifyMessage);
    QByteArray out;
    {
        // After the close a message is neither queued nor signalled, and a debug message is no
        // longer printed either.
        VarnokTest::StdoutCapture stdoutCapture;
        qInfo("after close");
        qDebug("after close");
        deliver();
        out = stdoutCapture.text();
    }
    EXPECT_EQ(list.pendingLogRows(), 0);
    EXPECT_EQ(message.count(), 0);
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(LogHandler, ThreadsKeepTheirOrderOnTheirOwnConnections)
{
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([this, t] {
            // Each worker flushes after its messages 499, 999, 1499 and 1999, while the others go
            // on logging and reach the row limit on their own.
            for (int i = 0; i < perThread; ++i) {
                qInfo("t%d %d", t, i);
                if (i % 500 == 499)
                    list.flushLogRecords(); // beside the handler's own flushes
            }
        });
    for (std::thread &w : workers)
        w.join();
    const QVector<QStringList> rows = logRows();
    // 8 times 2000 is 16000 rows. A lost, doubled or additional row changes the number.
    ASSERT_EQ(rows.size(), threads * perThread);
    // The number expected next from each thread. Rows of different threads may mix freely, but
    // within one thread they must run 0, 1, 2 and so on.
    int next[threads] = {};
    for (const QStringList &row : rows) {
        // A Qt warning (a connection used from another thread) would be a row of its own.
        ASSERT_EQ(row.value(1), "一般信息") << row.value(3).toStdString();
        // "t3 17" loses its first letter and splits into "3" and "17": thread 3, message 17.
        const QStringList parts = row.value(3).mid(1).split(QLatin1Char(' '));
        ASSERT_EQ(parts.size(), 2) << row.value(3).toStdString();
        const int t = parts[0].toInt();
        ASSERT_EQ(parts[1].toInt(), next[t]) << "thread " << t;
        ++next[t];
    }
}

TEST_F(LogHandler, ReceiverWritingTheDailyFileAcrossABlockedMidnight)
{
    CFileLog fileLog;
    // A tenth of a second before midnight, so the file opened by init() belongs to May 4.
    LogClock::setNow(QDateTime(QDate(2026, 5, 4), QTime(23, 59, 59, 900)));
    fileLog.init();
    // A folder that bears the name of the next day's file. A folder cannot be opened for writing,
    // so the change of day is bound to fail.
    ASSERT_TRUE(QDir().mkpath(fileLog.messageFolder() + "20260505.txt"));
    // Direct, so the slot runs inside the emission of the signal, and what it logs enters the
    // handler again while notices are still being delivered.
    QObject::connect(view, &KDrawingView::notifyMessage, &fileLog, &CFileLog::onWriteMessageLog,
                     Qt::DirectConnection);
    qInfo("还在今天");
    deliver();
    LogClock::setNow(QDateTime(QDate(2026, 5, 5), QTime(0, 0, 0, 100)));
    {
        LogTable::Watchdog watchdog("a receiver of notifyMessage whose file cannot open");
        // The first message of the new day makes the receiver open the blocked file. Its failure
        // is logged from within the delivery, which would hang if a lock were still held there.
        qInfo("过了午夜");
        deliver();
    }
    // The failure appears once, after the message that caused it.
    EXPECT_EQ(messages(), (QStringList{"还在今天", "过了午夜", "m_messageLogFile->open fail"}));
    // The failed open is remembered for the day, so this write returns false.
    EXPECT_FALSE(fileLog.writeMessageLog(QStringLiteral("same day, no retry")));
}

TEST_F(LogHandler, ReceiverThatLogsAWarningOfItsOwn)
{
    QSignalSpy warning(view, &KDrawingView::notifyWarning);
    // Answers each warning with another warning. If that one were signalled as well, the receiver
    // would call itself without end: "seen: lamp", "seen: seen: lamp" and so on.
    QObject::connect(
        view, &KDrawingView::notifyWarning, view, [](const QString &text) { qWarning("seen: %s", qPrintable(text)); },
        Qt::DirectConnection);
    {
        LogTable::Watchdog watchdog("a receiver of notifyWarning that logs");
        qWarning("lamp");
        deliver();
    }
    // The receiver's own warning is stored as a row but raises no signal.
    EXPECT_EQ(warning.count(), 1);
    EXPECT_EQ(messages(), (QStringList{"lamp", "seen: lamp"}));
}

TEST_F(LogHandler, TheThousandAndFirstMessageFromInsideAReceiver)
{
    // 999 rows wait. "outer" becomes the 1000th and still fits, so the 1001st can only come from
    // the receiver.
    for (int i = 0; i < 999; ++i)
        qInfo("m%d", i);
    bool inner = false;
    QObject::connect(
        view, &KDrawingView::notifyMessage, view,
        [&inner](const QString &) {
            // exchange() returns the old value and sets the flag, so only the first signal logs
            // "inner", and exactly one row is added.
            if (!std::exchange(inner, true))
                qInfo("inner");
        },
        Qt::DirectConnection);
    {
        LogTable::Watchdog watchdog("a flush started by a message of a receiver");
        qInfo("outer");
        deliver();
    }
    // The flush ran inside the receiver and took both last messages along, "outer" at index 999
    // and "inner" at index 1000.
    EXPECT_EQ(list.pendingLogRows(), 0);
    const QVector<QStringList> rows = LogTable::rows(QStringLiteral("VarnokLog"));
    ASSERT_EQ(rows.size(), 1001);
    EXPECT_EQ(rows[999].value(3), "outer");
    EXPECT_EQ(rows[1000].value(3), "inner");
}

TEST(LogDatabaseBroken, MessagesAreDroppedAtFlush)
{
    // "data.db" is opened relative to the working folder, so no database can be opened from a
    // folder that is gone.
    const LogTable::GoneWorkingFolder gone;
    ASSERT_TRUE(gone.entered());
    // Has to exist before openDatabase(), which reports the failure in a message box and would
    // otherwise wait for someone to press the button.
    VarnokTest::ScriptedDialogs dialogs;
    SQLiteList list;
    list.openDatabase();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("Varnok日志数据库打开失败！"));
    ASSERT_EQ(dialogs.messages().at(0).textButtons.size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).textButtons.at(0).text, QStringLiteral("确定"));
    EXPECT_TRUE(dialogs.messages().at(0).modal);
    {
        LogTable::Watchdog watchdog("logging without a database");
        // One message more than the queue holds, so a flush is tried without a database, here and
        // then again from a second thread.
        for (int i = 0; i < 1001; ++i)
            qInfo("lost %d", i);
        std::thread worker([] {
            for (int i = 0; i < 1001; ++i)
                qWarning("lost too %d", i);
        });
        worker.join();
    }
    // The rows are dropped, not kept for another try; otherwise the queue would grow for as long
    // as the program runs.
    EXPECT_EQ(list.pendingLogRows(), 0);
    list.closeDatabase();
}

// This test program again, running only the child test, in folder.
static bool startChild(QProcess &child, const char *variable, const QString &folder, const char *test)
{
    if (!QDir().mkpath(folder))
        return false;
    // The child gets the whole environment of this process plus the one variable that tells it to
    // do its part and in which folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(variable), folder);
    child.setProcessEnvironment(env);
    // start() does not wait, so returning true means only that the folder exists. Whether the
    // child really ran shows in the caller's wait.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(test)});
    return true;
}

// The child half of the fatal test: runs only when started by it.
TEST(LogFatal, Child)
{
    // Not set in an ordinary run of all tests, where this test must not reach qFatal().
    const QString folder = qEnvironmentVariable("VARNOK_FATAL_CHILD");
    if (folder.isEmpty())
        GTEST_SKIP() << "started by LogFatal.RowsAreWrittenBeforeTheProcessEnds";
    // qFatal() aborts the process, which could leave a core file behind on each run.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    ASSERT_TRUE(QDir::setCurrent(folder));
    UserTable::shipDefaults();
    // The shared instance is not closed here, and no destructor runs after an abort. The handler
    // itself has to write the queue before the process ends.
    SQLiteList::instance()->openDatabase();
    for (int i = 1; i <= 5; ++i)
        qInfo("step %d", i);
    qFatal("boom");
}

TEST(LogFatal, RowsAreWrittenBeforeTheProcessEnds)
{
    const QString folder = VarnokTest::workDir() + QStringLiteral("/fatal");
    QProcess child;
    ASSERT_TRUE(startChild(child, "VARNOK_FATAL_CHILD", folder, "LogFatal.Child"));
    ASSERT_TRUE(child.waitForFinished(60000));
    // An abort counts as a crash. A child that skipped its test or failed a check would have
    // exited normally.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
    const QVector<QStringList> rows = LogTable::rows(QStringLiteral("VarnokLog"), folder + QStringLiteral("/data.db"));
    // Five steps and the fatal message itself, which has to be the last row.
    ASSERT_EQ(rows.size(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i].mid(1), (QStringList{"一般信息", "default", QStringLiteral("step %1").arg(i + 1)}));
    EXPECT_EQ(rows[5].mid(1), (QStringList{"致命错误", "default", "boom"}));
}

// The child half of the kill test: logs, says so, then idles until killed.
TEST(LogKill, Child)
{
    const QString folder = qEnvironmentVariable("VARNOK_KILL_CHILD");
    if (folder.isEmpty())
        GTEST_SKIP() << "started by LogKill.RowsOfTwoSecondsBeforeSurviveAKill";
    ASSERT_TRUE(QDir::setCurrent(folder));
    UserTable::shipDefaults();
    SQLiteList *list = SQLiteList::instance();
    list->openDatabase();
    // 37 rows and one warning make 38, so the limit of 1000 plays no part.
    for (int i = 1; i <= 37; ++i)
        qInfo("row %d", i);
    qWarning("a warning");
    for (int i = 1; i <= 3; ++i) {
        list->updateCapLogRecord([i](CapLogRecord &r) {
            r.startStamp = LogClock::now();
            r.fileName = QStringLiteral("job%1.vkc").arg(i);
        });
        list->recordOneCapLog();
    }
    // Tells the parent that logging is done. Output to a pipe is buffered, so without the flush
    // the line would not arrive in time.
    std::fputs("logged\n", stdout);
    std::fflush(stdout);
    QEventLoop idle;
    // Ends the child after two minutes should the parent never kill it.
    QTimer::singleShot(120000, &idle, &QEventLoop::quit);
    idle.exec();
}

TEST(LogKill, RowsOfTwoSecondsBeforeSurviveAKill)
{
    const QString folder = VarnokTest::workDir() + QStringLiteral("/killed");
    QProcess child;
    ASSERT_TRUE(startChild(child, "VARNOK_KILL_CHILD", folder, "LogKill.Child"));
    QByteArray out;
    QElapsedTimer bound;
    bound.start();
    // Stops at the marker, after a minute, or when the child has ended. The output is collected
    // because the marker may arrive in pieces.
    while (!out.contains("logged\n") && bound.elapsed() < 60000 && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(1000);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("logged\n")) << child.readAllStandardError().toStdString();
    // Far below the row limit, so only the time writes them; the promise is two seconds.
    QTest::qWait(2000 + 500); // half a second for a loaded machine
    // A killed process cannot clean up, so the rows found below were already in the file.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    // Shows that the child was still running when it was killed, so no orderly exit can have
    // written the rows.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const QVector<QStringList> rows = LogTable::rows(QStringLiteral("VarnokLog"), folder + QStringLiteral("/data.db"));
    ASSERT_EQ(rows.size(), 38);
    for (int i = 0; i < 37; ++i)
        EXPECT_EQ(rows[i].value(3), QStringLiteral("row %1").arg(i + 1));
    EXPECT_EQ(rows[37].value(3), QStringLiteral("a warning"));
    const QVector<QStringList> production = LogTable::rows(QStringLiteral("CapLog"), folder + QStringLiteral("/data.db"));
    ASSERT_EQ(production.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(production[i].value(1), QStringLiteral("job%1.vkc").arg(i + 1));
}
