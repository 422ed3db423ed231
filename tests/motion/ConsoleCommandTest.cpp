// The card command console: raw commands for privileged users while the
// machine is idle, as process control (played by the test) tells it.

#include "HomingFixture.h"
#include "RecordingProcessControl.h"

#include "machineparams/AdminLogin.h"

class ConsoleCommand : public HomingFixture
{
protected:
    void SetUp() override
    {
        HomingFixture::SetUp();
        startManager(0);
    }

    RecordingProcessControl process;
};

TEST_F(ConsoleCommand, OnlyPrivilegedUsersOutsideAJobSend)
{
    struct Case
    {
        QList<bool> user;
        bool idle;
        bool sent;
    };
    // The user flags are tried one at a time. The first or the second lets the command through
    // while idle is true; the third alone, or no flag, does not, and with idle false neither of
    // the first two helps.
    const QList<Case> cases{
        {{false, true, false}, true, true},   {{true, false, false}, true, true},
        {{false, false, true}, true, false},  {{false, false, false}, true, false},
        {{false, true, false}, false, false}, {{true, false, false}, false, false},
    };
    for (const Case &c : cases) {
        AdminLogin::instance()->setUser(c.user);
        process.processControls = c.idle;
        // The manager is shared by all cases, so its last reply is emptied and the request log
        // cleared. Otherwise the version text from an accepted case would still be there when a
        // refused case expects an empty string.
        manager->setStrCmd(QString());
        sim->clearLog();
        VarnokTest::MessageCapture log;
        EXPECT_EQ(manager->sendConsoleCommand(QStringLiteral("ver")), c.sent);
        EXPECT_EQ(requests().contains("ver"), c.sent);
        EXPECT_EQ(manager->strCmd(), c.sent ? QStringLiteral("VSIM MCC:20231115") : QString());
        EXPECT_EQ(log.contains(QStringLiteral("输入指令:ver")), c.sent);
    }
}
