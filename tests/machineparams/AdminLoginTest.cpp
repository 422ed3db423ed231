// The operator login against the seams it owns: the user table and the
// card's home check answered by small test answers, and what a login tells
// the layer parameters. The login on the real log database and card lies
// with the program's tests.

#include "machineparams/AdminLogin.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/LoginUserTable.h"
#include "machineparams/MotionControlLink.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QHash>
#include <QSignalSpy>
#include <QVector>
#include <gtest/gtest.h>

namespace {

// Exercises AdminLogin by plugging replacement functions into the process-wide seams it calls,
// then comparing emitted signals, granted rights, recorded calls and dialog texts. A login test
// sets the typed password, calls userLogin with a level, and reads the outcome from the login
// object and the in-memory user table. The home-check tests do the same with a motion-control link
// that notes the order of its calls. Plugging returns the functions that were there before, and
// these must be put back because later tests share the same seams.
const QList<bool> allOff = QVector<bool>(8, false).toList();
const QList<bool> allOn = QVector<bool>(8, true).toList();

// A user table in memory: stored forms are "hash:<text>" or plain texts of
// an older table; every row update is noted.
class MemoryUserTable
{
public:
    // The lambdas for reading and updating rows capture this, so the table must stay at one
    // address for as long as it is plugged in.
    MemoryUserTable()
    {
        LoginUserTable::Functions f;
        // An unknown name yields an empty string, which passwordMatches below refuses.
        f.userPassword = [this](const QString &name) { return rows.value(name); };
        f.isPasswordHash = [](const QString &stored) { return stored.startsWith(QLatin1String("hash:")); };
        f.passwordMatches = [](const QString &typed, const QString &stored) {
            // Without the empty check, an unknown user with an empty typed password would match
            // through the plain-text comparison.
            return !stored.isEmpty() && (stored == QLatin1String("hash:") + typed || stored == typed);
        };
        f.updateUser = [this](int id, const QString &name, const QString &password) {
            // The two-argument arg fills name and password in one pass, so a percent sign in the
            // name is not taken for a placeholder. Id 2, technician and t2 give "2 technician t2".
            updates << QStringLiteral("%1 %2 %3").arg(id).arg(name, password);
            rows.insert(name, QLatin1String("hash:") + password);
            return updateAnswers;
        };
        m_previous = LoginUserTable::plug(f);
    }
    // Runs before the members are destroyed, so no plugged lambda is left pointing at a dead
    // table.
    ~MemoryUserTable() { LoginUserTable::plug(m_previous); }

    // Two hashed rows and one plain one: the plain technician row is what makes a login rewrite a
    // password.
    QHash<QString, QString> rows{{"admin", "hash:a1"}, {"technician", "t2"}, {"operator", "hash:o3"}};
    QStringList updates;
    bool updateAnswers = true;

private:
    LoginUserTable::Functions m_previous;
};

} // namespace

TEST(AdminLoginObject, FreshObjectGrantsNothing)
{
    AdminLogin fresh;
    // Names and types are matched as strings, so the spelling fristLogin is part of the interface
    // that is checked.
    ParamTest::expectProperties(fresh, {{"password", "QString"},
                                        {"buttonEnable", "QList<bool>"},
                                        {"user", "QList<bool>"},
                                        {"modifyPwd", "bool"},
                                        {"ackPwd", "QString"},
                                        {"newPwd", "QString"},
                                        {"fristLogin", "bool"}});
    EXPECT_TRUE(fresh.fristLogin());
    EXPECT_FALSE(fresh.modifyPwd());
    EXPECT_EQ(fresh.buttonEnable(), allOff);
    EXPECT_EQ(fresh.user(), QList<bool>({false, false, false}));
    EXPECT_TRUE(fresh.password().isEmpty());
    EXPECT_TRUE(fresh.newPwd().isEmpty());
    EXPECT_TRUE(fresh.ackPwd().isEmpty());
    EXPECT_FALSE(fresh.privileged());
    // The unchecked row rewrite is no slot: QML cannot reach it.
    EXPECT_EQ(fresh.metaObject()->indexOfMethod("modifyPassword(int,QString,QString)"), -1);
    // indexOfMethod expects normalized signatures: parameter types without names or spaces.
    for (const char *name : {"login()", "show()", "isReturnHome()", "userLogin(int)", "checkFinishHome()",
                             "layerCtrlEnable(bool)"})
        EXPECT_GE(fresh.metaObject()->indexOfMethod(name), 0) << name;
}

// One login object serves all cases, and their order matters: the operator comes after the
// administrator, so that row also proves that rights already granted are withdrawn. userLogin
// returns true for the operator as well; the difference lies in the rights and in the login
// signal, which stays silent.
TEST(AdminLoginSeams, LevelsGrantRightsAndTellTheLayerParameters)
{
    MemoryUserTable table;
    AdminLogin login;
    QSignalSpy layers(&login, &AdminLogin::layerCtrlEnable);
    QSignalSpy logins(&login, &AdminLogin::login);
    VarnokTest::ScriptedDialogs dialogs;
    const struct
    {
        int level;
        const char *typed;
        bool granted;
    } cases[] = {{0, "a1", true}, {2, "o3", false}, {1, "t2", true}};
    for (const auto &c : cases) {
        // Cleared per case, so the counts below belong to a single login.
        layers.clear();
        logins.clear();
        login.setPassword(QString::fromLatin1(c.typed));
        ASSERT_TRUE(login.userLogin(c.level)) << c.level;
        // An assertion, because at(0) below needs an entry. The operator's login emits the signal
        // too, carrying false.
        ASSERT_EQ(layers.count(), 1);
        EXPECT_EQ(layers.at(0).at(0).toBool(), c.granted);
        EXPECT_EQ(logins.count(), c.granted ? 1 : 0);
        EXPECT_EQ(CGlobalParameter::instance()->ctrlEnable(), c.granted);
        EXPECT_EQ(login.buttonEnable(), c.granted ? allOn : allOff);
        EXPECT_EQ(login.privileged(), c.granted);
    }
    // Only the technician's plain row was rewritten, with the typed text.
    EXPECT_EQ(table.updates, QStringList{"2 technician t2"});
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// With modifyPwd set, userLogin checks the old password and stores the new one instead of logging
// in. The flag falls back to false after a successful change, so the second attempt has to set it
// again.
TEST(AdminLoginSeams, PasswordChangeGoesToTheTable)
{
    MemoryUserTable table;
    AdminLogin login;
    VarnokTest::ScriptedDialogs dialogs;
    login.setPassword(QStringLiteral("a1"));
    login.setModifyPwd(true);
    login.setNewPwd(QStringLiteral("new"));
    login.setAckPwd(QStringLiteral("new"));
    EXPECT_TRUE(login.userLogin(0));
    // The row id is one above the level: level 0 updates row 1.
    EXPECT_EQ(table.updates, QStringList{"1 admin new"});
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("用户密码修改成功，请重新登录！"));
    EXPECT_FALSE(login.modifyPwd());

    // A table that refuses the row keeps the old password.
    table.updateAnswers = false;
    // The first change stored "hash:new", so this old password is right and the failure comes from
    // the refused update alone.
    login.setPassword(QStringLiteral("new"));
    login.setModifyPwd(true);
    login.setNewPwd(QStringLiteral("newer"));
    login.setAckPwd(QStringLiteral("newer"));
    EXPECT_TRUE(login.userLogin(0));
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("旧密码输入错误，不能修改用户密码！"));

    // modifyPassword asks the table only for a logged-in administrator.
    table.updates.clear();
    // A fresh object has no login behind it. The empty update list proves that the refusal came
    // before the table was asked.
    EXPECT_FALSE(AdminLogin().modifyPassword(3, QStringLiteral("operator"), QStringLiteral("x")));
    EXPECT_TRUE(table.updates.isEmpty());
}

// Depends on earlier tests having unplugged their table. A failed login emits no layerCtrlEnable
// at all, unlike an operator's login, which emits false.
TEST(AdminLoginSeams, WithoutTheTableNobodyLogsIn)
{
    AdminLogin login;
    QSignalSpy layers(&login, &AdminLogin::layerCtrlEnable);
    VarnokTest::ScriptedDialogs dialogs;
    for (int level = 0; level < 3; ++level) {
        login.setPassword(QStringLiteral("anything"));
        EXPECT_FALSE(login.userLogin(level)) << level;
    }
    EXPECT_EQ(dialogs.messages().size(), 3);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("密码输入错误！"));
    EXPECT_EQ(layers.count(), 0);
    EXPECT_EQ(login.user(), QList<bool>({false, false, false}));
    EXPECT_FALSE(AdminLogin().modifyPassword(1, QStringLiteral("admin"), QStringLiteral("x")));
}

// The home check against a card that answers "ver" or not and whose axes are
// homed or not; the operator's answer decides on the homing.
TEST(AdminLoginSeams, HomeCheck)
{
    // Each row lists the calls in order, which shows where the check stops: without an answer to
    // "ver" the axes are not queried, and without a Yes no homing starts.
    const struct
    {
        bool answers;
        bool homed;
        QMessageBox::StandardButton reply;
        QStringList texts;
        QStringList calls;
        bool homing;
    } cases[] = {
        {false, false, QMessageBox::Yes, {"板卡连接已断开！"}, {"ver"}, false},
        {true, true, QMessageBox::Yes, {}, {"ver", "homed"}, false},
        {true, false, QMessageBox::No, {"有轴没有回零，是否回零？"}, {"ver", "homed"}, false},
        {true, false, QMessageBox::Yes, {"有轴没有回零，是否回零？"}, {"ver", "homed", "home"}, true},
    };
    for (const auto &c : cases) {
        QStringList calls;
        MotionControlLink::Functions f;
        // These lambdas hold references to locals of the loop body, so the link must be unplugged
        // at the end of each round. The checks inside the loop are EXPECTs for that reason too: an
        // ASSERT would return early and skip the unplugging.
        f.sendCommand = [&](const QString &line) {
            calls << line;
            return c.answers;
        };
        f.activeAxesHomed = [&] {
            calls << QStringLiteral("homed");
            return c.homed;
        };
        f.returnHome = [&] { calls << QStringLiteral("home"); };
        const MotionControlLink::Functions previous = MotionControlLink::plug(f);
        VarnokTest::ScriptedDialogs dialogs;
        VarnokTest::MessageCapture log;
        // Queued before the check runs, since the dialog is answered while checkFinishHome is
        // executing.
        dialogs.answerNextMessage(c.reply);
        AdminLogin login;
        QSignalSpy homing(&login, &AdminLogin::isReturnHome);
        login.checkFinishHome();
        QStringList texts;
        for (const KInteraction::MessageRequest &m : dialogs.messages())
            texts << m.text;
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(homing.count(), c.homing ? 1 : 0);
        // The log text ends in an ASCII exclamation mark, the dialog text in a full-width one, so
        // the two strings are not interchangeable.
        EXPECT_EQ(log.count(QStringLiteral("板卡连接已断开!")), c.answers ? 0 : 1);
        MotionControlLink::plug(previous);
    }
}

// With no link plugged in, the result matches a card that fails to answer "ver": one warning and
// no homing.
TEST(AdminLoginSeams, HomeCheckWithoutTheMotionControlWarnsOfTheCard)
{
    VarnokTest::ScriptedDialogs dialogs;
    AdminLogin login;
    QSignalSpy homing(&login, &AdminLogin::isReturnHome);
    login.checkFinishHome();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("板卡连接已断开！"));
    EXPECT_EQ(homing.count(), 0);
}
