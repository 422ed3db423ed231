/*
 * Runs the BELLIN driver against a simulated laser and compares the bytes on the line, the
 * simulator's state and the driver's results. A test adds a "bellin" responder on a port, connects
 * the driver through open(), then makes calls and waits for the simulator to record them, because
 * the engine works on its own thread. Status reads are also fed damaged replies, which must leave
 * the caller's fields as they were. With the external trigger on, power and frequency are looked
 * for at a recording scanner instead of the line.
 */
#include "BadReplyCases.h"
#include "LaserLineProbe.h"
#include "RecordingScanner.h"
#include "VarnokTest.h"

#include "lasers/LASER_BELLIN.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"
#include "tools/lasersim/LaserSimBellin.h"
#include "tools/lasersim/LaserSimRunner.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <termios.h>

namespace {

// The && chain stops at the first step that fails, so the port is never opened for a record that
// configure refused.
bool open(LASER_BELLIN &laser, int port)
{
    return laser.configure(BellinPara(), port, QStringLiteral("38400,N,8,1")) && laser.openPort() && laser.connect();
}

// The BELLIN responder's state, read on the engine's thread.
LaserSimBellin stateOf(LaserSimRunner &sim, int com)
{
    // The callback writes to this local by reference, and the caller then checks a copy that the
    // engine can't change. The static_cast is unchecked: com must have been added with the
    // "bellin" responder.
    LaserSimBellin copy;
    sim->withResponder(com, [&](LaserSimResponder &r) { copy = static_cast<LaserSimBellin &>(r); });
    return copy;
}

} // namespace

TEST(LaserBellin, CommandsOnTheLine)
{
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(3, LaserSimResponder::create(QStringLiteral("bellin"))));
    LASER_BELLIN laser;
    EXPECT_STREQ(laser.modelName(), "LASER_BELLIN");
    // A record of another laser type is refused; open() then configures the same object with the
    // right one.
    EXPECT_FALSE(laser.configure(BellinTelAmberNxPara(), 3, QStringLiteral("38400,N,8,1")));
    ASSERT_TRUE(open(laser, 3));
    termios tio{};
    ASSERT_TRUE(sim->slaveTermios(3, &tio));
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B38400));

    const struct {
        std::function<bool()> call;
        QByteArray sent;
    } cases[] = {
        {[&] { return laser.setPower(120); }, "PWF=100\r\n"},
        {[&] { return laser.setPower(-3); }, "PWF=0\r\n"},
        {[&] { return laser.setPower(55.9); }, "PWF=55\r\n"},
        {[&] { return laser.setFrequency(50000); }, "F=50000\r\n"},
        {[&] { return laser.setQSwitch(true); }, "LD.EN=1\r\n"},
        {[&] { return laser.setQSwitch(false); }, "LD.EN=0\r\n"},
        {[&] { return laser.setTriggerMode(false); }, "TRIG.MODE=0\r\n"},
        {[&] { return laser.setTriggerMode(true); }, "TRIG.MODE=1\r\n"},
    };
    // Counts exchanges since the laser was added, so each case waits for its own request before
    // last() is read.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent.constData());
        EXPECT_TRUE(c.call());
        ASSERT_TRUE(sim->waitForExchanges(3, ++n, 2000));
        EXPECT_EQ(sim->exchanges(3).last().request, c.sent);
    }
    const LaserSimBellin state = stateOf(sim, 3);
    // The last of the three powers stands: 120 was limited to 100, -3 to 0, and 55.9 lost its
    // fraction.
    EXPECT_EQ(state.power, 55);
    EXPECT_EQ(state.frequency, 50000);
    EXPECT_EQ(state.triggerMode, 1);

    // Nothing else reaches the laser.
    sim->clearRecords(3);
    EXPECT_TRUE(laser.setDiode(true));
    EXPECT_TRUE(laser.setCurrent(4));
    EXPECT_TRUE(laser.setShutter(true));
    EXPECT_EQ(laser.getCurrent(), 0.0);
    EXPECT_EQ(laser.getTemperature(), 0.0);
    EXPECT_EQ(laser.getErrorStatus(), 0);
    EXPECT_TRUE(laser.setLaserIndex(true));
    // Gives a stray command time to arrive; without the pause the empty check could pass too
    // early.
    QThread::msleep(30);
    EXPECT_TRUE(sim->received(3).isEmpty());
}

TEST(LaserBellin, StatusFromTheTwoEqualsOfTheReply)
{
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(4, LaserSimResponder::create(QStringLiteral("bellin"))));
    LASER_BELLIN laser;
    ASSERT_TRUE(open(laser, 4));
    ASSERT_TRUE(laser.setFrequency(50000));
    ASSERT_TRUE(laser.setPower(80));

    // Every read below ends only once the laser has taken its request and
    // written all its answer. The next request's flush then drops an answer
    // that came too late; a request not yet taken would be answered later,
    // under the next case's fault, and land in the next case's read.
    LaserLineProbe line(sim, 4, laser.transport());
    // The setFrequency and setPower above are the first two exchanges.
    int exchanges = 2;
    ASSERT_TRUE(line.waitForAnswers(exchanges));
    TLaserStatus status;
    // Call it exactly once after each readStatus, since it counts one more exchange each time. An
    // ASSERT inside a lambda leaves only the lambda, hence the ASSERT_NO_FATAL_FAILURE around the
    // calls.
    auto answered = [&] {
        ASSERT_TRUE(line.waitForAnswers(++exchanges));
        ASSERT_EQ(sim->exchanges(4).size(), exchanges) << "one request, one exchange";
    };

    // The reply has 20 ms: on a loaded machine a try may see none, which
    // fails and leaves the fields alone; another try decides.
    bool ok = false;
    for (int attempt = 0; attempt < 5 && !ok; ++attempt) {
        // Values the laser can't have sent, so the zeros checked below prove that the read wrote
        // these fields.
        status.dio = status.qsw = status.sht = 5;
        status.ia = status.is = 7;
        ok = laser.readStatus(status, 0xFF);
        ASSERT_NO_FATAL_FAILURE(answered());
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(status.prf, 50000);
    EXPECT_EQ(status.pwf, 80);
    EXPECT_EQ(status.dio, 0);
    EXPECT_EQ(status.qsw, 0);
    EXPECT_EQ(status.sht, 0);
    EXPECT_EQ(status.ext, 0);
    EXPECT_EQ(status.ia, 0.0);
    EXPECT_EQ(status.is, 0.0);
    EXPECT_EQ(sim->exchanges(4).last().request, QByteArray("STATUS\r\n"));
    EXPECT_EQ(sim->exchanges(4).last().reply, QByteArray("F=50000 PWF=80\r\n"));

    // A reply that is not the whole status line fails and changes neither
    // field.
    for (const BadReplyCase &c : badReplyCases(LASER_BELLIN::ReplyWaitMs)) {
        SCOPED_TRACE(c.name);
        sim->clearFaults(4);
        // The table's entry is const; the copy is narrowed to the STATUS request.
        LaserSimFault fault = c.fault;
        fault.match = "STATUS";
        sim->addFault(4, fault);
        // These differ from the simulator's 50000 and 80, so a field taken from a damaged reply
        // would show.
        status.prf = 11;
        status.pwf = 22;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(laser.readStatus(status, TLaserStatus::Frequency | TLaserStatus::Power));
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(status.prf, 11);
        EXPECT_EQ(status.pwf, 22);
        ASSERT_NO_FATAL_FAILURE(answered());
    }
    sim->clearFaults(4);
    LaserSimFault swapped;
    swapped.kind = LaserSimFault::Replace;
    swapped.bytes = "F=12 PWF=99999999999999\r\n";
    swapped.times = -1;
    sim->addFault(4, swapped);
    // The cases above left prf at 11, so 12 can only come from the replaced reply. The result of
    // the read is ignored because the field decides.
    for (int attempt = 0; attempt < 5 && status.prf != 12; ++attempt) {
        laser.readStatus(status, 0x30);
        ASSERT_NO_FATAL_FAILURE(answered());
    }
    EXPECT_EQ(status.prf, 12);
    EXPECT_EQ(status.pwf, 2147483647) << "saturated, never overflowed";
}

TEST(LaserBellin, ExternalTriggerGoesToTheCard)
{
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(5, LaserSimResponder::create(QStringLiteral("bellin"))));
    LASER_BELLIN laser;
    ASSERT_TRUE(open(laser, 5));
    ASSERT_TRUE(laser.setTriggerMode(true));
    ASSERT_TRUE(sim->waitForExchanges(5, 1, 2000));
    EXPECT_FALSE(laser.setFrequency(40000)) << "no scanner";

    RecordingScanner scanner;
    laser.scanner = &scanner;
    EXPECT_TRUE(laser.setFrequency(40000));
    EXPECT_TRUE(laser.setPower(75.5));
    laser.setLaserIndex(true);
    EXPECT_TRUE(laser.setPower(200));
    // The first number is 4000000 / frequency, here 100 for 40000 Hz, and the next two are twice
    // that times the power share. 190 is thus 95 %, in force before any setPower; 75.5 counts as
    // 75 and gives 150; 200 is limited to 100 and gives 200. The bool follows setLaserIndex.
    EXPECT_EQ(scanner.spwm, (QList<RecordingScanner::Spwm>{{100, 190, 190, false, 1},
                                                            {100, 150, 150, false, 1},
                                                            {100, 200, 200, true, 1}}));

    TLaserStatus status;
    EXPECT_TRUE(laser.readStatus(status, TLaserStatus::Frequency | TLaserStatus::Power | TLaserStatus::External));
    // The laser was never sent this frequency or power, so both come from what the driver
    // remembers.
    EXPECT_EQ(status.prf, 40000);
    EXPECT_EQ(status.pwf, 100);
    EXPECT_EQ(status.ext, 1);
    ASSERT_TRUE(sim->waitForExchanges(5, 2, 2000));
    QList<QByteArray> requests;
    for (const LaserSimExchange &e : sim->exchanges(5))
        requests << e.request;
    // Neither F= nor PWF= went out, although both setters succeeded.
    EXPECT_EQ(requests, (QList<QByteArray>{"TRIG.MODE=1\r\n", "STATUS\r\n"}));
}

TEST(LaserBellin, AClosedPortAnswersFalse)
{
    LASER_BELLIN laser;
    ASSERT_TRUE(laser.configure(BellinPara(), 6, QStringLiteral("38400,N,8,1")));
    // openPort succeeds even without a port; the failure shows only in connect.
    EXPECT_TRUE(laser.openPort());
    EXPECT_FALSE(laser.connect()) << "no COM6";
    EXPECT_FALSE(laser.setPower(50));
    EXPECT_FALSE(laser.setFrequency(50000));
    EXPECT_FALSE(laser.setQSwitch(true));
    TLaserStatus status;
    EXPECT_FALSE(laser.readStatus(status, 0xFF));
    EXPECT_FALSE(laser.setTriggerMode(true));
    EXPECT_TRUE(laser.isExternal()) << "the mode is kept even so";
    // The value is remembered although sending it failed.
    EXPECT_EQ(laser.rememberedPower(), 50);
}
