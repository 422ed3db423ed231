/*
 * Checks the serial transport, first alone and then through a TestLaser whose line is a pty served
 * by the laser simulator. A test registers a responder under a COM number, then opens a laser on
 * that same number, so the simulator must be set up first. What the laser sees is judged from both
 * ends: the transport's return values on one side, the simulator's termios, received bytes and
 * exchange log on the other. The last two tests depend on timing and use that log to know when a
 * reply was really written.
 */
#include "TestLaser.h"

#include "tools/lasersim/LaserSimRunner.h"
#include "tools/lasersim/LaserSimScriptedResponder.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <termios.h>

namespace {

// A scripted laser on COM<com>.
std::unique_ptr<LaserSimScriptedResponder> script(std::initializer_list<std::pair<const char *, const char *>> rows,
                                                  int delayMs = 0)
{
    // The delay applies to all rows alike; a request that needs its own is added afterwards with
    // setReply, as "SLOW" is below.
    auto responder = std::make_unique<LaserSimScriptedResponder>();
    for (const auto &row : rows)
        responder->setReply(row.first, row.second, delayMs);
    return responder;
}

// Stops at the first step that fails, so false does not tell whether configuring, opening or
// connecting was refused.
bool open(TestLaser &laser, int port, const char *settings)
{
    return laser.configure(TestLaserPara(), port, QString::fromLatin1(settings)) && laser.openPort()
           && laser.connect();
}

} // namespace

TEST(HIRS232, DefaultsAndApplyWithoutOpening)
{
    HIRS232 rs;
    EXPECT_EQ(rs.port(), 1);
    EXPECT_EQ(rs.settings(), QStringLiteral("9600,N,8,1"));
    EXPECT_FALSE(rs.isOpen());
    // Unusable settings text is still accepted here; the table in the next test shows which
    // defaults stand in for it.
    EXPECT_TRUE(rs.setPort(7, QStringLiteral("garbage")));
    EXPECT_TRUE(rs.applySettings()) << "never reports failure";
    EXPECT_EQ(rs.portName(), QStringLiteral("COM7"));
    EXPECT_FALSE(rs.isOpen());
    EXPECT_FALSE(rs.reopen()) << "no COM7 in the serial folder";
    EXPECT_FALSE(rs.isOpen());
    QByteArray reply;
    // On a closed port both directions report 0 bytes rather than a negative error.
    EXPECT_EQ(rs.write("X\r\n"), 0);
    EXPECT_EQ(rs.readFor(reply, 0), 0);
    EXPECT_TRUE(reply.isEmpty());
}

// The kernel's pty forces CS8 and clears PARENB on every tcsetattr, so the
// line shows the speed, stop bits, PARODD, CMSPAR, INPCK and the raw flags;
// data bits and PARENB are checked on the termios the transport builds.
TEST(HIRS232, SettingsTextReachesTheLine)
{
    struct Case
    {
        const char *settings;
        speed_t speed;
        tcflag_t size;
        tcflag_t parity; // PARENB, PARODD, CMSPAR as expected
        bool checked;    // INPCK: even and odd parity are checked on input
        bool twoStops;
    };
    // Each field falls back on its own: "4800" keeps its speed and takes N,8,1 for the rest.
    // Parity may be a letter in either case or a digit, where 0, 2 and 3 give none, even and odd.
    const Case cases[] = {
        {"115200,N,8,1", B115200, CS8, 0, false, false},
        {"9600,E,8,1", B9600, CS8, PARENB, true, false},
        {"9600,O,8,1", B9600, CS8, PARENB | PARODD, true, false},
        {"9600,e,7,2", B9600, CS7, PARENB, true, true},
        {"19200,2,8,1", B19200, CS8, PARENB, true, false},
        {"19200,3,8,1", B19200, CS8, PARENB | PARODD, true, false},
        {"38400,S,8,1", B38400, CS8, PARENB | CMSPAR, false, false},
        {"38400,m,8,1", B38400, CS8, PARENB | CMSPAR | PARODD, false, false},
        {"57600,0,5,1", B57600, CS5, 0, false, false},
        // Fields that are not valid keep the defaults 9600,N,8,1.
        {"fast,X,9,7", B9600, CS8, 0, false, false},
        {"12345,1,4,0", B9600, CS8, 0, false, false},
        {"", B9600, CS8, 0, false, false},
        {"4800", B4800, CS8, 0, false, false},
        {"4800,,,", B4800, CS8, 0, false, false},
    };
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(3, std::make_unique<LaserSimScriptedResponder>()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        TestLaser laser;
        ASSERT_TRUE(open(laser, 3, c.settings));
        EXPECT_EQ(laser.rs232.portName(), QStringLiteral("COM3"));

        // Starts from zero, so a flag found set was put there by toTermios.
        termios built{};
        ASSERT_TRUE(laser.rs232.serialSettings().toTermios(built));
        EXPECT_EQ(built.c_cflag & CSIZE, c.size);
        EXPECT_EQ(built.c_cflag & (PARENB | PARODD | CMSPAR), c.parity);

        termios line{};
        ASSERT_TRUE(sim->slaveTermios(3, &line));
        EXPECT_EQ(cfgetispeed(&line), c.speed);
        EXPECT_EQ(cfgetospeed(&line), c.speed);
        // PARENB is masked out of both sides: for "38400,m,8,1" the built termios must hold all
        // three parity bits, the line only CMSPAR and PARODD.
        EXPECT_EQ(line.c_cflag & (PARODD | CMSPAR), c.parity & (PARODD | CMSPAR));
        EXPECT_EQ(bool(line.c_iflag & INPCK), c.checked);
        EXPECT_EQ(bool(line.c_cflag & CSTOPB), c.twoStops);
        EXPECT_FALSE(line.c_cflag & CRTSCTS);
        EXPECT_FALSE(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP));
        EXPECT_FALSE(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
        EXPECT_FALSE(line.c_oflag & OPOST);
        // With VMIN and VTIME both 0 a read returns at once with whatever is there, so any waiting
        // has to be done by the transport.
        EXPECT_EQ(line.c_cc[VMIN], 0);
        EXPECT_EQ(line.c_cc[VTIME], 0);
        // All cases share COM3 and a port has one owner, so the next case could not open it
        // without this.
        laser.closePort();
    }
}

TEST(HIRS232, OneOwnerAtATimeAndReopenAfterClose)
{
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(2, script({{"PWF=50.0\r\n", "OK\r\n"}})));
    TestLaser first;
    ASSERT_TRUE(open(first, 2, "9600,N,8,1"));
    TestLaser second;
    EXPECT_FALSE(open(second, 2, "9600,N,8,1")) << "the port is taken";

    first.closePort();
    EXPECT_FALSE(first.rs232.isOpen());
    EXPECT_FALSE(first.setPower(50)) << "a closed port sends nothing";
    EXPECT_TRUE(sim->received(2).isEmpty());

    // connect alone opens the port again, with the number and settings configured before the
    // close.
    EXPECT_TRUE(first.connect());
    EXPECT_TRUE(first.rs232.isOpen());
    EXPECT_TRUE(first.connect()) << "already open";
    // The script answers only "PWF=50.0\r\n", so the "OK" below also proves the text that setPower
    // sends for 50.
    EXPECT_TRUE(first.setPower(50));
    EXPECT_STREQ(first.reply, "OK\r\n");
}

TEST(HIRS232, LateBytesWaitForTheNextRead)
{
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(4, script({{"Q\r\n", "A=1\r\n"}}, 30)));
    TestLaser laser;
    ASSERT_TRUE(open(laser, 4, "9600,N,8,1"));
    // A trial in which a busy machine let the 20 ms wait run past the 30 ms
    // answer (the laser's log says when it wrote) proves nothing and is repeated.
    bool decided = false;
    for (int trial = 0; trial < 10 && !decided; ++trial) {
        QByteArray first;
        QElapsedTimer clock;
        clock.start();
        laser.rs232.write("Q\r\n");
        const int n = laser.rs232.readFor(first, 20);
        // Taken from the simulator's own clock, so that it can be compared with replyNs.
        const qint64 readEnd = LaserSimEngine::nowNs();
        EXPECT_GE(clock.elapsed(), 19);
        // Each trial adds one exchange to the log, hence trial + 1. The wait also ensures that the
        // answer is written before the second read looks for it.
        ASSERT_TRUE(sim->waitForExchanges(4, trial + 1, 2000));
        if (n > 0) {
            EXPECT_LT(sim->exchanges(4).last().replyNs, readEnd) << "bytes read before they were written";
            continue;
        }
        decided = true;
        EXPECT_TRUE(first.isEmpty());
        QByteArray second;
        EXPECT_EQ(laser.rs232.readFor(second, 20), 5);
        EXPECT_EQ(second, QByteArray("A=1\r\n"));
    }
    EXPECT_TRUE(decided);
}

TEST(HIRS232, ALateReplyIsDiscardedByTheNextWrite)
{
    LaserSimRunner sim;
    auto responder = script({{"FAST\r\n", "F=2\r\n"}});
    responder->setReply("SLOW\r\n", "ERROR\r\n", 300);
    ASSERT_TRUE(sim.addLaser(5, std::move(responder)));
    TestLaser laser;
    ASSERT_TRUE(open(laser, 5, "9600,N,8,1"));

    EXPECT_EQ(laser.exchange("SLOW\r\n"), 0);
    EXPECT_STREQ(laser.reply, "COMMUNICATION ERROR");
    ASSERT_TRUE(sim->waitForExchanges(5, 1, 2000)); // the refusal is on the line now
    // The 7 bytes of "ERROR\r\n" are already waiting here. Were they not dropped before the write,
    // this exchange would return them instead of the 5 bytes of "F=2\r\n".
    EXPECT_EQ(laser.exchange("FAST\r\n"), 5);
    EXPECT_STREQ(laser.reply, "F=2\r\n");
    EXPECT_EQ(LaserReply::intAfterEquals(laser.reply), 2);
}
