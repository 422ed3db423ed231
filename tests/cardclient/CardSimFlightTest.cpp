// The simulated card with physical timing: two sides that take the time their
// lines take and wait for each other, as a flying run drives them.

#include "PelcardFixture.h"

#include "VarnokTest.h"

#include <QByteArray>
#include <QLineF>
#include <QList>
#include <QThread>
#include <cmath>
#include <cstring>

using Lines = QList<QByteArray>;

namespace {

constexpr double step = CardSimFlight::stepSeconds;

class CardSimFlightFixture : public PelcardFixture
{
protected:
    void SetUp() override
    {
        PelcardFixture::SetUp();
        sim->setPhysicalTiming(true);
    }

    QByteArray ask(const QByteArray &request)
    {
        char reply[256];
        std::memset(reply, 0, sizeof reply);
        if (mcc_get_response(1, request.constData(), reply, sizeof reply) != 0)
            return "<failed>";
        return QByteArray(reply);
    }

    // A bare line as the card object sends program lines.
    void line(const QByteArray &text) { EXPECT_EQ(mcc_send_line(1, text.constData()), 0) << text.constData(); }

    // A scanner packet "$nnnn|l1|…|", nnnn its length plus its NUL.
    void packet(const Lines &lines)
    {
        QByteArray body;
        for (const QByteArray &l : lines)
            body += l + '|';
        const QByteArray p = QByteArray("$") + QByteArray::number(6 + body.size() + 1).rightJustified(4, '0') + '|' + body;
        EXPECT_EQ(ask(p), "[CNC]") << p.constData();
    }

    void commands(const Lines &requests)
    {
        for (const QByteArray &r : requests)
            EXPECT_EQ(ask(r), "OK") << r.constData();
    }

    bool idle()
    {
        return VarnokTest::waitUntil([&] { return ask("PR").startsWith("0,"); });
    }

    // The last run of `text` on a side (0 motor, 1 galvo).
    CardSimExecution ran(int side, const QByteArray &text) const
    {
        const QList<CardSimExecution> log = sim->executionLog();
        for (int i = log.size() - 1; i >= 0; --i)
            if (log[i].buffer == side && log[i].line == text)
                return log[i];
        ADD_FAILURE() << "never ran: " << text.constData();
        return CardSimExecution();
    }

    int runs(int side) const
    {
        int n = 0;
        for (const CardSimExecution &e : sim->executionLog())
            n += e.buffer == side;
        return n;
    }
};

double distance(QPointF a, QPointF b)
{
    return QLineF(a, b).length();
}

} // namespace

TEST_F(CardSimFlightFixture, SidesTakeLinesAndStartAndHoldApart)
{
    ASSERT_EQ(ask("open buffer"), "OK");
    ASSERT_EQ(ask("open gmbuf"), "G0");
    EXPECT_FALSE(ask("PR").contains(",S,"));
    // "BSM": bare lines to the motor program, "S" shown until "BSG".
    commands({"BSM", "RE"});
    line("G04D40");
    EXPECT_EQ(sim->programLines(), Lines{"G04D40"});
    EXPECT_TRUE(sim->galvoLines().isEmpty());
    EXPECT_TRUE(ask("PR").startsWith("1,S,"));
    commands({"BSG"});
    packet({"G04D20000"});
    EXPECT_EQ(sim->galvoLines(), Lines{"G04D20000"});
    EXPECT_TRUE(ask("PR").startsWith("2,B,"));

    // The galvo side starts alone; the held motor side waits.
    commands({"R"});
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return runs(1) == 1; }));
    EXPECT_EQ(runs(0), 0);
    EXPECT_EQ(sim->programWaiting(), 1);
    commands({"BSM", "R"});
    ASSERT_TRUE(idle());
    EXPECT_NEAR(ran(0, "G04D40").seconds - ran(0, "G04D40").began, 0.040, step);

    // Holding the galvo side leaves the motor side running; "R" with the
    // motor side selected does not resume the galvo.
    commands({"BSG", "RE"});
    packet({"G04D1000"});
    commands({"BSM"});
    line("G04D5");
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return runs(0) == 2; }));
    commands({"R"});
    QThread::msleep(20);
    EXPECT_EQ(runs(1), 1);
    EXPECT_EQ(sim->galvoWaiting(), 1);
    commands({"BSG", "R"});
    ASSERT_TRUE(idle());
    EXPECT_EQ(runs(1), 2);

    // With only the galvo buffer open every line is the galvo's, also after "BSM".
    ASSERT_EQ(ask("close buffer"), "OK");
    commands({"BSM"});
    line("G04D1");
    EXPECT_EQ(sim->galvoLines().last(), "G04D1");
    EXPECT_EQ(sim->programLines(), (Lines{"G04D40", "G04D5"}));
}

TEST_F(CardSimFlightFixture, LinesTakeTheirPhysicalTime)
{
    ASSERT_EQ(ask("open buffer"), "OK");
    ASSERT_EQ(ask("open gmbuf"), "G0");
    commands({"R", "BSM"});

    struct Case
    {
        const char *what;
        int side;
        Lines setup;
        QByteArray line;
        double seconds;
    };
    const Case cases[] = {
        {"motor feed without acceleration", 0, {"G06D100"}, "G01X10Y0", 0.100},
        {"motor trapezoid d/v + v/a", 0, {"G07X1000", "G06D100"}, "G01X30Y0", 0.300},
        {"galvo dwell in microseconds", 1, {}, "G04D500", 0.0005},
        {"galvo line at its speed", 1, {"G06D1000"}, "G01X10Y0", 0.010},
        {"galvo quarter circle", 1, {"G06D1000", "G00X10Y0"}, "G03X0Y10I-10J0", M_PI * 10 / 2 / 1000},
        {"laser switch after its delay", 1, {}, "M1D200", 0.0002},
        {"motor dwell in milliseconds", 0, {}, "G04D7", 0.007},
        {"platform to a point in one servo period", 0, {}, "G30X1Y2", 0.0001},
    };
    for (const Case &c : cases) {
        commands({c.side == 0 ? QByteArray("BSM") : QByteArray("BSG")});
        if (c.side == 0) {
            for (const QByteArray &l : c.setup + Lines{c.line})
                line(l);
        } else {
            packet(c.setup + Lines{c.line});
        }
        ASSERT_TRUE(idle()) << c.what;
        const CardSimExecution e = ran(c.side, c.line);
        EXPECT_NEAR(e.seconds - e.began, c.seconds, step + 1e-9) << c.what;
    }
    EXPECT_EQ(sim->platformPosition(), QPointF(1, 2));

    // The laser came on 200 µs after "M1D200" began, and the arc marked
    // while it was on lies on its circle.
    const CardSimExecution on = ran(1, "M1D200");
    EXPECT_TRUE(on.laserOn);
    EXPECT_FALSE(ran(1, "G03X0Y10I-10J0").laserOn);
    commands({"BSG"});
    packet({"M2"});
    ASSERT_TRUE(idle());
    sim->clearFlightTrace();
    packet({"G00X10Y0", "M1", "G03X0Y10I-10J0", "M2"});
    ASSERT_TRUE(idle());
    const QList<QVector<QPointF>> marked = sim->markedPaths();
    ASSERT_EQ(marked.size(), 1);
    // The follow zero and the platform (1, 2) shift the tool point off the target.
    ASSERT_GT(marked[0].size(), 100);
    for (const QPointF &p : marked[0])
        EXPECT_NEAR(distance(p - QPointF(1, 2), QPointF(0, 0)), 10.0, 0.001);
    EXPECT_NEAR(distance(marked[0].first(), QPointF(11, 2)), 0.0, 1e-9);
    EXPECT_NEAR(distance(marked[0].last(), QPointF(1, 12)), 0.0, 1e-9);

    // Samples: one servo period each, I10 in µs (100 while 0).
    for (int servo : {0, 250}) {
        ASSERT_EQ(ask("I10=" + QByteArray::number(servo)), "OK");
        commands({"RE"}); // all of them in before the first runs
        Lines samples;
        for (int i = 0; i < 1000; ++i) {
            samples << "G88X" + QByteArray::number(i * 0.01, 'f', 3) + "Y0.000U0.000V0.000M0D0";
            if (samples.size() == 100) {
                packet(samples);
                samples.clear();
            }
        }
        sim->clearExecutionLog();
        commands({"R"});
        ASSERT_TRUE(idle());
        QList<CardSimExecution> run;
        for (const CardSimExecution &e : sim->executionLog())
            if (e.line.startsWith("G88"))
                run << e;
        ASSERT_EQ(run.size(), 1000);
        EXPECT_NEAR(run.last().seconds - run.first().began, 1000 * (servo ? servo : 100) * 1e-6, step) << servo;
    }
}
