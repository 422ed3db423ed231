/*
 * Runs the BELLIN telnet driver over a loopback connection to a simulated server and checks the
 * command texts, the judging of replies and the log. In combined mode the driver keeps power,
 * frequency and burst number until setDivider sends them together; outside it they go out singly,
 * or power and frequency go to the scanner card once the trigger is external. Most tests start
 * from connectLaser, which drops the query sent by connect so that commands can be counted from
 * zero. The later tests remove, silence or flood the server or garble its status line, and expect
 * calls to fail in bounded time.
 */
#include "RecordingScanner.h"

#include "common/KWait.h"
#include "lasers/LASER_BELLIN_TELNET.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"
#include "tests/support/VarnokTest.h"
#include "tools/lasersim/LaserSimTelnetServer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Returns the driver's verdict on the record. The host travels in the record, the port beside it.
bool configure(LASER_BELLIN_TELNET &laser, quint16 port, const QString &host = QStringLiteral("127.0.0.1"))
{
    BellinTelAmberNxPara para;
    para.host = host;
    return laser.configure(para, port, QString());
}

// Connects the laser to the server and forgets the greeting.
void connectLaser(LASER_BELLIN_TELNET &laser, LaserSimTelnetServer &server)
{
    // An ASSERT ends only this helper, so a failed connection is reported but the calling test
    // goes on.
    ASSERT_TRUE(configure(laser, server.port()));
    ASSERT_TRUE(laser.openPort());
    ASSERT_TRUE(laser.connect());
    // connect sends a UserStatus query. Waiting for it before clearing keeps it from turning up
    // later as the first command of the test.
    ASSERT_TRUE(server.waitForCommands(1, 2000));
    server.clearCommands();
}

} // namespace

TEST(LaserBellinTelnet, ConnectRecordAndTheLifecycle)
{
    LASER_BELLIN_TELNET laser;
    EXPECT_STREQ(laser.modelName(), "LASER_BELLIN_AMBER_NX");
    EXPECT_TRUE(laser.isCombinedMode());
    // A record of another type is refused and leaves the socket without a host.
    EXPECT_FALSE(laser.configure(BellinPara(), 4000, QString())) << "the serial BELLIN's record";
    EXPECT_TRUE(laser.socket()->host().isEmpty());

    LaserSimTelnetServer server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(configure(laser, server.port()));
    EXPECT_EQ(laser.socket()->host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(laser.socket()->port(), server.port());
    EXPECT_TRUE(laser.openPort());
    EXPECT_TRUE(laser.connect());
    ASSERT_TRUE(server.waitForCommands(1, 2000));
    EXPECT_EQ(server.commandTexts(), QList<QByteArray>{"UserStatus\r\n"});
    laser.closePort();
    EXPECT_TRUE(laser.socket()->isConnected()) << "the connection lives as long as the driver";

    // What the laser does not have answers without a word on the line.
    EXPECT_TRUE(laser.setDiode(true));
    EXPECT_TRUE(laser.setCurrent(3));
    EXPECT_TRUE(laser.setShutter(true));
    EXPECT_EQ(laser.getCurrent(), -1.0);
    EXPECT_EQ(laser.getTemperature(), -1.0);
    EXPECT_TRUE(laser.setLaserIndex(true));
    // Still only the UserStatus from connect.
    EXPECT_EQ(server.commands().size(), 1);
}

// Combined mode (the default) keeps power, frequency and burst number and
// sends them with the divider; outside it each setting has its command.
TEST(LaserBellinTelnet, CommandsInAndOutOfCombinedMode)
{
    KWait::setTimeScale(0.5); // the loopback server answers at once
    LaserSimTelnetServer server;
    ASSERT_TRUE(server.start());
    LASER_BELLIN_TELNET laser;
    connectLaser(laser, server);
    VarnokTest::MessageCapture log;

    EXPECT_TRUE(laser.setPower(30.5));
    EXPECT_TRUE(laser.setFrequency(50000));
    EXPECT_TRUE(laser.setBurstNumber(3));
    // Nothing has gone out yet: the three values wait in the driver for setDivider.
    EXPECT_TRUE(server.commands().isEmpty());
    EXPECT_TRUE(laser.setDivider(2));
    ASSERT_TRUE(server.waitForCommands(1, 2000));
    // 50000 Hz is sent in kHz as F50, followed by burst number, divider and power. Power keeps its
    // fraction here, while the single command further down cuts 42.9 to 42.
    EXPECT_EQ(server.commandTexts(), QList<QByteArray>{"COMPCMD=F50B3D2P30.5\r\n"});
    EXPECT_TRUE(log.contains(QStringLiteral("CmdText=COMPCMD=F50B3D2P30.5\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("Response=setsucceed\r\n")));

    // This call is what switches combined mode off; from here a setting is sent as soon as it is
    // made.
    EXPECT_TRUE(laser.reserved33(false));
    EXPECT_FALSE(laser.isCombinedMode());
    server.clearCommands();
    log.clear();
    // Frequency is cut to whole kHz, so 999 Hz goes out as 0kHz. Frequency and power do not log
    // the reply, the other commands do.
    const struct {
        std::function<bool()> call;
        QByteArray sent;
        bool logsResponse;
    } cases[] = {
        {[&] { return laser.setFrequency(45000); }, "LaserFrequency=45kHz\r\n", false},
        {[&] { return laser.setFrequency(999); }, "LaserFrequency=0kHz\r\n", false},
        {[&] { return laser.setPower(42.9); }, "OutputPower=42\r\n", false},
        {[&] { return laser.setBurstNumber(5); }, "BurstNumber=5\r\n", true},
        {[&] { return laser.setDivider(3); }, "OutputDivider=3\r\n", true},
        {[&] { return laser.setQSwitch(true); }, "LaserStart\r\n", true},
        {[&] { return laser.setQSwitch(false); }, "LaserStop\r\n", true},
        {[&] { return laser.setTriggerMode(false); }, "ExtTrigOn\r\n", true},
    };
    // Counts the commands since clearCommands, so that the wait below is for the case's own
    // command before the last one is compared.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent.constData());
        log.clear();
        EXPECT_TRUE(c.call());
        ASSERT_TRUE(server.waitForCommands(++n, 2000));
        EXPECT_EQ(server.commandTexts().last(), c.sent);
        EXPECT_EQ(log.contains(QStringLiteral("Response=")), c.logsResponse);
    }

    // Success is the word "setsucceed", nothing else.
    server.setReply("setfailed\r\n");
    EXPECT_FALSE(laser.setQSwitch(true));
    // setPower does not log the reply but still judges it, so it fails here too.
    EXPECT_FALSE(laser.setPower(10));
    // Text in front of the word does not spoil the match.
    server.setReply("OK: setsucceed\r\n");
    EXPECT_TRUE(laser.setQSwitch(true));
}

TEST(LaserBellinTelnet, ExternalTriggerAndStatus)
{
    LaserSimTelnetServer server;
    ASSERT_TRUE(server.start());
    LASER_BELLIN_TELNET laser;
    connectLaser(laser, server);
    // true selects the external side and sends ExtTrigOff; false sent ExtTrigOn in the test above.
    EXPECT_TRUE(laser.setTriggerMode(true));
    ASSERT_TRUE(server.waitForCommands(1, 2000));
    EXPECT_EQ(server.commandTexts(), QList<QByteArray>{"ExtTrigOff\r\n"});
    EXPECT_TRUE(laser.isExternal());
    // Leaves combined mode without a command, as the count of 1 further down confirms.
    ASSERT_TRUE(laser.reserved33(false));

    EXPECT_FALSE(laser.setPower(50)) << "no scanner";
    RecordingScanner scanner;
    laser.scanner = &scanner;
    laser.setLaserIndex(true);
    EXPECT_TRUE(laser.setPower(150));   // 100 % of the start frequency, 1000 Hz
    EXPECT_TRUE(laser.setFrequency(20000));
    EXPECT_TRUE(laser.setPower(-4.5));
    // The first number is half of 8000000 / frequency: 4000 at 1000 Hz, 200 at 20000 Hz. The next
    // two are that times percent times 2 / 100, so 100 % gives 8000 and 400. Power is held between
    // 0 and 100 for the card: 150 counts as 100 and -4.5 as 0.
    EXPECT_EQ(scanner.spwm, (QList<RecordingScanner::Spwm>{{4000, 8000, 8000, true, 1},
                                                            {200, 400, 400, true, 1},
                                                            {200, 0, 0, true, 1}}));
    EXPECT_EQ(server.commands().size(), 1) << "power and frequency went to the card only";

    TLaserStatus status;
    // Burst number and divider come back in these two fields. Starting from 99 proves that the
    // read wrote the 7 and the 4.
    status.is = status.ia = 99;
    laser.setBurstNumber(7); // sent, outside combined mode
    laser.setDivider(4);
    // Drops the burst and divider commands, so that the read is seen to send a single UserStatus
    // for both flags.
    server.clearCommands();
    EXPECT_TRUE(laser.readStatus(status, TLaserStatus::Frequency | TLaserStatus::Power));
    EXPECT_EQ(status.prf, 20000);
    // The status reports the remembered power cut to a whole number, although the card was given
    // 0.
    EXPECT_EQ(status.pwf, -4);
    EXPECT_EQ(status.is, 7.0);
    EXPECT_EQ(status.ia, 4.0);
    ASSERT_TRUE(server.waitForCommands(1, 2000));
    EXPECT_EQ(server.commandTexts(), QList<QByteArray>{"UserStatus\r\n"});
}

// No laser: connect gives up within its 3 s, the setters that send fail, the
// ones that only keep a value in combined mode still answer true.
TEST(LaserBellinTelnet, NoServerSilenceAndAClosedConnection)
{
    {
        LASER_BELLIN_TELNET laser;
        ASSERT_TRUE(configure(laser, LaserSimTelnetServer::unusedPort()));
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(laser.connect());
        EXPECT_LT(clock.elapsed(), HITelnet::ConnectTimeoutMs);
        EXPECT_FALSE(laser.setDivider(2));
        EXPECT_FALSE(laser.setQSwitch(true));
        EXPECT_FALSE(laser.setTriggerMode(true));
        EXPECT_TRUE(laser.setPower(20));
        EXPECT_TRUE(laser.setFrequency(20000));
        EXPECT_TRUE(laser.setBurstNumber(2));
        TLaserStatus status;
        // The result has to be checked before the fields are used: they are filled in even when
        // the read fails.
        EXPECT_FALSE(laser.readStatus(status, 0x30)) << "no laser, no status";
        EXPECT_EQ(status.prf, 20000) << "the remembered values still filled in";
    }

    LaserSimTelnetServer server;
    ASSERT_TRUE(server.start());
    LASER_BELLIN_TELNET laser;
    connectLaser(laser, server);
    server.setMode(LaserSimTelnetServer::Silent);
    // setDivider sends even in combined mode, so these three calls all wait for a reply that does
    // not come.
    for (const auto &call : {std::function<bool()>([&] { return laser.setDivider(2); }),
                             std::function<bool()>([&] { return laser.setQSwitch(false); }),
                             std::function<bool()>([&] { return laser.setTriggerMode(true); })}) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(call());
        // The command wait follows the time scale in force, which another test may have set to
        // half. The turnaround is added unscaled, and 2000 ms are slack for a slow machine.
        EXPECT_LT(clock.elapsed(), KWait::scaled(HITelnet::CommandWaitMs) + HITelnet::TurnaroundMs + 2000);
    }
    TLaserStatus silent;
    EXPECT_FALSE(laser.readStatus(silent, 0x30)) << "a silent laser gives no status";
    // Three setters and the status query make four. Seeing them here keeps a late one from being
    // answered in the next mode.
    ASSERT_TRUE(server.waitForCommands(4, 2000));

    // A reply longer than the buffer is cut to 255 bytes and judged on them.
    server.setMode(LaserSimTelnetServer::Flood);
    VarnokTest::MessageCapture log;
    // The word with its semicolon is 11 bytes, so the first 255 bytes hold it 23 times and the cut
    // reply still counts as success.
    server.setFlood(2000, "setsucceed;");
    EXPECT_TRUE(laser.setQSwitch(true));
    server.setFlood(2000, "x");
    EXPECT_FALSE(laser.setQSwitch(true));
    // Index 1 is the second reply since this log was opened, the one made of x; index 0 is the
    // flood with the word.
    const QString last = log.texts().filter(QStringLiteral("Response=")).value(1);
    EXPECT_EQ(last, QStringLiteral("Response=") + QString(255, QLatin1Char('x')));

    server.setMode(LaserSimTelnetServer::CloseOnCommand);
    // Fails because the server hangs up instead of replying; the call after it fails because the
    // connection stays closed.
    EXPECT_FALSE(laser.setQSwitch(true));
    EXPECT_FALSE(laser.setQSwitch(true)) << "nothing reconnects";
}

// The status read succeeds only on the laser's status line: the query echoed,
// a cut or garbled line, one without fields, another command's answer or two
// answers run together fail it, and the next read gets its own answer.
TEST(LaserBellinTelnet, StatusReadTakesOnlyTheStatusLine)
{
    KWait::setTimeScale(0.5); // the loopback server answers at once
    LaserSimTelnetServer server;
    ASSERT_TRUE(server.start());
    LASER_BELLIN_TELNET laser;
    connectLaser(laser, server);
    const QByteArray sound = "UserStatus:Ready,Emission=Off,Temperature=25.0\r\n";
    // A reply passes if it starts with the keyword and colon and has a field that is not blank, in
    // printable ASCII, up to a single line end. In the two cases with an escape the comma after it
    // matters: \x takes in as many hex digits as follow, so a letter such as E right behind it
    // would become part of the number.
    const struct
    {
        const char *name;
        QByteArray reply;
        bool ok;
    } cases[] = {
        {"the status line", sound, true},
        {"a status of one field", "UserStatus:Standby\r\n", true},
        {"the query echoed", "UserStatus\r\n", false},
        {"cut after the keyword", "UserStatus:Ready,Emiss", false},
        {"no fields", "UserStatus:\r\n", false},
        {"blank fields", "UserStatus:   \r\n", false},
        {"a control byte in the fields", "UserStatus:Ready\x01,Emission=Off\r\n", false},
        {"a byte above ASCII in the fields", "UserStatus:Ready\xb0,Emission=Off\r\n", false},
        {"garbage", "#?%&*zq!x\r\n", false},
        {"another command's answer", "setsucceed\r\n", false},
        {"two answers run together", "UserStatus:Ready\r\nsetsucceed\r\n", false},
        {"the keyword not at the start", "xUserStatus:Ready\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.setStatusReply(c.reply);
        TLaserStatus status;
        // Mask 0 asks for no field, so the status line alone decides the result.
        EXPECT_EQ(laser.readStatus(status, 0), c.ok);
        // A reply without a line end or with a second answer could leave text behind, and the next
        // read must not take that for its own answer.
        server.setStatusReply(sound);
        TLaserStatus next;
        EXPECT_TRUE(laser.readStatus(next, 0)) << "the next read gets its own answer";
    }
}
