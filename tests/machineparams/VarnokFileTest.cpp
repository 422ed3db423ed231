/*
 * Runs the parameter store against a real SQLite file in the current directory, from creating its
 * tables to using it from several threads. A store has to be opened first, then each table is
 * created with its first text, and only then do reads and writes of that table succeed. Results
 * are checked through the store itself and, apart from it, by Python's sqlite3, so an error shared
 * by writing and reading would still show. Failing calls are expected to return false and to leave
 * the caller's text alone.
 */
#include "machineparams/VarnokFile.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include <gtest/gtest.h>

namespace {

// The position is the table index used by every call, so the order matters: index 5 is
// VarnokGlobalParaData.
const QStringList kNames = {"VarnokHardwareParaData", "VarnokDeviceParaData", "VarnokUserParaConfigData",
                            "VarnokloadCapParaData",  "VarnokDualPlatformParaData", "VarnokGlobalParaData",
                            "VarnokFlyCutParaData"};

} // namespace

TEST(VarnokFile, CreatesSevenOneRowTables)
{
    VarnokFile store;
    store.openDatabase();
    ASSERT_TRUE(store.isOpen());
    // Opening twice must not add a connection, so the list of names is compared before and after.
    const QStringList connections = QSqlDatabase::connectionNames();
    store.openDatabase(); // a second call registers nothing new
    EXPECT_EQ(QSqlDatabase::connectionNames(), connections);

    VarnokTest::MessageCapture log;
    // The null text is turned down before it can leave a row behind: creating table 3 in the loop
    // below still succeeds.
    EXPECT_FALSE(store.createTable(QString(), 3));
    EXPECT_EQ(log.count(QStringLiteral("数据为Null,操作拦截")), 1);

    for (int i = 0; i < VarnokFile::TableCount; ++i)
        EXPECT_TRUE(store.createTable(QStringLiteral("{\"t\": %1}").arg(i), i));
    // A second insert of the row fails and keeps the first text.
    EXPECT_FALSE(store.createTable(QStringLiteral("{\"t\": 99}"), 2));

    // Reads the file from another process, so it sees only what was really committed.
    const QJsonObject tables = ParamTest::python(QStringLiteral(
        "import sqlite3, sys, json\n"
        "c = sqlite3.connect(sys.argv[1])\n"
        "out = {}\n"
        "for name, sql in c.execute(\"select name, sql from sqlite_master where type='table'\"):\n"
        "    out[name] = {'sql': sql, 'rows': c.execute('select id, jsonData from ' + name).fetchall()}\n"
        "print(json.dumps(out))\n")).object();
    // Exactly seven, so a table made by a refused call or by opening would show.
    ASSERT_EQ(tables.size(), 7);
    for (int i = 0; i < 7; ++i) {
        const QJsonObject t = tables.value(kNames.at(i)).toObject();
        EXPECT_EQ(VarnokFile::tableName(i), kNames.at(i));
        EXPECT_TRUE(t.value("sql").toString().endsWith("(id INTEGER PRIMARY KEY,jsonData TEXT NOT NULL)"))
            << t.value("sql").toString().toStdString();
        const QJsonArray rows = t.value("rows").toArray();
        ASSERT_EQ(rows.size(), 1) << i;
        // The row's id equals the table index; that is why a second insert collides with the
        // primary key.
        EXPECT_EQ(rows.at(0).toArray().at(0).toInt(), i);
        EXPECT_EQ(rows.at(0).toArray().at(1).toString(), QStringLiteral("{\"t\": %1}").arg(i));
    }
}

TEST(VarnokFile, TextsRoundTripAsBoundValues)
{
    VarnokFile store;
    store.openDatabase();
    ASSERT_TRUE(store.createTable(QStringLiteral("{}"), 0));
    // Single quotes, escaped double quotes, Chinese characters, line breaks and a piece of SQL:
    // spliced into a statement, this text would break it. The white space has to come back
    // unchanged too.
    const QString text = QStringLiteral("{\n    \"titel\": \"It's \\\"机器\\\"'); DROP TABLE x; --\"\n}\n");
    EXPECT_TRUE(store.writeJson(text, 0));
    // Starts with another text, so that the comparison cannot pass without a real read.
    QString back = QStringLiteral("unchanged");
    EXPECT_TRUE(store.readJson(back, 0));
    EXPECT_EQ(back, text);
    EXPECT_EQ(ParamTest::storedTable(kNames.at(0)).value("titel").toString(),
              QStringLiteral("It's \"机器\"'); DROP TABLE x; --"));

    // A table without a row reads nothing and refuses a write.
    QString none = QStringLiteral("kept");
    EXPECT_FALSE(store.readJson(none, 4)); // no such table
    EXPECT_EQ(none, QStringLiteral("kept"));
    EXPECT_FALSE(store.writeJson(QStringLiteral("{}"), 4));
    // Valid indexes run from 0 to 6; 7 and -1 are the first values outside on either side.
    EXPECT_FALSE(store.writeJson(QStringLiteral("{}"), 7));
    EXPECT_FALSE(store.writeJson(QStringLiteral("{}"), -1));
}

TEST(VarnokFile, OperationsFailBeforeOpening)
{
    VarnokFile store;
    QString text = QStringLiteral("kept");
    EXPECT_FALSE(store.readJson(text, 0));
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_FALSE(store.writeJson(QStringLiteral("{}"), 0));
    EXPECT_FALSE(store.createTable(QStringLiteral("{}"), 0));
    // SQLite creates a missing file when it opens it, so its absence shows that none of the calls
    // opened the store by itself.
    EXPECT_FALSE(QFile::exists(QStringLiteral("VarnokCut.db")));
}

TEST(VarnokFile, UnopenableFileShowsTheBoxAndEverySaveFails)
{
    // A folder of that name makes the open fail whatever rights the user running the test has.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("VarnokCut.db")));
    VarnokTest::ScriptedDialogs dialogs;
    VarnokFile store;
    store.openDatabase();
    EXPECT_FALSE(store.isOpen());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).title, QStringLiteral("VarnokCut"));
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("VarnokCut.db打开失败!"));
    EXPECT_EQ(dialogs.messages().at(0).icon, QMessageBox::Warning);

    VarnokTest::MessageCapture log;
    EXPECT_FALSE(store.createTable(QStringLiteral("{}"), 5));
    EXPECT_FALSE(store.writeJson(QStringLiteral("{}"), 5));
    // The box appears only at opening, so the later failures have to show in the log.
    EXPECT_GE(log.count(QStringLiteral("VarnokCut.db")), 2);
    store.openDatabase();
    EXPECT_EQ(dialogs.messages().size(), 1); // the store is opened once
}

TEST(VarnokFile, WorkerThreadsGetTheirOwnConnections)
{
    // Two thousand commits: in memory where the machine has it, the test is
    // about connections and threads, not about the disk's flush time.
    std::unique_ptr<QTemporaryDir> memoryDir;
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        // Declared before the store and therefore destroyed after it, so the folder is not removed
        // under an open database.
        memoryDir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/varnok-store-XXXXXX"));
        ASSERT_TRUE(memoryDir->isValid());
        // The store's path is relative, so the directory must change before openDatabase.
        ASSERT_TRUE(QDir::setCurrent(memoryDir->path()));
    }
    VarnokFile store;
    store.openDatabase();
    // The threads use different tables of one file: they compete for the file's locks, yet the
    // reader's value never changes and can be checked exactly.
    ASSERT_TRUE(store.createTable(QStringLiteral("{\"device\": 0}"), 1));
    ASSERT_TRUE(store.createTable(QStringLiteral("{\"global\": 0}"), 5));

    VarnokTest::MessageCapture log;
    const int rounds = 1000;
    // Plain variables are enough: each is touched by one thread, and the test reads them only
    // after wait has returned.
    int writeFailures = 0;
    int readFailures = 0;
    QString lastRead;
    QThread *writer = QThread::create([&] {
        for (int i = 1; i <= rounds; ++i)
            writeFailures += store.writeJson(QStringLiteral("{\"global\": %1}").arg(i), 5) ? 0 : 1;
    });
    QThread *reader = QThread::create([&] {
        for (int i = 0; i < rounds; ++i) {
            // A new string each round, so a failed read cannot pass with the text of the round
            // before.
            QString text;
            readFailures += store.readJson(text, 1) && !text.isEmpty() ? 0 : 1;
            lastRead = text;
        }
    });
    writer->start();
    reader->start();
    // Both threads must have ended before the deletes, as destroying a running QThread ends the
    // program.
    ASSERT_TRUE(writer->wait(60000));
    ASSERT_TRUE(reader->wait(60000));
    delete writer;
    delete reader;

    EXPECT_EQ(writeFailures, 0);
    EXPECT_EQ(readFailures, 0);
    EXPECT_EQ(lastRead, QStringLiteral("{\"device\": 0}"));
    QString text;
    EXPECT_TRUE(store.readJson(text, 5));
    // Writes from one thread keep their order, so the last round, {"global": 1000}, is what
    // remains.
    EXPECT_EQ(text, QStringLiteral("{\"global\": %1}").arg(rounds));
    EXPECT_EQ(ParamTest::storedTable(kNames.at(5)).value("global").toInt(), rounds);
    // Any message fails the test, even if all calls returned true; Qt, for one, only warns when a
    // connection is used from a foreign thread.
    for (const VarnokTest::LoggedMessage &m : log.messages())
        ADD_FAILURE() << "logged: " << m.text.toStdString();
    // The threads' connections went with them.
    EXPECT_EQ(QSqlDatabase::connectionNames(), QStringList{QLatin1String(QSqlDatabase::defaultConnection)});
}
