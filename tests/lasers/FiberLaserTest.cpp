// The card-driven fiber lasers against the simulated card (and, for the JPT,
// its serial line on a simulated laser).

#include "LaserLineProbe.h"

#include "lasers/LASER_FIBER.h"
#include "lasers/LASER_JPT_FIBER.h"
#include "lasers/TLaserUVPara.h"
#include "tests/motion/CardFixture.h"
#include "tools/lasersim/LaserSimJptFiber.h"

#include <QElapsedTimer>
#include <clocale>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Requests = QList<QByteArray>;

namespace {

// One setter: the card requests it must cause and its result.
template <class Laser>
struct CardCase
{
    const char *name;
    std::function<bool(Laser &)> call;
    // Compared as a whole list, so the order, the number and the exact text of the requests all
    // count. An empty list means that the call must leave the card alone.
    Requests sent;
    bool result = true;
};

} // namespace

// Opens the simulated card before the test and puts the same card object into both parameter
// records, so a laser configured from either one drives the card whose log the test reads.
// sentBy() and runCases() look at the traffic of one call; requests() alone returns what has been
// logged since the last clearLog().
class FiberLaser : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // A fatal failure here ends SetUp, and Google Test then skips the test body, so no test
        // runs against a card that did not open.
        ASSERT_TRUE(open());
        para.card = &card;
        jptPara.card = &card;
    }
    void TearDown() override
    {
        // CardSilentOrRefusing sets this variable for the whole process. Removing it here, and not
        // at the end of that test, also works when an ASSERT leaves the test early.
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
        CardFixture::TearDown();
    }

    // The log is cleared first, so the returned list holds what the call caused and not the
    // leftovers of set-up or of an earlier call.
    Requests sentBy(const std::function<void()> &call)
    {
        sim->clearLog();
        call();
        return requests();
    }
    template <class Laser>
    void runCases(Laser &laser, const std::vector<CardCase<Laser>> &cases)
    {
        for (const CardCase<Laser> &c : cases) {
            SCOPED_TRACE(c.name);
            // Starts as the opposite of the expected result, so the check below can pass only if
            // the call has really assigned it.
            bool result = !c.result;
            // EXPECT lets the remaining cases run after a failure. They all use the same laser
            // object, so a case that changes its state also affects the cases after it.
            EXPECT_EQ(sentBy([&] { result = c.call(laser); }), c.sent);
            EXPECT_EQ(result, c.result);
        }
    }
    static CardSimFault fault(CardSimFault::Kind kind, const QByteArray &reply = QByteArray())
    {
        CardSimFault f;
        f.kind = kind;
        // The fault must outlast one request: a burst of LASER_FIBER sends three commands while
        // the same fault is in force.
        f.times = -1;
        f.reply = reply;
        return f;
    }

    TFIBERMODELPara para;
    TJPTFIBERMODELPara jptPara;
};

// A JPT laser: the card of the fixture, its serial line on COM<com>.
class JptFiber : public FiberLaser
{
protected:
    static constexpr int com = 4;
    void SetUp() override
    {
        FiberLaser::SetUp();
        ASSERT_TRUE(laserSim.addLaser(com, std::make_unique<LaserSimJptFiber>()));
        // configure() takes the card pointer out of jptPara, so the base SetUp has to run before
        // this line. The port number must be the one the simulated laser was added under.
        ASSERT_TRUE(laser.configure(jptPara, com, QStringLiteral("57600,N,8,1")));
        ASSERT_TRUE(laser.openPort());
        // openPort() alone does not prove that there is a line: the connect test below gets true
        // from it for COM 9, which has no laser. reopen() has to succeed before the probe is
        // attached.
        ASSERT_TRUE(laser.transport().reopen());
        line.reset(new LaserLineProbe(laserSim, com, laser.transport()));
    }

    // What reached the card and the serial line during call.
    struct Sent
    {
        Requests card;
        QByteArray serial;
    };
    Sent sentBoth(const std::function<void()> &call)
    {
        Sent s;
        // The two recorders are nested so that call runs once and both lists describe that same
        // run. Calling it once for each recorder would send the command twice and change the
        // laser's state in between.
        s.card = sentBy([&] { s.serial = line->sentBy(call); });
        return s;
    }

    LaserSimRunner laserSim;
    LASER_JPT_FIBER laser;
    // Holds on to laserSim and to the transport of laser, so it is declared after both: members
    // are destroyed in reverse order, and the probe goes first.
    std::unique_ptr<LaserLineProbe> line;
};

TEST_F(FiberLaser, ConfigureTakesTheCardOfItsOwnRecord)
{
    LASER_FIBER fiber;
    LASER_JPT_FIBER jpt;
    EXPECT_STREQ(fiber.modelName(), "LASER_FIBER");
    EXPECT_STREQ(jpt.modelName(), "LASER_JPT_FIBER");
    const TLaserUVPara bareFiber(TFIBERMODELPara::Type); // the type id without the card field
    // A matching type id is not enough for configure(). These objects are plain base records, and
    // treating them as the derived type would read a card pointer beyond their end.
    const TLaserUVPara bareJpt(TJPTFIBERMODELPara::Type);
    EXPECT_FALSE(fiber.configure(jptPara, 3, QString()));
    EXPECT_FALSE(fiber.configure(bareFiber, 3, QString()));
    EXPECT_FALSE(jpt.configure(para, 3, QStringLiteral("57600,N,8,1")));
    EXPECT_FALSE(jpt.configure(bareJpt, 3, QStringLiteral("57600,N,8,1")));
    // A refused configure() leaves the laser as constructed: no card and port 0, although COM 3
    // was passed in both times.
    EXPECT_EQ(fiber.card(), nullptr);
    EXPECT_EQ(jpt.port(), 0);

    EXPECT_TRUE(fiber.configure(para, 3, QStringLiteral("ignored")));
    EXPECT_EQ(fiber.card(), &card);
    EXPECT_TRUE(jpt.configure(jptPara, 3, QStringLiteral("57600,N,8,1")));
    EXPECT_EQ(jpt.card(), &card);
    EXPECT_EQ(jpt.port(), 3);
    EXPECT_EQ(jpt.settings(), QStringLiteral("57600,N,8,1"));
    // With the four switches off, power, frequency and burst go to the card.
    // ControlSwitchesChooseLineOrCard shows what changes when they are on.
    EXPECT_FALSE(jpt.powerControl() || jpt.pulseControl() || jpt.frequencyControl() || jpt.onOffControl());
    EXPECT_EQ(jpt.frequency(), 0);

    // Without a card nothing is sent and nothing claims success.
    LASER_FIBER cardless;
    TFIBERMODELPara none;
    // configure() accepts a record of the right type even if its card pointer is not set. The
    // failure shows later, in the calls that need the card.
    EXPECT_TRUE(cardless.configure(none, 0, QString()));
    EXPECT_EQ(sentBy([&] {
        EXPECT_FALSE(cardless.openPort());
        EXPECT_FALSE(cardless.connect());
        EXPECT_FALSE(cardless.setPower(50));
        EXPECT_FALSE(cardless.setFrequency(20000));
        EXPECT_FALSE(cardless.setBurstNumber(3));
    }),
              Requests());
}

// Power goes out as ceil(percent * 2.55), held within 0 to 255: 50 gives 127.5 and so M6D128, 150
// gives M6D255 and -5 gives M6D0. Infinity is clamped like any large value, but NaN has no place
// in the range, so the call fails and sends nothing.
TEST_F(FiberLaser, CommandsToTheCard)
{
    LASER_FIBER laser;
    ASSERT_TRUE(laser.configure(para, 0, QString()));
    using L = LASER_FIBER;
    // Both G12 fields carry 500000 / frequency: 20000 gives 25 and 1500 gives 333.333333. Zero and
    // negative frequencies have no usable quotient; they send nothing and still answer true. The
    // order of the last cases matters: connect() comes after closePort() and sends just "ver",
    // which shows that closing the laser left the shared card connected.
    runCases<L>(laser, {
        {"full power", [](L &l) { return l.setPower(100); }, {"M6D255"}},
        {"no power", [](L &l) { return l.setPower(0); }, {"M6D0"}},
        {"power rounded up: ceil(100.215)", [](L &l) { return l.setPower(39.3); }, {"M6D101"}},
        {"half power", [](L &l) { return l.setPower(50); }, {"M6D128"}},
        {"power above 100", [](L &l) { return l.setPower(150); }, {"M6D255"}},
        {"negative power", [](L &l) { return l.setPower(-5); }, {"M6D0"}},
        {"infinite power", [](L &l) { return l.setPower(HUGE_VAL); }, {"M6D255"}},
        {"power that is not a number", [](L &l) { return l.setPower(std::nan("")); }, {}, false},
        {"frequency", [](L &l) { return l.setFrequency(20000); }, {"G12X25.000000Y25.000000"}},
        {"frequency with a fraction", [](L &l) { return l.setFrequency(1500); }, {"G12X333.333333Y333.333333"}},
        {"1 Hz", [](L &l) { return l.setFrequency(1); }, {"G12X500000.000000Y500000.000000"}},
        {"frequency 0: no period", [](L &l) { return l.setFrequency(0); }, {}},
        {"negative frequency", [](L &l) { return l.setFrequency(-20000); }, {}},
        {"burst", [](L &l) { return l.setBurstNumber(7); }, {"FLC PW,0", "FLC PA,0", "FLC QW,7"}},
        {"pulse parameter is only stored", [](L &l) { return l.setPulseParameter(2.5) && l.pulseParameter() == 2.5; },
         {}},
        {"close: the card is not the laser's", [](L &l) { l.closePort(); return true; }, {}},
        {"connect on a connected card", [](L &l) { return l.connect(); }, {"ver"}},
        {"open port sets up the card client only", [](L &l) { return l.openPort(); }, {}},
    });
}

TEST_F(FiberLaser, ConnectOpensACardThatDoesNotAnswer)
{
    LASER_FIBER laser;
    ASSERT_TRUE(laser.configure(para, 0, QString()));
    card.Close();
    // Wait for the disconnection before clearing the log, so that nothing from the old session can
    // be taken for the start of the new one.
    ASSERT_TRUE(waitDisconnected());
    sim->clearLog();
    EXPECT_TRUE(laser.openPort());
    EXPECT_TRUE(laser.connect());
    EXPECT_TRUE(card.isConnected());
    const Requests sent = requests();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.first(), QByteArray("close gmbuf")) << "the card's own open sequence";
    EXPECT_FALSE(sent.contains("ver")) << "a closed card object sends nothing";
    EXPECT_EQ(sentBy([&] { laser.setPower(100); }), Requests{"M6D255"});
}

// The burst sequence ends with the card's 60 ms.
TEST_F(FiberLaser, BurstWaits60Ms)
{
    LASER_FIBER laser;
    ASSERT_TRUE(laser.configure(para, 0, QString()));
    // The wait is measured on a real clock, so KWait must run at full length here; a smaller scale
    // would shorten the very pause under test.
    KWait::setTimeScale(1.0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(laser.setBurstNumber(7));
    EXPECT_GE(clock.elapsed(), LASER_FIBER::burstSettleMs);
    // The log is not cleared in this test, so the count of three also requires that configure()
    // has sent nothing.
    EXPECT_EQ(requests().size(), 3);
}

// First and second laser on the one card object of the machine, the second
// from another thread, as the cutter's worker does.
TEST_F(FiberLaser, TwoLasersShareTheCard)
{
    LASER_FIBER first;
    LASER_FIBER second;
    ASSERT_TRUE(first.configure(para, 0, QString()));
    ASSERT_TRUE(second.configure(para, 0, QString()));
    EXPECT_FALSE(second.setLaserIndex(true)) << "no head selector on the card's outputs";
    sim->clearLog();
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(second.setBurstNumber(i));
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(first.setPower(i));
    worker.join();
    const Requests sent = requests();
    // One request for each of the 20 power settings and three for each of the 20 bursts, 80 in
    // all. The two threads interleave freely, so the test counts requests and does not compare
    // their order.
    EXPECT_EQ(sent.size(), 20 + 3 * 20);
    // 19 * 2.55 is 48.45, rounded up to 49. The neighbour 18 gives 46, so one single call can
    // produce this request.
    EXPECT_EQ(sent.count("M6D49"), 1) << "19 %";
    EXPECT_EQ(sent.count("FLC QW,19"), 1);
    EXPECT_EQ(sent.count("FLC PW,0"), 20);
}

// The card silent or refusing: the setters still answer true, each command
// within the card client's receive time-out.
TEST_F(FiberLaser, CardSilentOrRefusing)
{
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "200");
    LASER_FIBER fiber;
    LASER_JPT_FIBER jpt;
    ASSERT_TRUE(fiber.configure(para, 0, QString()));
    // Port 0 and empty settings are enough, because the switches are off after configure() and the
    // JPT commands below take the card's path.
    ASSERT_TRUE(jpt.configure(jptPara, 0, QString()));
    const struct {
        const char *name;
        int commands;
        std::function<bool()> call;
    } calls[] = {
        {"fiber power", 1, [&] { return fiber.setPower(40); }},
        {"fiber frequency", 1, [&] { return fiber.setFrequency(20000); }},
        {"fiber burst", 3, [&] { return fiber.setBurstNumber(5); }},
        {"JPT power", 1, [&] { return jpt.setPower(40); }},
        {"JPT frequency", 1, [&] { return jpt.setFrequency(20000); }},
        {"JPT burst", 1, [&] { return jpt.setBurstNumber(5); }},
    };
    // The refusing card comes first because silence may cost the connection, and the cases for
    // "[ERR]" need a card that still answers.
    for (const CardSimFault &f : {fault(CardSimFault::Reply, "[ERR]"), fault(CardSimFault::Silence)}) {
        for (const auto &c : calls) {
            SCOPED_TRACE(std::string(c.name) + (f.kind == CardSimFault::Silence ? ", silent card" : ", [ERR]"));
            sim->clearFaults();
            sim->addFault(f);
            QElapsedTimer clock;
            clock.start();
            EXPECT_TRUE(c.call());
            // 200 is the time-out set above; 400 for each command and 1000 overall are slack. A
            // single command may take 1600 ms and the three of the burst 3 * 600 + 1000 = 2800 ms,
            // so a time-out that ignored the variable can show up here.
            EXPECT_LT(clock.elapsed(), c.commands * (200 + 400) + 1000);
        }
    }
    // A card that answers again is reached again.
    sim->clearFaults();
    // The client may or may not have kept the connection through the silent cases. Both are
    // accepted, and the laser reconnects only if it has to.
    if (!card.isConnected()) {
        ASSERT_TRUE(fiber.connect());
    }
    EXPECT_EQ(sentBy([&] { fiber.setFrequency(40000); }), Requests{"G12X12.500000Y12.500000"});
}

// However long the card's reply, it goes into the 50-byte area and no further.
TEST_F(FiberLaser, LongReplyStaysInItsArea)
{
    LASER_FIBER laser;
    ASSERT_TRUE(laser.configure(para, 0, QString()));
    sim->setPrefixHandler("M6D", [](CardSimEngine &, const QByteArray &, CardSimSession &) {
        return CardSimReply::text(QByteArray(400, 'Z'));
    });
    EXPECT_TRUE(laser.setPower(20));
    // The second call shows that the 400 bytes of the first reply did no harm: its own command
    // still goes out intact, with 30 * 2.55 = 76.5 rounded up to 77.
    EXPECT_TRUE(laser.setPower(30));
    EXPECT_EQ(requests(), (Requests{"M6D51", "M6D77"}));
}

// German uses a decimal comma, and printf-style formatting follows LC_NUMERIC. A frequency
// formatted that way would reach the card as "G12X25,000000Y25,000000".
TEST_F(FiberLaser, GermanNumericLocale)
{
    LASER_FIBER laser;
    ASSERT_TRUE(laser.configure(para, 0, QString()));
    // Copied into a string because a later setlocale() call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (tools/install-deps generates it)";
    // EXPECT and not ASSERT from here on: the locale belongs to the whole process, and leaving
    // early would skip its restoration and pass the comma on to later tests.
    EXPECT_EQ(sentBy([&] { EXPECT_TRUE(laser.setFrequency(20000)); }), Requests{"G12X25.000000Y25.000000"});
    EXPECT_EQ(sentBy([&] { EXPECT_TRUE(laser.setPower(39.3)); }), Requests{"M6D101"});
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST_F(JptFiber, ConnectOpensTheLineThenSetsUpTheCard)
{
    laser.closePort();
    KWait::setTimeScale(1.0);
    QElapsedTimer clock;
    clock.start();
    Requests sent = sentBy([&] { EXPECT_TRUE(laser.connect()); });
    EXPECT_GE(clock.elapsed(), LASER_JPT_FIBER::connectSettleMs);
    EXPECT_TRUE(laser.transport().isOpen());
    // "ver" comes from connecting a card that is already connected; the five commands after it are
    // the laser's own set-up, in a fixed order.
    EXPECT_EQ(sent, (Requests{"ver", "SPWM 50000,50", "FLC PA,0", "FLC ES,1", "FLC MO,1", "FLC PW,0"}));
    EXPECT_TRUE(laserSim->received(com).isEmpty()) << "the serial line is only opened";
    KWait::setTimeScale(0.0);

    // An open line stays; a card object that is closed gets opened.
    card.Close();
    ASSERT_TRUE(waitDisconnected());
    sent = sentBy([&] { EXPECT_TRUE(laser.connect()); });
    EXPECT_TRUE(card.isConnected());
    // Guards the mid() below, which needs five entries. How many requests the card's opening takes
    // is left open: the test pins its first one and the five set-up commands at the end.
    ASSERT_GE(sent.size(), 5);
    EXPECT_EQ(sent.first(), QByteArray("close gmbuf"));
    EXPECT_EQ(sent.mid(sent.size() - 5), (Requests{"SPWM 50000,50", "FLC PA,0", "FLC ES,1", "FLC MO,1", "FLC PW,0"}));

    // No serial port: false at once, nothing sent anywhere.
    LASER_JPT_FIBER missing;
    // The card in this record is connected, yet not even "ver" is sent. The serial line is
    // therefore tried first, and its failure ends connect() before the card is touched.
    ASSERT_TRUE(missing.configure(jptPara, 9, QStringLiteral("57600,N,8,1")));
    ASSERT_TRUE(missing.openPort());
    EXPECT_EQ(sentBy([&] { EXPECT_FALSE(missing.connect()); }), Requests());
}

// One laser runs through the table from top to bottom, so the two setControlMode() rows decide
// where the rows after them go. On the line a number becomes three digits, padded with zeros and
// held within 0 to 999: 5 gives 005, 1000 gives 999 and -3 gives 000. frequency() still returns
// the uncapped 1500.
TEST_F(JptFiber, ControlSwitchesChooseLineOrCard)
{
    using L = LASER_JPT_FIBER;
    const struct {
        const char *name;
        std::function<bool(L &)> call;
        Requests card;
        QByteArray serial;
    } cases[] = {
        {"burst to the card", [](L &l) { return l.setBurstNumber(7); }, {"FLC QW 7"}, ""},
        {"frequency to the card", [](L &l) { return l.setFrequency(20000); }, {"G12X25.000000Y25.000000"}, ""},
        {"card frequency beyond the serial field", [](L &l) { return l.setFrequency(1500) && l.frequency() == 1500; },
         {"G12X333.333333Y333.333333"}, ""},
        {"the laser settings' default 50 kHz", [](L &l) { return l.setFrequency(50000); },
         {"G12X10.000000Y10.000000"}, ""},
        {"power to the card", [](L &l) { return l.setPower(50); }, {"M6D128"}, ""},
        {"frequency 0", [](L &l) { return l.setFrequency(0); }, {}, ""},
        {"switches are only stored", [](L &l) { return l.setControlMode(true, true, true, true); }, {}, ""},
        {"power on the laser's own control", [](L &l) { return l.setPower(50); }, {}, ""},
        {"burst on the line", [](L &l) { return l.setBurstNumber(7); }, {}, "$29;007*"},
        {"burst of three digits", [](L &l) { return l.setBurstNumber(123); }, {}, "$29;123*"},
        {"burst beyond the field", [](L &l) { return l.setBurstNumber(1000); }, {}, "$29;999*"},
        {"negative burst", [](L &l) { return l.setBurstNumber(-3); }, {}, "$29;000*"},
        {"frequency field capped at 999", [](L &l) { return l.setFrequency(1500) && l.frequency() == 1500; }, {},
         "$28;999*"},
        {"two digits", [](L &l) { return l.setFrequency(50); }, {}, "$28;050*"},
        {"one digit", [](L &l) { return l.setFrequency(5); }, {}, "$28;005*"},
        {"three digits", [](L &l) { return l.setFrequency(500); }, {}, "$28;500*"},
        {"frequency 0 on the line", [](L &l) { return l.setFrequency(0); }, {}, ""},
        {"negative frequency", [](L &l) { return l.setFrequency(-50); }, {}, ""},
        {"pulse parameter is only stored", [](L &l) { return l.setPulseParameter(4); }, {}, ""},
        {"switches back", [](L &l) { return l.setControlMode(false, false, false, false); }, {}, ""},
        {"burst back on the card", [](L &l) { return l.setBurstNumber(2); }, {"FLC QW 2"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool result = false;
        const Sent sent = sentBoth([&] { result = c.call(laser); });
        // Both paths are compared in every case, so a command that went to the wrong one, or to
        // both, fails even when the expected text is right.
        EXPECT_EQ(sent.card, c.card);
        EXPECT_EQ(sent.serial, c.serial);
        EXPECT_TRUE(result);
    }
    line->onLaser<LaserSimJptFiber>([](LaserSimJptFiber &r) {
        // The last frequency written to the line was 500, since 0 and -50 sent nothing. Register
        // 29 keeps the 000 of the burst -3 because the final burst of 2 went to the card.
        EXPECT_EQ(r.value(28), QByteArray("500"));
        EXPECT_EQ(r.value(29), QByteArray("000"));
    });
    EXPECT_DOUBLE_EQ(laser.pulseParameter(), 4);

    // A closed line sends nothing, and the serial commands fail.
    laser.setControlMode(false, true, true, false);
    laser.closePort();
    laserSim->clearRecords(com);
    // With the switches on, a closed line makes the command fail; it does not fall back to the
    // card, although the card is connected.
    const Requests toCard = sentBy([&] {
        EXPECT_FALSE(laser.setFrequency(60));
        EXPECT_FALSE(laser.setBurstNumber(9));
    });
    EXPECT_EQ(toCard, Requests());
    EXPECT_TRUE(laserSim->received(com).isEmpty());
}

// A serial command is done when its register's frame comes back within
// 250 ms: a silent, garbled, flooding, foreign or other register's reply
// fails it, and the next command still gets its own answer.
TEST_F(JptFiber, SerialRepliesAreJudged)
{
    laser.setControlMode(false, true, true, false);
    const struct {
        const char *name;
        LaserSimFault::Kind kind;
        QByteArray bytes;
    } faults[] = {
        {"silent", LaserSimFault::Silence, ""},
        {"garbled", LaserSimFault::Garble, ""},
        {"not a $ reply", LaserSimFault::Replace, "NAK\r\n"},
        {"the laser's error frame", LaserSimFault::Replace, "$ERR*"},
        {"another register's frame", LaserSimFault::Replace, "$27;070*"},
        {"cut", LaserSimFault::Cut, ""},
        {"flood", LaserSimFault::Flood, "$28;"},
    };
    for (const auto &f : faults) {
        SCOPED_TRACE(f.name);
        // The faults stay in force until they are cleared, so the previous one must go before the
        // next is added, or two would act together.
        laserSim->clearFaults(com);
        LaserSimFault fault;
        fault.kind = f.kind;
        fault.bytes = f.bytes;
        // Matters for the cut: a reply such as $28;070* then stops after "$28;", which names the
        // right register but has neither digits nor an end.
        fault.at = 4;
        fault.size = 16384;
        fault.times = -1;
        laserSim->addFault(com, fault);
        laserSim->clearRecords(com);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(laser.setFrequency(70));
        EXPECT_FALSE(laser.setBurstNumber(8));
        // A wrong reply does not shorten the wait. Whether the laser is silent or sends a foreign
        // frame at once, the two commands together take at least 500 ms.
        EXPECT_GE(clock.elapsed(), 2 * LASER_JPT_FIBER::serialWaitMs) << "each reply is waited for";
        // Each wait, and the turnaround after the first miss.
        EXPECT_LT(clock.elapsed(), 3 * LASER_JPT_FIBER::serialWaitMs + 1000);
        // frequency() returns the value asked for even though the command failed, so it is no
        // proof that the laser has taken it.
        EXPECT_EQ(laser.frequency(), 70);
        // The simulator may record an exchange later than the driver gives up on it, so wait for
        // both before reading them. The positions checked below also show that a failed command is
        // not repeated: a second $28 frame would take the place of $29.
        ASSERT_TRUE(laserSim->waitForExchanges(com, 2, 3000));
        EXPECT_EQ(laserSim->exchanges(com).value(0).request, QByteArray("$28;070*"));
        EXPECT_EQ(laserSim->exchanges(com).value(1).request, QByteArray("$29;008*"));
    }
    laserSim->clearFaults(com);
    EXPECT_TRUE(laser.setFrequency(70)) << "the sound laser's own answer";
    // The frame with a line end after it is the laser's too.
    LaserSimFault crlf;
    crlf.kind = LaserSimFault::Replace;
    crlf.bytes = "$29;008*\r\n";
    laserSim->addFault(com, crlf);
    EXPECT_TRUE(laser.setBurstNumber(8));
    EXPECT_EQ(requests(), Requests()) << "nothing went to the card";
}

// respond() returns how many bytes it has used up. Zero means that the frame is unfinished and
// more input is needed. Of two frames in a row it takes the first 8 bytes and leaves the rest for
// the next call, while malformed input is used up and answered with $ERR*.
TEST(LaserSimJptFiber, AnswersItsDialect)
{
    const struct {
        QByteArray request;
        QByteArray answer;
        int taken;
    } cases[] = {
        {"$28;050*", "$28;050*", 8},
        {"$29;007*$28;001*", "$29;007*", 8},
        {"$28;05", "", 0},
        {"$28;5*", "$ERR*", 6},
        {"$30;005*", "$ERR*", 8},
        {"#1\r\n", "$ERR*", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.constData());
        // A fresh laser for each case, so a register written by one cannot influence the next.
        LaserSimJptFiber laser;
        LaserSimAnswer answer;
        EXPECT_EQ(laser.respond(c.request, answer), c.taken);
        EXPECT_EQ(answer.bytes, c.answer);
    }
    LaserSimJptFiber laser;
    LaserSimAnswer answer;
    laser.respond("$29;042*", answer);
    EXPECT_EQ(laser.value(29), QByteArray("042"));
    EXPECT_TRUE(LaserSimResponder::names().contains(QStringLiteral("jpt-fiber")));
}

// The card simulator's fiber outputs: well-formed commands answered "OK" in
// either buffer state, malformed ones "[ERR]".
TEST_F(FiberLaser, CardSimulatorAnswersTheFiberCommands)
{
    // FLC QW is accepted with a comma and with a space because the two laser classes write it
    // differently: LASER_FIBER sends "FLC QW,7" and LASER_JPT_FIBER sends "FLC QW 7". FLC PW has
    // the comma form alone. G12 needs both X and Y, and SPWM needs both of its numbers.
    const struct {
        const char *request;
        const char *reply;
    } cases[] = {
        {"M6D0", "OK"},           {"M6D255", "OK"},          {"M6D256", "[ERR]"},     {"M6D-1", "[ERR]"},
        {"M6D12x", "[ERR]"},      {"G12X25.000000Y25.000000", "OK"}, {"G12X25Y3", "OK"}, {"G12X25.0", "[ERR]"},
        {"G12XaY1", "[ERR]"},     {"FLC PW,0", "OK"},        {"FLC PA,0", "OK"},      {"FLC QW,7", "OK"},
        {"FLC QW 7", "OK"},       {"FLC ES,1", "OK"},        {"FLC MO,1", "OK"},      {"FLC XX,1", "[ERR]"},
        {"FLC PW 1", "[ERR]"},    {"FLC QW,", "[ERR]"},      {"SPWM 50000,50", "OK"}, {"SPWM 50000,50.0000", "OK"},
        {"SPWM 50000", "[ERR]"},
    };
    // The closed state has to come first: the second pass opens the buffer, and nothing in this
    // test closes it again.
    for (bool buffer : {false, true}) {
        if (buffer) {
            ASSERT_TRUE(card.SendCommand(QStringLiteral("open buffer")));
        }
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.request) + (buffer ? " (buffer open)" : ""));
            EXPECT_EQ(reply(QString::fromLatin1(c.request)), QByteArray(c.reply));
        }
    }
    // Commands given while the buffer was open were answered directly and not stored as lines of a
    // program.
    EXPECT_TRUE(sim->programLines().isEmpty());
}
