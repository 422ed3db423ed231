// The log database on a real "data.db": the operator table (default users
// from the defaults file, stored only as salted hashes, bound values, a
// database that cannot be opened), the 30-day purge at open, production rows
// and the QML properties.

#include "app/LogClock.h"
#include "app/SQLiteList.h"

#include "LogTableSupport.h"
#include "UserTableSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QMetaProperty>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Gives each test the shipped defaults file and a list that is not open yet, so a test can change
// the file or the dialogs before it calls openDatabase. Some tests have closed the list themselves
// when TearDown runs, so closing twice has to be harmless.
class UserTableTest : public ::testing::Test
{
protected:
    void SetUp() override { UserTable::shipDefaults(); }
    void TearDown() override { list.closeDatabase(); }
    // The default users and the defaults file are looked at during openDatabase, so a change a
    // test makes to either shows only after this close and open.
    void reopen()
    {
        list.closeDatabase();
        list.openDatabase();
    }
    SQLiteList list;
};

// The plain-text initial password of user 1, 2 or 3, read from the defaults file under the key
// that SQLiteList itself uses, so the tests hold no password of their own.
QString initial(int id)
{
    return UserTable::shipped(SQLiteList::initialPasswordKey(id));
}

} // namespace

// Rows come in id order: 1 admin, 2 technician, 3 operator. userPassword hands out the stored hash
// and never the plain text, so a login has to go through passwordMatches.
TEST_F(UserTableTest, DefaultUsersAreStoredHashed)
{
    list.openDatabase();
    const QJsonArray rows = UserTable::rows();
    ASSERT_EQ(rows.size(), 3);
    const char *names[3] = {"admin", "technician", "operator"};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject row = rows.at(i).toObject();
        EXPECT_EQ(row.value(QStringLiteral("id")).toInt(), i + 1);
        EXPECT_EQ(row.value(QStringLiteral("username")).toString(), QLatin1String(names[i]));
        const QString stored = row.value(QStringLiteral("password")).toString();
        EXPECT_TRUE(SQLiteList::isPasswordHash(stored)) << stored.toStdString();
        ASSERT_FALSE(initial(i + 1).isEmpty()) << "the defaults file ships the initial passwords";
        EXPECT_EQ(list.userPassword(QLatin1String(names[i])), stored);
        EXPECT_TRUE(SQLiteList::passwordMatches(initial(i + 1), stored));
    }
    // Users the table has no row for, also texts meant to change the statement.
    for (const char *name : {"", "nobody", "admin' or '1'='1", "admin\"--"})
        EXPECT_TRUE(list.userPassword(QString::fromUtf8(name)).isEmpty()) << name;
}

TEST_F(UserTableTest, SamePasswordsDifferOnDisk)
{
    list.openDatabase();
    // Two users get one password on purpose: with a salt for each hash the stored texts differ,
    // yet both still match the same typed word.
    ASSERT_TRUE(list.updateUser(2, QStringLiteral("technician"), QStringLiteral("s3cret")));
    ASSERT_TRUE(list.updateUser(3, QStringLiteral("operator"), QStringLiteral("s3cret")));
    const QString a = UserTable::storedPassword(2);
    const QString b = UserTable::storedPassword(3);
    EXPECT_NE(a, b) << "each hash has its own salt";
    // Searches the raw bytes of the file instead of a query's result, so plain text left anywhere
    // in it would be found, not just in the password column.
    EXPECT_FALSE(UserTable::python(QStringLiteral("print(open(__import__('sys').argv[1], 'rb').read())"))
                     .contains("s3cret"));
    EXPECT_TRUE(SQLiteList::passwordMatches(QStringLiteral("s3cret"), a));
    EXPECT_TRUE(SQLiteList::passwordMatches(QStringLiteral("s3cret"), b));
    // A missing id is still a statement that ran.
    EXPECT_TRUE(list.updateUser(9, QStringLiteral("ghost"), QStringLiteral("x")));
    // The update of id 9 matched no row and must not insert one. Its true result means that the
    // statement ran, not that a user was changed.
    EXPECT_EQ(UserTable::rows().size(), 3);
}

// The rule at open: the last row read decides. If it has a password nothing is added; if it has
// none, or there is no row, the three default users are inserted.
TEST_F(UserTableTest, DefaultRowsOnlyWhenTheLastRowHasNoPassword)
{
    list.openDatabase();
    reopen();
    EXPECT_EQ(UserTable::rows().size(), 3) << "a table with passwords gets none";

    UserTable::execute(QStringLiteral("delete from user"));
    reopen();
    ASSERT_EQ(UserTable::rows().size(), 3) << "an empty table gets the three";
    EXPECT_TRUE(SQLiteList::isPasswordHash(UserTable::storedPassword(1)));

    // The guest row is the last one and has an empty password, so the defaults are added although
    // ids 1 to 3 are already there: 3 + 1 + 3 = 7 rows. Ids are therefore not unique in this
    // table.
    UserTable::execute(QStringLiteral("insert into user values (4, 'guest', '')"));
    reopen();
    EXPECT_EQ(UserTable::rows().size(), 7) << "the last row read has an empty password";
}

// Without initial passwords no user is created, not even one with an empty password; the log names
// the missing key instead. The empty table then gets its users at a later open, once the file is
// back.
TEST_F(UserTableTest, MissingInitialPasswordsCreateNoUsers)
{
    QFile::remove(qEnvironmentVariable("VARNOK_APP_DIR") + QStringLiteral("/defaults.ini"));
    // Has to exist before openDatabase, since the message is logged during the open.
    VarnokTest::MessageCapture logged;
    list.openDatabase();
    EXPECT_TRUE(UserTable::rows().isEmpty());
    EXPECT_TRUE(logged.contains(QStringLiteral("passwords/admin")));

    UserTable::shipDefaults();
    reopen();
    EXPECT_EQ(UserTable::rows().size(), 3);
}

// Every kind of unreadable data.db takes the same path: it is renamed with its content untouched,
// a new database with the default users is made, and one warning box names both paths.
TEST_F(UserTableTest, DatabaseThatDoesNotReadIsMovedAsideAndMadeAnew)
{
    // A sound database with a row of its own, to cut.
    list.openDatabase();
    // This row is in none of the defaults, so its absence after the open proves that the database
    // is new and not a repaired copy.
    UserTable::execute(QStringLiteral("insert into user values (7, 'night shift', 'x')"));
    list.closeDatabase();
    QFile sound(QStringLiteral("data.db"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray bytes = sound.readAll();
    sound.close();

    // SQLite takes a file of zero bytes for a new database, so the empty case holds only if
    // openDatabase treats such a file as damaged itself. QByteArray("") is empty but not null,
    // which keeps this case apart from the folder, marked by a null array.
    const struct
    {
        const char *name;
        QByteArray damaged; // null: a folder
    } cases[] = {
        {"truncated", bytes.left(bytes.size() / 2)},
        {"garbage", QByteArray(4096, '\xA5')},
        {"empty", QByteArray("")},
        {"folder", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SQLiteList log;
        // The pattern also matches the data.db.damaged-* copy of the case before, which would
        // otherwise break the count of one kept copy. An entry may be a folder or a file, so both
        // ways of removal are tried and the one that does not fit does nothing.
        for (const QString &old : QDir().entryList({QStringLiteral("data.db*")}, QDir::AllEntries)) {
            QDir(old).removeRecursively();
            QFile::remove(old);
        }
        if (c.damaged.isNull()) {
            ASSERT_TRUE(QDir().mkdir(QStringLiteral("data.db")));
        } else {
            QFile file(QStringLiteral("data.db"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.damaged);
        }
        VarnokTest::ScriptedDialogs dialogs;
        log.openDatabase();

        const QStringList kept = QDir().entryList({QStringLiteral("data.db.damaged-*")}, QDir::AllEntries);
        ASSERT_EQ(kept.size(), 1);
        if (c.damaged.isNull()) {
            EXPECT_TRUE(QFileInfo(kept.first()).isDir());
        } else {
            QFile copy(kept.first());
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), c.damaged);
        }
        ASSERT_EQ(dialogs.messages().size(), 1);
        const KInteraction::MessageRequest &box = dialogs.messages().at(0);
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("日志数据库") + QFileInfo(QStringLiteral("data.db")).absoluteFilePath()
                                        + QStringLiteral("无法读取")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QFileInfo(kept.first()).absoluteFilePath())) << box.text.toStdString();
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        ASSERT_EQ(box.textButtons.size(), 1);
        // The operators of the defaults file log in again, and the box is a row of the new log.
        EXPECT_TRUE(SQLiteList::passwordMatches(initial(1), log.userPassword(QStringLiteral("admin"))));
        EXPECT_TRUE(log.userPassword(QStringLiteral("night shift")).isEmpty());
        // Log rows wait in a queue, and LogTable reads the table itself, so the queue has to be
        // written out before the rows are counted.
        log.flushLogRecords();
        int logged = 0;
        for (const QStringList &row : LogTable::rows(QStringLiteral("VarnokLog")))
            logged += row.value(3) == box.text;
        EXPECT_EQ(logged, 1);
        log.closeDatabase();
    }
}

// data.db is a relative path, so a working folder that is gone makes the open fail. Without a
// database, reads give an empty text and updates return false.
TEST_F(UserTableTest, DatabaseThatCannotOpen)
{
    VarnokTest::ScriptedDialogs dialogs;
    {
        const LogTable::GoneWorkingFolder gone;
        ASSERT_TRUE(gone.entered());
        list.openDatabase();
    }
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("Varnok日志数据库打开失败！"));
    EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());
    EXPECT_TRUE(list.userPassword(QStringLiteral("admin")).isEmpty());
    EXPECT_FALSE(list.updateUser(1, QStringLiteral("admin"), QStringLiteral("x")));
    list.openDatabase(); // once per run: no second box
    EXPECT_EQ(dialogs.messages().size(), 1);
}

// A null QString equals "" in Qt, so a plain comparison would let an empty password match a user
// without a row, for whom userPassword returns an empty text. The third case forbids that.
TEST(UserPasswords, TypedAgainstStored)
{
    const struct
    {
        const char *typed;
        QString stored;
        bool match;
    } cases[] = {
        {"abc", QStringLiteral("abc"), true}, // an older row's plain text
        {"abd", QStringLiteral("abc"), false},
        {"", QString(), false},               // no row
        {"abc", QStringLiteral("pbkdf2-sha256$1$AAAA$AAAA"), false},        // damaged hash
        {"abc", QStringLiteral("pbkdf2-sha256$999999999$AAAA$AAAA"), false}, // count out of range
    };
    for (const auto &c : cases)
        EXPECT_EQ(SQLiteList::passwordMatches(QString::fromUtf8(c.typed), c.stored), c.match) << c.typed;
}

namespace {

// A fixed time, so that ages and use times come out the same on every run.
const QDateTime clockNow(QDate(2026, 3, 15), QTime(12, 0, 0));

// Runs the list on the fixed clock. The clock is shared by the whole process, so TearDown has to
// give it back or later tests would see March 2026.
class LogDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserTable::shipDefaults();
        LogClock::setNow(clockNow);
    }
    void TearDown() override
    {
        list.closeDatabase();
        LogClock::useSystemClock();
    }
    // A log row of that age, written before the program starts.
    static QString logRow(qint64 secondsOld, const QString &message)
    {
        // The values are put straight into the statement, so a message must not contain a single
        // quote. The message is column 3, the one logMessages reads.
        return QStringLiteral("insert into VarnokLog values ('%1', '一般信息', 'default', '%2')")
            .arg(clockNow.addSecs(-secondsOld).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), message);
    }
    SQLiteList list;
};

constexpr qint64 day = 24 * 3600;

const QString createLog = QStringLiteral(
    "create table VarnokLog ( dateTime varchar(25), level varchar(50), category varchar(12), message varchar(100) )");
// Also the expected text of the program's own statement in OpenCreatesTheThreeTables, so spaces
// and column order count here.
const QString createCap = QStringLiteral(
    "create table CapLog ( HappenTime varchar(100), FileName varchar(100), UseTime varchar(100), "
    "ProcessCount varchar(100), Size varchar(100), Area varchar(100), Power varchar(100), Freq varchar(100), "
    "Speed varchar(100), CutCount varchar(100) )");

QStringList logMessages()
{
    QStringList out;
    for (const QStringList &row : LogTable::rows(QStringLiteral("VarnokLog")))
        out << row.value(3);
    return out;
}

} // namespace

TEST_F(LogDatabase, OpenDeletesOnlyLogRowsOlderThanThirtyDays)
{
    // From 2026-03-15 12:00 the limit is 2026-02-13 12:00. The row of 11:59 that day goes and the
    // one of 29 days 1 hour stays. The 40-day production row stays too, as the purge touches only
    // VarnokLog.
    ASSERT_TRUE(LogTable::execute({createLog, createCap, logRow(31 * day, "31 days"),
                                   logRow(30 * day + 60, "30 days 1 minute"), logRow(29 * day + 3600, "29 days 1 hour"),
                                   logRow(60, "today"),
                                   QStringLiteral("insert into CapLog (HappenTime, FileName) values ('%1', 'a.vkc')")
                                       .arg(clockNow.addDays(-40).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))}));
    // Set before the spies are made, so that they count only the changes openDatabase makes: rows
    // were deleted, so the count and the view are reset, each with one signal.
    list.setCount(7);
    list.setTableViewVisible(true);
    QSignalSpy count(&list, &SQLiteList::countChanged);
    QSignalSpy visible(&list, &SQLiteList::tableViewVisibleChanged);
    list.openDatabase();
    EXPECT_EQ(logMessages(), (QStringList{"29 days 1 hour", "today"}));
    EXPECT_EQ(LogTable::rows(QStringLiteral("CapLog")).size(), 1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.tableViewVisible());
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(visible.count(), 1);
}

// The limit is inclusive: a row of exactly 30 days stays. As nothing is deleted, the count of 7 is
// left alone.
TEST_F(LogDatabase, OpenKeepsRowsOfTheLastThirtyDays)
{
    ASSERT_TRUE(LogTable::execute({createLog, logRow(29 * day, "29 days"), logRow(30 * day, "exactly 30 days")}));
    list.setCount(7);
    list.openDatabase();
    EXPECT_EQ(logMessages(), (QStringList{"29 days", "exactly 30 days"}));
    EXPECT_EQ(list.count(), 7);
}

TEST_F(LogDatabase, OpenCreatesTheThreeTables)
{
    list.openDatabase();
    const QVector<QStringList> tables =
        LogTable::rows(QStringLiteral("sqlite_master where type = 'table' order by rowid"));
    ASSERT_EQ(tables.size(), 3);
    EXPECT_EQ(tables[0].value(1), "VarnokLog");
    EXPECT_EQ(tables[1].value(1), "user");
    EXPECT_EQ(tables[2].value(1), "CapLog");
    // Column 4 of sqlite_master is the statement. The first 12 characters, the length of "create
    // table", are skipped on both sides because SQLite stores them in capitals.
    EXPECT_EQ(tables[2].value(4).mid(12), createCap.mid(12)) << "SQLite writes the statement's first words its own way";
}

TEST_F(LogDatabase, ProductionRowWithItsUseTime)
{
    list.openDatabase();
    const struct
    {
        qint64 secondsBack;
        const char *useTime;
    } cases[] = {{3723, "01:02:03"}, {0, "00:00:00"}, {day - 1, "23:59:59"}, {day, ""}, {-3723, "01:02:03"}};
    // 3723 seconds are 1 h 2 min 3 s, so the start is 10:57:57. A start in the future gives the
    // same length without a sign. A full day no longer fits hh:mm:ss and leaves the use time
    // empty, but the row is still stored.
    for (const auto &c : cases) {
        list.updateCapLogRecord([&](CapLogRecord &r) {
            r.startStamp = clockNow.addSecs(-c.secondsBack);
            r.fileName = QStringLiteral("O'Brien \"盖板\".dxf");
            r.processCount = "12";
            r.size = "300*200";
            r.area = "0.720";
            r.power = "80";
            r.freq = "20";
            r.speed = "1500";
            r.cutCount = "1*2";
        });
        list.recordOneCapLog();
        EXPECT_EQ(list.capLogRecord().useTime, QString::fromUtf8(c.useTime)) << c.secondsBack;
    }
    list.flushCapLogRecords();
    const QVector<QStringList> rows = LogTable::rows(QStringLiteral("CapLog"));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], (QStringList{"2026-03-15 10:57:57", "O'Brien \"盖板\".dxf", "01:02:03", "12", "300*200", "0.720",
                                    "80", "20", "1500", "1*2"}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i].value(2), QString::fromUtf8(cases[i].useTime));
}

TEST_F(LogDatabase, AFailingProductionRowIsSkipped)
{
    QString checked = createCap;
    // The check makes SQLite refuse one row of the three. The table is made before the open, which
    // keeps an existing table as it is.
    checked.replace(QStringLiteral("FileName varchar(100)"), QStringLiteral("FileName varchar(100) check (FileName <> 'bad')"));
    ASSERT_TRUE(LogTable::execute({checked}));
    list.openDatabase();
    for (const char *name : {"first", "bad", "last"}) {
        list.updateCapLogRecord([&](CapLogRecord &r) { r.fileName = QLatin1String(name); });
        list.recordOneCapLog();
    }
    list.flushCapLogRecords();
    const QVector<QStringList> rows = LogTable::rows(QStringLiteral("CapLog"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(1), "first");
    EXPECT_EQ(rows[1].value(1), "last");
    // The refused row leaves the queue as well, so it is not tried again at the next flush.
    EXPECT_EQ(list.pendingCapLogRows(), 0);
}

// Goes through the meta-object, as QML does. Writing the present value gives no signal, and
// writing a new value twice gives one. Each value in the table has to differ from the property's
// initial one, or the count would stay 0.
TEST(LogDatabaseProperties, EmitOnlyOnAChange)
{
    SQLiteList list;
    const struct
    {
        const char *name;
        QVariant value;
    } cases[] = {{"count", 3},        {"tableViewVisible", true}, {"capLogCount", 9},
                 {"capLogVisible", true}, {"processArea", 12.5},  {"processCount", 40}};
    for (const auto &c : cases) {
        const QMetaProperty property = list.metaObject()->property(list.metaObject()->indexOfProperty(c.name));
        ASSERT_TRUE(property.isValid() && property.isWritable() && property.hasNotifySignal()) << c.name;
        EXPECT_EQ(property.notifySignal().name(), QByteArray(c.name) + "Changed");
        QSignalSpy spy(&list, property.notifySignal());
        const QVariant initial = property.read(&list);
        EXPECT_TRUE(property.write(&list, initial));
        EXPECT_EQ(spy.count(), 0) << c.name;
        EXPECT_TRUE(property.write(&list, c.value));
        EXPECT_TRUE(property.write(&list, c.value));
        EXPECT_EQ(spy.count(), 1) << c.name;
        EXPECT_EQ(property.read(&list), c.value);
    }
}
