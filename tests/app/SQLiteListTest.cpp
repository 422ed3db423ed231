// The operator table of the log database on a real "data.db": default users
// from the defaults file, stored only as salted hashes, bound values, and a
// database that cannot be opened.

#include "app/SQLiteList.h"

#include "UserTableSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class UserTableTest : public ::testing::Test
{
protected:
    void SetUp() override { UserTable::shipDefaults(); }
    void TearDown() override { list.closeDatabase(); }
    void reopen()
    {
        list.closeDatabase();
        list.openDatabase();
    }
    SQLiteList list;
};

QString initial(int id)
{
    return UserTable::shipped(SQLiteList::initialPasswordKey(id));
}

} // namespace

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
    ASSERT_TRUE(list.updateUser(2, QStringLiteral("technician"), QStringLiteral("s3cret")));
    ASSERT_TRUE(list.updateUser(3, QStringLiteral("operator"), QStringLiteral("s3cret")));
    const QString a = UserTable::storedPassword(2);
    const QString b = UserTable::storedPassword(3);
    EXPECT_NE(a, b) << "each hash has its own salt";
    EXPECT_FALSE(UserTable::python(QStringLiteral("print(open(__import__('sys').argv[1], 'rb').read())"))
                     .contains("s3cret"));
    EXPECT_TRUE(SQLiteList::passwordMatches(QStringLiteral("s3cret"), a));
    EXPECT_TRUE(SQLiteList::passwordMatches(QStringLiteral("s3cret"), b));
    // A missing id is still a statement that ran.
    EXPECT_TRUE(list.updateUser(9, QStringLiteral("ghost"), QStringLiteral("x")));
    EXPECT_EQ(UserTable::rows().size(), 3);
}

TEST_F(UserTableTest, DefaultRowsOnlyWhenTheLastRowHasNoPassword)
{
    list.openDatabase();
    reopen();
    EXPECT_EQ(UserTable::rows().size(), 3) << "a table with passwords gets none";

    UserTable::execute(QStringLiteral("delete from user"));
    reopen();
    ASSERT_EQ(UserTable::rows().size(), 3) << "an empty table gets the three";
    EXPECT_TRUE(SQLiteList::isPasswordHash(UserTable::storedPassword(1)));

    UserTable::execute(QStringLiteral("insert into user values (4, 'guest', '')"));
    reopen();
    EXPECT_EQ(UserTable::rows().size(), 7) << "the last row read has an empty password";
}

TEST_F(UserTableTest, MissingInitialPasswordsCreateNoUsers)
{
    QFile::remove(qEnvironmentVariable("VARNOK_APP_DIR") + QStringLiteral("/defaults.ini"));
    VarnokTest::MessageCapture logged;
    list.openDatabase();
    EXPECT_TRUE(UserTable::rows().isEmpty());
    EXPECT_TRUE(logged.contains(QStringLiteral("passwords/admin")));

    UserTable::shipDefaults();
    reopen();
    EXPECT_EQ(UserTable::rows().size(), 3);
}

TEST_F(UserTableTest, DatabaseThatCannotOpen)
{
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("data.db"))); // a folder where the file belongs
    VarnokTest::ScriptedDialogs dialogs;
    list.openDatabase();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("Varnok日志数据库打开失败！"));
    EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());
    EXPECT_TRUE(list.userPassword(QStringLiteral("admin")).isEmpty());
    EXPECT_FALSE(list.updateUser(1, QStringLiteral("admin"), QStringLiteral("x")));
    list.openDatabase(); // once per run: no second box
    EXPECT_EQ(dialogs.messages().size(), 1);
}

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
