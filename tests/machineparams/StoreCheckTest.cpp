// What a start finds in an existing parameter store (StoreCheck), and the
// start itself over one: the box, the copy or the file moved aside, the
// operator's quit, and a later read of a cut table.

#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"
#include "machineparams/StoreCheck.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>

#include <gtest/gtest.h>

using ParamTest::warnings;

namespace {

// A store as the program leaves it: seven tables, each row a JSON object.
void writeSoundStore(const QString &path = QStringLiteral("VarnokCut.db"))
{
    // Only %1 is filled in by arg; the %s and %d belong to Python's own formatting. Table i gets
    // one row with id i and the text {"t": i}, so table 1 holds {"t": 1}, and the later tests
    // recognise an untouched table by that number.
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "for i, n in enumerate(%1):\n"
                                     "    c.execute('create table %s (id INTEGER PRIMARY KEY,jsonData TEXT NOT NULL)' % n)\n"
                                     "    c.execute('insert into %s values (?, ?)' % n, (i, '{\"t\": %d}' % i))\n"
                                     "c.commit()\n"
                                     "print('{}')\n")
                          .arg(QStringLiteral("['VarnokHardwareParaData', 'VarnokDeviceParaData', "
                                              "'VarnokUserParaConfigData', 'VarnokloadCapParaData', "
                                              "'VarnokDualPlatformParaData', 'VarnokGlobalParaData', "
                                              "'VarnokFlyCutParaData']")),
                      path);
}

// The statement lands between Python triple quotes, so it may hold single and double quotes as the
// JSON texts here do, but not three double quotes in a row or one at its very end.
void runSql(const QString &statement)
{
    // Without the commit, Python's sqlite3 would drop the change when the connection closes, and
    // the store would stay sound.
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute(\"\"\"%1\"\"\")\n"
                                     "c.commit()\n"
                                     "print('{}')\n")
                          .arg(statement));
}

// A path that cannot be opened gives the same empty array as an empty file. A test that compares
// two results should first know that one of them holds something.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE leaves only this helper, not the test that called it. The bytes are on disk once the
// QFile goes out of scope.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Looks in the current directory and takes folders too. QDir sorts by name unless told otherwise,
// so a moved file comes before its own "-journal", which the journal test relies on.
QStringList keptFiles()
{
    return QDir().entryList({QStringLiteral("VarnokCut.db.damaged-*")}, QDir::AllEntries);
}

} // namespace

TEST(StoreCheck, NamesWhatDoesNotRead)
{
    // Each case expects either a reason for the whole file or a list of damaged tables, never
    // both. The truncated case keeps 8192 bytes, two of SQLite's usual 4096-byte pages: the header
    // is still there, but pages it counts on are gone.
    const struct
    {
        const char *name;
        // Runs on a freshly written sound store, so a case needs to make only its own damage.
        std::function<void()> damage;
        QString fileReason; // a fragment; empty: the file reads
        QList<int> tables;  // the damaged tables of a file that reads
        // False when the table or its row is gone, true when a row is there but its text is no
        // JSON object.
        bool hasRow = false;
        QString tableReason;
    } cases[] = {
        {"sound", [] {}, {}, {}},
        {"a table missing", [] { runSql(QStringLiteral("drop table VarnokGlobalParaData")); }, {}, {5}, false,
         QStringLiteral("表不存在")},
        {"a table without its row", [] { runSql(QStringLiteral("delete from VarnokloadCapParaData")); }, {}, {3},
         false, QStringLiteral("表中没有数据")},
        {"a cut text", [] { runSql(QStringLiteral("update VarnokDeviceParaData set jsonData = '{\"galvoPar'")); },
         {}, {1}, true, QStringLiteral("JSON数据不完整")},
        {"an array", [] { runSql(QStringLiteral("update VarnokFlyCutParaData set jsonData = '[1, 2]'")); }, {}, {6},
         true, QStringLiteral("JSON数据不是对象")},
        {"garbage", [] { writeBytes(QStringLiteral("VarnokCut.db"), QByteArray(6000, '\x5a')); },
         QStringLiteral("file is not a database"), {}},
        {"truncated",
         [] { writeBytes(QStringLiteral("VarnokCut.db"), bytesOf(QStringLiteral("VarnokCut.db")).left(8192)); },
         QStringLiteral("malformed"), {}},
        {"empty", [] { writeBytes(QStringLiteral("VarnokCut.db"), QByteArray()); }, QStringLiteral("文件为空"), {}},
        {"a folder",
         [] {
             // The file has to go first, as mkdir fails while something of that name exists.
             QFile::remove(QStringLiteral("VarnokCut.db"));
             QDir().mkdir(QStringLiteral("VarnokCut.db"));
         },
         QStringLiteral("不是文件"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a file or a folder. Each of the two calls clears one
        // kind and does nothing for the other; a leftover store would make the "create table"
        // statements fail.
        QDir(QStringLiteral("VarnokCut.db")).removeRecursively();
        QFile::remove(QStringLiteral("VarnokCut.db"));
        writeSoundStore();
        c.damage();
        // Taken after the damage, since the check must leave the damaged bytes as they are.
        const QByteArray before = bytesOf(QStringLiteral("VarnokCut.db"));

        const StoreCheck check = StoreCheck::inspect(QStringLiteral("VarnokCut.db"));
        EXPECT_EQ(check.sound(), c.fileReason.isEmpty() && c.tables.isEmpty());
        // The expected text is only a fragment, because part of these reasons is SQLite's own
        // wording.
        if (c.fileReason.isEmpty())
            EXPECT_TRUE(check.fileReason.isEmpty()) << check.fileReason.toStdString();
        else
            EXPECT_TRUE(check.fileReason.contains(c.fileReason)) << check.fileReason.toStdString();
        QList<int> tables;
        // No case damages more than one table, so the list text can be expected to begin with this
        // table's name. The reason is compared by its start, which leaves room for detail after
        // it.
        for (const StoreCheck::Table &table : check.tables) {
            tables << table.index;
            EXPECT_EQ(table.hasRow, c.hasRow);
            EXPECT_TRUE(table.reason.startsWith(c.tableReason)) << table.reason.toStdString();
            EXPECT_TRUE(check.tablesText().startsWith(VarnokFile::tableName(table.index) + QStringLiteral("（")))
                << check.tablesText().toStdString();
        }
        // Also catches a table reported too much or too little: with a file reason, the list must
        // be empty.
        EXPECT_EQ(tables, c.tables);
        EXPECT_EQ(bytesOf(QStringLiteral("VarnokCut.db")), before) << "the check writes nothing";
        // The check works over a connection name of its own, and leaving it registered would clash
        // with the next check.
        EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("VarnokCut-check")));
    }
}

// A cut table: the box names it; keeping copies the file whole and gives only
// that table its first-run defaults.
TEST(StoreCheck, StartKeepsACopyAndMendsOnlyTheDamagedTable)
{
    writeSoundStore();
    // The row stays and its text breaks off inside a string, so the table exists and has data but
    // does not parse.
    runSql(QStringLiteral("update VarnokGlobalParaData set jsonData = '{\"globalParameter\": {\"bootLo'"));
    const QByteArray damaged = bytesOf(QStringLiteral("VarnokCut.db"));
    // Has to stand before startUp, which raises the box. No answer is scripted here, and the start
    // then goes the way of the first button.
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;

    // False means that no new store was made, not that the start failed. An operator's quit
    // returns false as well, so operatorQuit has to tell the two apart.
    EXPECT_FALSE(Preferences::instance()->startUp());
    EXPECT_FALSE(Preferences::instance()->operatorQuit());
    ASSERT_EQ(dialogs.messages().size(), 1);
    const KInteraction::MessageRequest &box = dialogs.messages().at(0);
    EXPECT_TRUE(box.text.contains(QStringLiteral("VarnokGlobalParaData（JSON数据不完整"))) << box.text.toStdString();
    ASSERT_EQ(box.textButtons.size(), 2);
    EXPECT_EQ(box.textButtons.at(0).text, QStringLiteral("保留副本并以默认参数启动"));
    EXPECT_EQ(box.textButtons.at(1).text, QStringLiteral("退出"));
    EXPECT_EQ(log.count(box.text), 1) << "logged";

    ASSERT_EQ(keptFiles().size(), 1);
    // The box names the very file that is kept, so the path shown and the path written must come
    // from one choice of name.
    EXPECT_TRUE(box.text.contains(QFileInfo(keptFiles().first()).absoluteFilePath()));
    EXPECT_EQ(bytesOf(keptFiles().first()), damaged);
    EXPECT_TRUE(ParamTest::storedTable(QStringLiteral("VarnokGlobalParaData")).contains("globalParameter"));
    // The marker {"t": 1} is not a default, so finding it proves that this table was not
    // rewritten.
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData")), QJsonObject({{"t", 1}}));
    EXPECT_TRUE(StoreCheck::inspect(QStringLiteral("VarnokCut.db")).sound());
}

// A file that does not read is moved aside with its journal, and the store
// is made anew as on a first start.
TEST(StoreCheck, StartMovesAFileThatDoesNotReadAsideWithItsJournal)
{
    // A crash in a save left the journal that holds the pages as they were.
    writeSoundStore();
    // With a cache of one page, the 20000-character text spills to disk before any commit, which
    // forces SQLite to write the journal. It is copied in mid-transaction because the script ends
    // without a commit and SQLite then rolls back and removes its own.
    ParamTest::python(QStringLiteral("import shutil, sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('pragma cache_size = 1')\n"
                                     "c.execute('begin')\n"
                                     "c.execute('update VarnokDeviceParaData set jsonData = ?', ('{\"x\": \"%s\"}' % ('y' * 20000),))\n"
                                     "shutil.copy(sys.argv[1] + '-journal', 'saved-journal')\n"
                                     "print('{}')\n"));
    // QFile::rename does not overwrite, so this also shows that the script's own journal is gone.
    ASSERT_TRUE(QFile::rename(QStringLiteral("saved-journal"), QStringLiteral("VarnokCut.db-journal")));
    // Only now, as the script needed a readable database to produce the journal.
    writeBytes(QStringLiteral("VarnokCut.db"), QByteArray(6000, '\x5a'));
    const QByteArray journal = bytesOf(QStringLiteral("VarnokCut.db-journal"));
    // Guards the comparison further down, which would otherwise pass with two empty arrays.
    ASSERT_FALSE(journal.isEmpty());
    VarnokTest::ScriptedDialogs dialogs;

    // True here, unlike in the mended case, because every table is made from the beginning.
    EXPECT_TRUE(Preferences::instance()->startUp()) << "a new store";
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().at(0).text.contains(QStringLiteral("VarnokCut.db无法读取："))) << dialogs.messages().at(0).text.toStdString();
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
    EXPECT_EQ(bytesOf(kept.at(0)), QByteArray(6000, '\x5a'));
    // The suffix stays at the end of the new name, since SQLite finds a journal only by the
    // database's name plus "-journal".
    EXPECT_EQ(kept.at(1), kept.at(0) + QStringLiteral("-journal"));
    EXPECT_EQ(bytesOf(kept.at(1)), journal);
    // A journal left beside the new store could be taken for that of an interrupted save, and
    // SQLite would play its old pages into the new file.
    EXPECT_FALSE(QFile::exists(QStringLiteral("VarnokCut.db-journal")));
    EXPECT_TRUE(StoreCheck::inspect(QStringLiteral("VarnokCut.db")).sound());
}

TEST(StoreCheck, QuitLeavesTheStoreUnopenedAndUntouched)
{
    writeSoundStore();
    runSql(QStringLiteral("delete from VarnokHardwareParaData"));
    const QByteArray damaged = bytesOf(QStringLiteral("VarnokCut.db"));
    VarnokTest::ScriptedDialogs dialogs;
    // Abort stands for the second button, the quit.
    dialogs.answerNextMessage(QMessageBox::Abort);

    EXPECT_FALSE(Preferences::instance()->startUp());
    EXPECT_TRUE(Preferences::instance()->operatorQuit());
    // The quit has to come before the store is opened, and no copy may be left behind either.
    EXPECT_FALSE(VarnokFile::instance()->isOpen());
    EXPECT_TRUE(keptFiles().isEmpty());
    EXPECT_EQ(bytesOf(QStringLiteral("VarnokCut.db")), damaged);
}

// A table cut while the program runs: its next read says so.
TEST(StoreCheck, ALaterReadOfACutTableIsLogged)
{
    ParamTest::createStore();
    // writeJson stores the text without parsing it, so cut JSON goes in with success and only a
    // read can notice it.
    ASSERT_TRUE(VarnokFile::instance()->writeJson(QStringLiteral("{\"globalParameter\": {"), 5));
    // Starts after the set-up, so that only messages from the load are counted.
    VarnokTest::MessageCapture log;
    Preferences::instance()->loadGlobalParameters();
    const QStringList lines = warnings(log).filter(QStringLiteral("VarnokGlobalParaData解析失败："));
    ASSERT_EQ(lines.size(), 1) << warnings(log).join('\n').toStdString();
}
