/*
 * Exercises the scripted laser simulator at three depths: the responder called directly with byte
 * arrays, the engine behind a runner that serves a COM number through a linked pseudo terminal,
 * and the lasersim program started as a child process. In the last two a TestLaser opens the
 * simulated port as a driver would, and the checks compare what it got back with what the
 * simulator recorded. The port has to be served before the laser configures, opens and connects,
 * in that order. The LaserLineProbe test covers what happens when an answer misses the driver's
 * wait.
 */
#include "LaserLineProbe.h"
#include "TestLaser.h"

#include "tools/lasersim/LaserSimRunner.h"
#include "tools/lasersim/LaserSimScriptedResponder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QProcess>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// respond() returns how many bytes it took from the front of the input, and 0 means it waits for
// more. Bytes after a whole request stay for the next call, so input 02 01 02 takes 2 and leaves
// the last byte.
TEST(LaserSimScripted, TakesWholeRequestsOnly)
{
    LaserSimScriptedResponder r;
    r.setReply("PWF?\r\n", "PWF=50\r\n");
    // This request begins with the whole of the one above, so PWF?, CR, LF, X, Y could match
    // either. Seven bytes are taken, the answer comes from here with its 5 ms delay, and Y is
    // left.
    r.setReply("PWF?\r\nX", "long\r\n", 5);
    r.setReply(QByteArray("\x02\x01", 2), QByteArray("\x06", 1));
    r.setFallback("ERROR\r\n");
    const struct {
        QByteArray input;
        int taken;
        QByteArray answer;
        int delayMs;
    } cases[] = {
        {"PWF", 0, "", 0},                       // may still become a scripted request
        {"PWF?\r\n", 6, "PWF=50\r\n", 0},
        {"PWF?\r\nXY", 7, "long\r\n", 5},         // the longest scripted request wins
        {"PWF?\r\nF=1\r\n", 6, "PWF=50\r\n", 0},
        {"HELLO\r\n", 7, "ERROR\r\n", 0},        // any other line: the fallback
        {"HELLO\rNEXT", 6, "ERROR\r\n", 0},      // a lone CR ends a line
        {"HELLO\r", 0, "", 0},                   // its LF may follow
        {"HELLO", 0, "", 0},                     // no line end yet
        {QByteArray("\x02\x01\x02", 3), 2, QByteArray("\x06", 1), 0},
    };
    for (const auto &c : cases) {
        LaserSimAnswer a;
        EXPECT_EQ(r.respond(c.input, a), c.taken) << LaserSimResponder::encode(c.input).toStdString();
        // With nothing taken there is no answer, so its fields are not compared.
        if (c.taken > 0) {
            EXPECT_EQ(a.bytes, c.answer);
            EXPECT_EQ(a.delayMs, c.delayMs);
        }
    }
}

TEST(LaserSimScripted, ScriptTextRoundTrips)
{
    // The length is given because the data holds a NUL, at which a plain C string would end.
    const QByteArray bytes("A=1\r\n\t\\\x00\x7f\x80\xff", 11);
    EXPECT_EQ(LaserSimResponder::encode(bytes), QStringLiteral("A=1\\r\\n\\t\\\\\\x00\\x7f\\x80\\xff"));
    EXPECT_EQ(LaserSimResponder::decode(LaserSimResponder::encode(bytes)), bytes);
    // Broken escapes stay as they are written: \x with one hex digit, an unknown letter, and a
    // backslash at the end of the text.
    EXPECT_EQ(LaserSimResponder::decode(QStringLiteral("\\x4g\\q\\")), QByteArray("\\x4g\\q\\"));
    EXPECT_TRUE(LaserSimResponder::names().contains(QStringLiteral("scripted")));
    EXPECT_TRUE(LaserSimResponder::create(QStringLiteral("scripted")));
    EXPECT_FALSE(LaserSimResponder::create(QStringLiteral("no such laser")));
}

TEST(LaserSimEngine, RecordsTimesAndDropsStaleInput)
{
    LaserSimRunner sim;
    auto responder = std::make_unique<LaserSimScriptedResponder>();
    responder->setReply("GO\r\n", "OK\r\n", 10);
    ASSERT_TRUE(sim.addLaser(8, std::move(responder)));
    EXPECT_TRUE(QFileInfo(sim->linkPath(8)).isSymLink());
    EXPECT_TRUE(sim->slaveName(8).startsWith(QStringLiteral("/dev/pts/")));
    // COM numbers start above 0, so this add is refused while COM8 keeps running.
    EXPECT_FALSE(sim.addLaser(0, std::make_unique<LaserSimScriptedResponder>()));

    TestLaser laser;
    ASSERT_TRUE(laser.configure(TestLaserPara(), 8, QStringLiteral("9600,N,8,1")) && laser.openPort()
                && laser.connect());
    // A fragment that never completes is dropped once the line was idle.
    sim->setStaleInputMs(20);
    laser.rs232.write("GARB");
    QElapsedTimer clock;
    clock.start();
    // The stale time can only be tested once the simulator has the fragment. The 60 ms pause after
    // that is three times the 20 ms limit; without it GO could join GARB, and the input would no
    // longer begin with the scripted request.
    while (sim->received(8).isEmpty() && clock.elapsed() < 2000)
        QThread::msleep(2);
    QThread::msleep(60);
    // exchange() returns the length of the reply, here O, K, CR and LF.
    EXPECT_EQ(laser.exchange("GO\r\n"), 4);
    EXPECT_STREQ(laser.reply, "OK\r\n");

    const QList<LaserSimExchange> exchanges = sim->exchanges(8);
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(exchanges[0].request, QByteArray("GO\r\n"));
    EXPECT_EQ(exchanges[0].reply, QByteArray("OK\r\n"));
    EXPECT_TRUE(exchanges[0].done);
    // The scripted delay is 10 ms; the bound leaves 1 ms of slack.
    EXPECT_GE(exchanges[0].replyNs - exchanges[0].requestNs, 9 * 1000000LL);
    // received() keeps the raw bytes, the dropped fragment included, while exchanges() lists just
    // the answered request.
    EXPECT_EQ(sim->received(8), QByteArray("GARBGO\r\n"));
    const QList<LaserSimRecord> records = sim->records(8);
    // The fragment, the request and the reply make one record each.
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[2].direction, LaserSimRecord::ToDriver);
    EXPECT_LE(records[0].timeNs, records[1].timeNs);
    EXPECT_LE(records[1].timeNs, records[2].timeNs);

    // Taken before the removal, as the port is gone afterwards. Both tests of the link are needed
    // below: exists() follows a link and is also false for one left dangling.
    const QString link = sim->linkPath(8);
    sim.removeLaser(8);
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
}

// A call the laser answered after the driver's wait is made again, under
// the faults it began with; one never answered in time fails the test.
TEST(LaserLineProbe, RepeatsACallAnsweredTooLate)
{
    LaserSimRunner sim;
    auto responder = std::make_unique<LaserSimScriptedResponder>();
    responder->setReply("GO\r\n", "OK\r\n");
    ASSERT_TRUE(sim.addLaser(8, std::move(responder)));
    TestLaser laser;
    ASSERT_TRUE(laser.configure(TestLaserPara(), 8, QStringLiteral("9600,N,8,1")) && laser.openPort()
                && laser.connect());
    LaserLineProbe line(sim, 8, laser.rs232);
    line.setAnswerWait(100); // TestLaser's wait

    LaserSimFault refusal;
    refusal.kind = LaserSimFault::Replace;
    refusal.bytes = "NO\r\n";
    sim->addFault(8, refusal);
    int calls = 0;
    // sentBy() returns the bytes of the deciding call alone: GO goes out at least twice here, yet
    // appears once in the result.
    const QByteArray sent = line.sentBy([&] {
        // The first answer comes after 150 ms, past the wait of 100 ms; later calls are answered
        // at once.
        sim->setReplyDelay(8, ++calls == 1 ? 150 : 0);
        EXPECT_EQ(laser.exchange("GO\r\n"), 4) << "checked in the deciding call only";
    });
    EXPECT_EQ(sent, QByteArray("GO\r\n"));
    EXPECT_GE(calls, 2) << "the late call counts for nothing";
    EXPECT_STREQ(laser.reply, "NO\r\n") << "the one-shot fault acts again";
    ASSERT_EQ(sim->faults(8).size(), 1);
    EXPECT_EQ(sim->faults(8).first().times, 0) << "used up by the call that counted";

    sim->setReplyDelay(8, 150);
    calls = 0;
    const auto neverInTime = [&] {
        line.sentBy([&] {
            ++calls;
            laser.exchange("GO\r\n");
        });
    };
    // The probe's own failure is expected here, so the macro catches it and checks its text. With
    // the delay fixed at 150 ms no call can be answered in time, and the probe gives up after six.
    EXPECT_NONFATAL_FAILURE(neverInTime(), "too busy");
    EXPECT_EQ(calls, 6);

    // A check that fails in the deciding call is not lost.
    sim->setReplyDelay(8, 0);
    // The reply has 4 bytes, so expecting 5 fails on purpose, and that failure has to reach the
    // test.
    const auto failing = [&] { line.sentBy([&] { EXPECT_EQ(laser.exchange("GO\r\n"), 5) << "kept"; }); };
    EXPECT_NONFATAL_FAILURE(failing(), "kept");
}

TEST(LaserSimProgram, ServesAComPortByHand)
{
    QProcess program;
    // The escapes are doubled so that the program receives them as text and decodes them itself.
    // The fault matches PWF, which this test does not send, so the reply F=40000 with its line end
    // arrives whole, 9 bytes long.
    program.start(QStringLiteral(LASERSIM_PATH),
                  {QStringLiteral("--com"), QStringLiteral("9"), QStringLiteral("--reply"),
                   QStringLiteral("F?\\r\\n=>F=40000\\r\\n"), QStringLiteral("--fault"),
                   QStringLiteral("cut:match=PWF,at=2")});
    ASSERT_TRUE(program.waitForStarted(5000));
    // The laser opens the port only after the program has announced that it is serving.
    ASSERT_TRUE(program.waitForReadyRead(5000));
    EXPECT_TRUE(program.readLine().startsWith("lasersim serving"));

    TestLaser laser;
    ASSERT_TRUE(laser.configure(TestLaserPara(), 9, QStringLiteral("9600,N,8,1")) && laser.openPort()
                && laser.connect());
    EXPECT_EQ(laser.exchange("F?\r\n"), 9);
    EXPECT_EQ(LaserReply::intAfterEquals(laser.reply), 40000);
    laser.closePort();

    const QString link = QString::fromLocal8Bit(qgetenv("VARNOK_SERIAL_DIR")) + QStringLiteral("/COM9");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // On Unix this is SIGTERM; the program must catch it, remove its link and exit with 0.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link goes with the program";

    // An unknown fault kind ends the program by itself with code 2 instead of serving the port.
    QProcess bad;
    bad.start(QStringLiteral(LASERSIM_PATH), {QStringLiteral("--com"), QStringLiteral("1"),
                                              QStringLiteral("--fault"), QStringLiteral("boil")});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_EQ(bad.exitCode(), 2);
}
