// The operator login on a real "data.db" in the test's working folder: rights
// by level, passwords kept as salted hashes, password changes, the home check
// against the card simulator, the login dialog and the console's rights.

#include "app/SQLiteList.h"
#include "common/KWait.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/VarnokFile.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/MccBinding.h"
#include "tools/cardsim/CardSimRunner.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"
#include "tests/app/UserTableSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QVector>
#include <gtest/gtest.h>
#include <memory>

namespace {

// User ids count from 1 while login levels count from 0, so level n logs in with initial(n + 1).
QString initial(int id)
{
    return UserTable::shipped(SQLiteList::initialPasswordKey(id));
}

class Login : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserTable::shipDefaults();
        SQLiteList::instance()->openDatabase();
    }
    // Types the password and logs in at a level.
    bool loginAs(int level, const QString &typed)
    {
        // userLogin takes only the level; the password reaches it through this property. A
        // successful login empties the property, a refused one leaves the typed text in place.
        login.setPassword(typed);
        return login.userLogin(level);
    }
    QStringList messageTexts(const VarnokTest::ScriptedDialogs &dialogs) const
    {
        // Holds the text of each box since the dialogs object was built, in order. Tests with
        // several steps therefore look at last() for the newest one.
        QStringList out;
        for (const KInteraction::MessageRequest &m : dialogs.messages())
            out << m.text;
        return out;
    }

    // The program's object: its login reaches the layer parameters through the
    // seam the program connects.
    AdminLogin &login = *AdminLogin::instance();
    LayerParameter *layers = LayerParameter::instance();
    CGlobalParameter *global = CGlobalParameter::instance();
};

// One entry for each button right; the length matches the eight buttonEnableChanged signals that
// RightsFollowTheLevel counts for one login.
const QList<bool> allOff = QVector<bool>(8, false).toList();
const QList<bool> allOn = QVector<bool>(8, true).toList();

} // namespace

// Levels 0 and 1 grant the rights and level 2 withdraws them. The user list has its single true at
// the index of the level, and the layer and global parameters follow the same grant.
TEST_F(Login, RightsFollowTheLevel)
{
    QSignalSpy buttons(&login, &AdminLogin::buttonEnableChanged);
    QSignalSpy users(&login, &AdminLogin::userChanged);
    QSignalSpy logins(&login, &AdminLogin::login);
    VarnokTest::ScriptedDialogs dialogs;
    // Both switches start on so that the first case, a level 2 login, really has to turn them off.
    layers->setCtrlEnable(true);
    global->setCtrlEnable(true);

    // The order matters, as each case starts from the state the previous one left: off, on, still
    // on, then off again after rights had been granted.
    const struct
    {
        int level;
        QList<bool> user;
        bool granted;
    } cases[] = {
        {2, {false, false, true}, false},
        {1, {false, true, false}, true},
        {0, {true, false, false}, true},
        {2, {false, false, true}, false},
    };
    for (const auto &c : cases) {
        buttons.clear();
        users.clear();
        logins.clear();
        // A new password without setModifyPwd(true) must not turn the login into a password
        // change, yet the login still has to clear it.
        login.setNewPwd(QStringLiteral("ignored"));
        ASSERT_TRUE(loginAs(c.level, initial(c.level + 1))) << c.level;
        EXPECT_EQ(login.user(), c.user);
        EXPECT_EQ(login.buttonEnable(), c.granted ? allOn : allOff);
        // Signals are counted for entries that keep their value too: going from level 1 to level 0
        // changes no button and still gives 8.
        EXPECT_EQ(buttons.count(), 8) << "a signal after each entry";
        EXPECT_EQ(users.count(), 3);
        // The login signal belongs to the granting levels; a level 2 login succeeds without it.
        EXPECT_EQ(logins.count(), c.granted ? 1 : 0);
        EXPECT_EQ(layers->ctrlEnable(), c.granted);
        EXPECT_EQ(global->ctrlEnable(), c.granted);
        EXPECT_EQ(login.privileged(), c.granted);
        EXPECT_TRUE(login.password().isEmpty());
        EXPECT_TRUE(login.newPwd().isEmpty());
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Starts from a level 1 login, so a refusal that cleared or replaced the current user would show
// in the last check.
TEST_F(Login, WrongPasswordOrLevelChangesNothing)
{
    ASSERT_TRUE(loginAs(1, initial(2)));
    VarnokTest::ScriptedDialogs dialogs;
    QSignalSpy users(&login, &AdminLogin::userChanged);
    // A near miss, a password valid for a different level, an empty one, and the levels just
    // outside 0 to 2. The last two cases use real passwords, so the level alone must cause the
    // refusal.
    const struct
    {
        int level;
        QString typed;
    } cases[] = {
        {2, initial(3) + QLatin1Char('x')},
        {0, initial(2)},  // another user's password
        {2, QString()},
        {3, initial(3)},  // no such level
        {-1, initial(1)},
    };
    for (const auto &c : cases) {
        login.setNewPwd(QStringLiteral("new one"));
        login.setAckPwd(QStringLiteral("new two"));
        EXPECT_FALSE(loginAs(c.level, c.typed)) << c.level;
        EXPECT_EQ(login.password(), c.typed);
        EXPECT_EQ(login.newPwd(), QStringLiteral("new one"));
        EXPECT_EQ(login.ackPwd(), QStringLiteral("new two"));
    }
    // Five refusals give five identical boxes: the text does not tell whether the level or the
    // password was wrong.
    EXPECT_EQ(messageTexts(dialogs), QVector<QString>(5, QStringLiteral("密码输入错误！")).toList());
    EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());
    EXPECT_EQ(users.count(), 0);
    EXPECT_EQ(login.user(), QList<bool>({false, true, false}));
}

TEST_F(Login, TableHoldsNoTypedPassword)
{
    // Two users given the same password: different stored texts, neither the password.
    AdminLogin *admin = &login;
    // modifyPassword refuses callers other than level 0, so the administrator has to be logged in
    // before the two rows are rewritten.
    ASSERT_TRUE(loginAs(0, initial(1)));
    ASSERT_TRUE(admin->modifyPassword(2, QStringLiteral("technician"), QStringLiteral("Same-Pass-7")));
    ASSERT_TRUE(admin->modifyPassword(3, QStringLiteral("operator"), QStringLiteral("Same-Pass-7")));
    const QJsonArray rows = UserTable::rows();
    ASSERT_EQ(rows.size(), 3);
    // Equal passwords with different stored texts show that each row is hashed with its own salt.
    EXPECT_NE(UserTable::storedPassword(2), UserTable::storedPassword(3));
    for (const QJsonValue &row : rows)
        EXPECT_TRUE(SQLiteList::isPasswordHash(row.toObject().value(QStringLiteral("password")).toString()));
    // Searches raw file bytes rather than rows, which would also find text outside the current
    // rows. Python prints bytes with ASCII letters and digits unescaped, so the password would be
    // readable in the output.
    EXPECT_FALSE(UserTable::python(QStringLiteral("print(open(__import__('sys').argv[1], 'rb').read())"))
                     .contains("Same-Pass-7"));
    // Ids 2 and 3 are levels 1 and 2; both must still accept the shared password despite their
    // different hashes.
    EXPECT_TRUE(loginAs(1, QStringLiteral("Same-Pass-7")));
    EXPECT_TRUE(loginAs(2, QStringLiteral("Same-Pass-7")));
}

TEST_F(Login, PlainRowOfAnOlderDatabaseIsRewrittenHashed)
{
    // Writes the text straight into the table, past the hashing that modifyPassword applies.
    UserTable::execute(QStringLiteral("update user set password = ? where id = 2"), QStringLiteral("('older-9',)"));
    ASSERT_EQ(UserTable::storedPassword(2), QStringLiteral("older-9"));
    // A failed login must leave the plain row as it is; only a matching password may trigger the
    // rewrite.
    EXPECT_FALSE(loginAs(1, QStringLiteral("older-8")));
    EXPECT_EQ(UserTable::storedPassword(2), QStringLiteral("older-9"));

    EXPECT_TRUE(loginAs(1, QStringLiteral("older-9")));
    const QString stored = UserTable::storedPassword(2);
    EXPECT_TRUE(SQLiteList::isPasswordHash(stored)) << stored.toStdString();
    // Clears the rights set by the first login, so the second one must earn them against the new
    // hash.
    login.setUser({false, false, false});
    EXPECT_TRUE(loginAs(1, QStringLiteral("older-9")));
    EXPECT_EQ(login.user(), QList<bool>({false, true, false}));
}

// The steps build on one another: the password set in the first is the old password of the second,
// and all share one record of boxes.
TEST_F(Login, PasswordChange)
{
    VarnokTest::ScriptedDialogs dialogs;
    QSignalSpy logins(&login, &AdminLogin::login);
    // The flag is set on each call because a successful change resets it. The old password goes in
    // as the ordinary login password.
    auto change = [&](int level, const QString &old, const QString &next, const QString &ack) {
        login.setModifyPwd(true);
        login.setNewPwd(next);
        login.setAckPwd(ack);
        return loginAs(level, old);
    };

    // Equal new texts: the row is rewritten, nobody is logged in.
    EXPECT_TRUE(change(1, initial(2), QStringLiteral("tech-new"), QStringLiteral("tech-new")));
    // The successful result above means the change was carried out, not that a user is logged in;
    // the box asks for a new login.
    EXPECT_EQ(messageTexts(dialogs), QStringList{QStringLiteral("用户密码修改成功，请重新登录！")});
    EXPECT_TRUE(login.password().isEmpty());
    EXPECT_TRUE(login.newPwd().isEmpty());
    EXPECT_TRUE(login.ackPwd().isEmpty());
    EXPECT_FALSE(login.modifyPwd());
    EXPECT_EQ(login.user(), QList<bool>({false, false, false}));
    EXPECT_EQ(login.buttonEnable(), allOff);
    EXPECT_EQ(logins.count(), 0);
    // The replaced password is refused at once, which adds a further box, so the later checks read
    // last().
    EXPECT_FALSE(loginAs(1, initial(2)));
    EXPECT_TRUE(loginAs(1, QStringLiteral("tech-new")));

    // Different new texts: refused, nothing changes, the typed texts stay.
    const QString stored = UserTable::storedPassword(2);
    // The old password is correct here, so the mismatch of the two new texts is the only ground
    // for refusal.
    EXPECT_FALSE(change(1, QStringLiteral("tech-new"), QStringLiteral("a-1"), QStringLiteral("a-2")));
    EXPECT_EQ(messageTexts(dialogs).last(), QStringLiteral("两次输入的新密码不一致！"));
    EXPECT_EQ(UserTable::storedPassword(2), stored);
    EXPECT_EQ(login.newPwd(), QStringLiteral("a-1"));
    EXPECT_EQ(login.ackPwd(), QStringLiteral("a-2"));
    EXPECT_EQ(login.password(), QStringLiteral("tech-new"));
    EXPECT_TRUE(login.modifyPwd());

    // An empty new password: an ordinary login.
    login.setUser({false, false, false});
    // The change flag is on and the repeat text differs, but with no new password neither counts:
    // the operator's rights are set as in a plain login.
    EXPECT_TRUE(change(2, initial(3), QString(), QStringLiteral("x")));
    EXPECT_EQ(login.user(), QList<bool>({false, false, true}));

    // A database that refuses the update.
    UserTable::execute(QStringLiteral(
        "create trigger frozen before update on user begin select raise(abort, 'frozen'); end"));
    // From here on the trigger aborts each update of the table, so a change fails although the old
    // password is right.
    const QString before = UserTable::storedPassword(3);
    // The result is true here as well; the box and the unchanged row are what show that nothing
    // was stored.
    EXPECT_TRUE(change(2, initial(3), QStringLiteral("op-new"), QStringLiteral("op-new")));
    EXPECT_EQ(messageTexts(dialogs).last(), QStringLiteral("旧密码输入错误，不能修改用户密码！"));
    EXPECT_EQ(UserTable::storedPassword(3), before);
    EXPECT_TRUE(loginAs(2, initial(3)));
}

// Tries the rewrite with nobody logged in, then at level 1, then at level 0. Level 1 counts as
// privileged() and has all buttons, but that is not enough to rewrite a row.
TEST_F(Login, RowRewriteOnlyForAnAdministrator)
{
    const QString stored = UserTable::storedPassword(1);
    EXPECT_FALSE(login.modifyPassword(1, QStringLiteral("admin"), QStringLiteral("taken")));
    ASSERT_TRUE(loginAs(1, initial(2)));
    EXPECT_FALSE(login.modifyPassword(1, QStringLiteral("admin"), QStringLiteral("taken")));
    EXPECT_EQ(UserTable::storedPassword(1), stored);
    ASSERT_TRUE(loginAs(0, initial(1)));
    EXPECT_TRUE(login.modifyPassword(3, QStringLiteral("operator"), QStringLiteral("op-2")));
    EXPECT_TRUE(loginAs(2, QStringLiteral("op-2")));
}

namespace {

// The login with the program's card object opened on a simulator.
class LoginOnCard : public Login
{
protected:
    // The library path, the store and the simulator's port must be set up before the card object
    // is configured and opened. The log is cleared afterwards so that tests see only their own
    // requests.
    void SetUp() override
    {
        Login::SetUp();
        // The scale is shared by the whole process, which is why TearDown puts it back to 1.0.
        KWait::setTimeScale(0.0);
        qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
        ParamTest::createStore();
        sim = std::make_unique<CardSimRunner>();
        // Port 0 lets the system choose a free one; listen returns the port actually used, and 0
        // means it failed.
        const quint16 port = sim->listen(0);
        ASSERT_NE(port, 0);
        TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(card()->SetPara(CMotionControlManager::cardRecord()) && card()->Config() && card()->Open());
        (*sim)->clearLog();
        // Both Z axes start as absent; a test that needs one switches it on itself.
        hw->setHaveAxisZ(false);
        hw->setHaveAxisZ2(false);
    }
    // Homing is stopped and given time to end before the card closes and the simulator goes, so it
    // does not run on against a vanished card. The library is unbound last. A test may already
    // have dropped the simulator; resetting it again does nothing.
    void TearDown() override
    {
        manager->stopReturnHome();
        QTest::qWaitFor([&] { return !manager->isReturningHome(); }, int(kHangBoundMs));
        card()->Close();
        sim.reset();
        unbindMccLibrary();
        KWait::setTimeScale(1.0);
    }
    HIMCCBase *card() const { return manager->card(); }
    // Motor n active ("I<n>00" answers 1.0000) and homed or not ("M<n>03").
    void axis(int n, bool active, bool homed)
    {
        (*sim)->setIVariable(n * 100, active ? 1.0 : 0.0);
        (*sim)->setMVariable(n * 100 + 3, homed ? 1 : 0);
    }
    // Requests since the last clearLog, oldest first; the order checks in the tests depend on
    // that.
    QList<QByteArray> requests() const { return (*sim)->requests(); }

    std::unique_ptr<CardSimRunner> sim;
    CMotionControlManager *manager = CMotionControlManager::instance();
    CHardwareConfig *hw = CHardwareConfig::instance();
};

} // namespace

// The cases are not independent: axis states and Z flags carry over from one to the next, so they
// cannot be reordered or removed singly.
TEST_F(LoginOnCard, HomeCheckAsksForTheFirstUnhomedAxis)
{
    // "Z unhomed with Z" only sets the flag, since the case before it made axis 3 active and
    // unhomed. In the last case M103 reads 1 and the scan goes on, M203 reads 0 and ends it, and
    // M403 is not requested although axis 4 is unhomed too.
    const struct
    {
        const char *what;
        std::function<void()> arrange;
        bool asks;
        QList<QByteArray> asked;    // homed queries in order
    } cases[] = {
        {"nothing active", [] {}, false, {}},
        {"Z unhomed without Z", [&] { axis(3, true, false); }, false, {}},
        {"Z unhomed with Z", [&] { hw->setHaveAxisZ(true); }, true, {"M303"}},
        {"Z2 unhomed without Z2", [&] { hw->setHaveAxisZ(false); axis(7, true, false); }, false, {}},
        {"inactive axis 1", [&] { axis(1, false, false); }, false, {}},
        {"X homed, Y not, W not", [&] { axis(1, true, true); axis(2, true, false); axis(4, true, false); },
         true, {"M103", "M203"}},
    };
    for (const auto &c : cases) {
        c.arrange();
        (*sim)->clearLog();
        VarnokTest::ScriptedDialogs dialogs;
        // An answer is queued even where no question is expected, because whether the question
        // appears is what the case decides.
        dialogs.answerNextMessage(QMessageBox::No);
        QSignalSpy homing(&login, &AdminLogin::isReturnHome);
        login.checkFinishHome();
        // Keeps homed queries such as "M303" and drops the others, such as "I300", which asks
        // whether the axis is active.
        QList<QByteArray> homedQueries;
        for (const QByteArray &r : requests())
            if (r.startsWith('M') && r.endsWith("03"))
                homedQueries << r;
        // value(0) yields an empty array for an empty log, so a check that sent nothing fails here
        // instead of reading past the end.
        EXPECT_EQ(requests().value(0), QByteArray("ver")) << c.what;
        EXPECT_EQ(homedQueries, c.asked) << c.what;
        ASSERT_EQ(dialogs.messages().size(), c.asks ? 1 : 0) << c.what;
        if (c.asks) {
            EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("有轴没有回零，是否回零？"));
            EXPECT_EQ(dialogs.messages().at(0).buttons, QMessageBox::Yes | QMessageBox::No);
            EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());
        }
        // The first unhomed axis ends the scan: no axis after it is asked.
        if (c.asks) {
            // If the expected query is missing, indexOf gives -1 and mid(0) returns the whole log,
            // so the next check fails as it should.
            const int last = requests().indexOf(c.asked.last());
            EXPECT_TRUE(requests().mid(last + 1).isEmpty()) << c.what;
        }
        // The answer No must neither announce homing nor start it.
        EXPECT_EQ(homing.count(), 0);
        EXPECT_FALSE(manager->isReturningHome());
    }
}

// Counterpart of the No answer: Yes must emit isReturnHome once and lead to real homing.
TEST_F(LoginOnCard, HomeCheckYesStartsHoming)
{
    axis(2, true, false);
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::Yes);
    QSignalSpy homing(&login, &AdminLogin::isReturnHome);
    login.checkFinishHome();
    EXPECT_EQ(homing.count(), 1);
    // With the waits scaled to zero, homing may already be over when this line looks, so a request
    // ending in "hm" in the log counts as well.
    EXPECT_TRUE(manager->isReturningHome() || QTest::qWaitFor([&] {
        for (const QByteArray &r : requests())
            if (r.endsWith("hm"))
                return true;
        return false;
    }, int(kHangBoundMs)));
    EXPECT_EQ(dialogs.messages().size(), 1) << "no second question before homing";
}

TEST_F(LoginOnCard, HomeCheckWithoutTheCard)
{
    // Only the simulator goes; the card object was opened and not closed, so the check itself has
    // to discover the lost link.
    sim.reset();
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture logged;
    QSignalSpy homing(&login, &AdminLogin::isReturnHome);
    login.checkFinishHome();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("板卡连接已断开！"));
    EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());
    bool warned = false;
    // Looks for the warning among whatever else was logged. Its text ends in an ASCII "!", the box
    // text in a full-width one, so the two strings are not interchangeable.
    for (const VarnokTest::LoggedMessage &m : logged.messages())
        warned |= m.type == QtWarningMsg && m.text == QStringLiteral("板卡连接已断开!");
    EXPECT_TRUE(warned);
    EXPECT_EQ(homing.count(), 0);
}

// Drives the real dialog through a refused login, the first good login, a second one after showing
// it again, and the start-up checkbox. A "ver" request in the log marks a home check.
TEST_F(LoginOnCard, DialogLogsInAndChecksHomeOnce)
{
    AdminLogin *live = AdminLogin::instance();
    // Set before the first login, since the home check expected further down follows that login.
    CUserParaConfig::instance()->setStartFinisReturnHome(true);
    ParamTest::DialogView dialog(QStringLiteral("AdminDialog.qml"),
                                 {{"adminLogin", live},
                                  {"userParaConfig", CUserParaConfig::instance()},
                                  {"globalParameter", global},
                                  {"globalParaManager", CGlobalParaManager::instance()}});
    ASSERT_TRUE(dialog.ready()) << dialog.errors().toStdString();
    // The index of the box is the login level itself; the dialog opens on 2, the level without
    // rights.
    EXPECT_EQ(dialog.item(QStringLiteral("combo_level"))->property("currentIndex").toInt(), 2);
    VarnokTest::ScriptedDialogs dialogs;
    QQuickItem *field = dialog.item(QStringLiteral("field_password"));
    // Setting the text from code does not fire accepted, so the signal is invoked separately,
    // after level and text are in place.
    auto enter = [&](int level, const QString &typed) {
        dialog.choose(QStringLiteral("combo_level"), level);
        field->setProperty("text", typed);
        QMetaObject::invokeMethod(field, "accepted"); // what Enter and Return do
    };

    // A wrong password: the dialog stays, nobody is logged in.
    enter(1, QStringLiteral("wrong"));
    EXPECT_TRUE(dialog.root()->isVisible());
    EXPECT_EQ(live->user(), QList<bool>({false, false, false}));
    // The refused attempt must not use up the first login, or the home check would be skipped
    // after the good one.
    EXPECT_TRUE(live->fristLogin());
    EXPECT_TRUE(requests().isEmpty());

    enter(1, initial(2));
    EXPECT_EQ(live->user(), QList<bool>({false, true, false}));
    EXPECT_FALSE(dialog.root()->isVisible());
    EXPECT_FALSE(live->fristLogin());
    EXPECT_EQ(requests().count("ver"), 1) << "the home check after the first login";
    // Axis 1 is asked once whether it is active. No axis is, so the check ends without a question
    // and adds no box.
    EXPECT_EQ(requests().count("I100"), 1);

    // Shown again: the fields are empty; the next login checks nothing.
    emit live->show();
    EXPECT_TRUE(dialog.root()->isVisible());
    EXPECT_TRUE(field->property("text").toString().isEmpty());
    EXPECT_TRUE(live->password().isEmpty());
    // The count of "ver" stays at 1 after this second login, which shows that the check is tied to
    // the first.
    enter(2, initial(3));
    EXPECT_EQ(live->user(), QList<bool>({false, false, true}));
    EXPECT_EQ(requests().count("ver"), 1);
    EXPECT_TRUE(dialogs.messages().size() == 1) << "only the wrong password's box";

    // "开软件前登录" goes to the manager and the back-end and is saved.
    emit live->show();
    // Two clicks cover both directions whatever the starting value, and leave the setting as it
    // was found.
    for (int i = 0; i < 2; ++i) {
        const bool before = global->bootLogin();
        dialog.click(QStringLiteral("check_bootLogin"));
        EXPECT_EQ(CGlobalParaManager::instance()->bootLogin(), !before);
        EXPECT_EQ(global->bootLogin(), !before);
        EXPECT_EQ(dialog.item(QStringLiteral("check_bootLogin"))->property("checked").toBool(), !before);
        // Reads the saved table rather than the live objects. A missing key also reads as false,
        // so the pass that switches the setting on is the one that proves the write.
        EXPECT_EQ(ParamTest::storedTable(VarnokFile::tableName(5))
                      .value(QStringLiteral("globalParameter"))
                      .toObject()
                      .value(QStringLiteral("bootLogin"))
                      .toBool(),
                  !before);
    }
}

// The console takes its rights from the current login, not from one fixed at start: the same
// command is refused at level 2 and accepted at level 1.
TEST_F(LoginOnCard, ConsoleFollowsTheLogin)
{
    AdminLogin *live = AdminLogin::instance();
    live->setPassword(initial(3));
    ASSERT_TRUE(live->userLogin(2));
    (*sim)->clearLog();
    EXPECT_FALSE(manager->sendConsoleCommand(QStringLiteral("I100")));
    // The refusal must come before anything is sent, so the card sees no request at all.
    EXPECT_TRUE(requests().isEmpty());

    live->setPassword(initial(2));
    ASSERT_TRUE(live->userLogin(1));
    EXPECT_TRUE(manager->sendConsoleCommand(QStringLiteral("I100")));
    // The command reaches the card unchanged and exactly once.
    EXPECT_EQ(requests(), QList<QByteArray>{"I100"});
}
