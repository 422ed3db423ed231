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
#include <limits>

using Lines = QList<QByteArray>;

namespace {

// The simulation advances in steps, so a line can end up to one step after its due time. Timing
// checks therefore allow this much, even for a sequence of many lines.
constexpr double step = CardSimFlight::stepSeconds;

// Lines reach the simulated card by two routes, bare lines and packets, and the card's selected
// side decides which program takes them. Tests therefore send "BSM" or "BSG" before line() or
// packet(), wait with idle(), and then read the execution log. That log holds the begin and end of
// each finished line in simulated seconds.
class CardSimFlightFixture : public PelcardFixture
{
protected:
    void SetUp() override
    {
        PelcardFixture::SetUp();
        sim->setPhysicalTiming(true);
    }

    // A bare line as the card object sends program lines.
    void line(const QByteArray &text) { EXPECT_EQ(mcc_send_line(1, text.constData()), 0) << text.constData(); }

    // A scanner packet "$nnnn|l1|…|", nnnn its length plus its NUL.
    void packet(const Lines &lines)
    {
        QByteArray body;
        for (const QByteArray &l : lines)
            body += l + '|';
        // The 6 counts "$nnnn|" and the 1 the closing NUL. For the single line "G04D20000" the
        // body with its bar has 10 characters, so the length is 6 + 10 + 1 = 17 and the packet
        // reads "$0017|G04D20000|". The padding does not cut a longer number, so a packet must
        // stay below 10000.
        const QByteArray p = QByteArray("$") + QByteArray::number(6 + body.size() + 1).rightJustified(4, '0') + '|' + body;
        EXPECT_EQ(ask(p), "[CNC]") << p.constData();
    }

    // Suited only to requests answered with a plain "OK". Opening the galvo buffer answers "G0",
    // and the gate can answer "[CNC]" when it is queued, so those are asked directly.
    void commands(const Lines &requests)
    {
        for (const QByteArray &r : requests)
            EXPECT_EQ(ask(r), "OK") << r.constData();
    }

    // The first field of the "PR" answer counts the lines outstanding on both sides together. A
    // side that is held with lines left, or that waits for a partner line which never comes, keeps
    // the count above zero. The wait then runs out and returns false, so callers assert the
    // result.
    bool idle()
    {
        return VarnokTest::waitUntil([&] { return ask("PR").startsWith("0,"); });
    }

    // The last run of `text` on a side (0 motor, 1 galvo).
    CardSimExecution ran(int side, const QByteArray &text) const
    {
        // The search runs backwards because the same text can be sent several times in a test, and
        // the latest run is the one meant. A missing line records a failure but does not end the
        // test; the caller goes on with a default execution.
        const QList<CardSimExecution> log = sim->executionLog();
        for (int i = log.size() - 1; i >= 0; --i)
            if (log[i].buffer == side && log[i].line == text)
                return log[i];
        ADD_FAILURE() << "never ran: " << text.constData();
        return CardSimExecution();
    }

    int runs(int side) const
    {
        // A line enters the log when it has finished, so one that is still waiting in progress is
        // not counted here.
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
    // The 20 ms galvo dwell has finished while the motor's line still waits, because "R" released
    // just the selected side and "RE" had been sent to the motor.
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
    // The held dwell lasts 1 ms, so 20 ms would be ample for it to run if "R" on the motor side
    // had released the galvo as well. The unchanged count shows that it did not.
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
    // The cases run in order and build on each other. The first leaves the platform at x = 10, so
    // the second travels 20 mm: 20 / 100 + 100 / 1000 = 0.3 s. The quarter circle starts at (10,
    // 0) and takes its 15.7 mm at 1000 mm/s, about 15.7 ms. Reordering the rows would change these
    // times.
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
    // The laser is still on from the table, so it is switched off and the trace cleared first. The
    // next "M1" to "M2" then yields exactly one marked path. With the platform at (1, 2) the arc's
    // ends (10, 0) and (0, 10) appear at (11, 2) and (1, 12).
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

TEST_F(CardSimFlightFixture, SidesWaitForEachOtherAndFollowThePlatform)
{
    ASSERT_EQ(ask("open buffer"), "OK");
    ASSERT_EQ(ask("open gmbuf"), "G0");

    // The motor's "G85D1"/"G85D2" pair waits for the galvo's "G86N".
    commands({"BSM"});
    for (const QByteArray &l : Lines{"G85D1", "G85D2", "G04D1"})
        line(l);
    // "G85D1" finishes at once, but "G85D2" stays in progress because the galvo side is still held
    // and has not reached its "G86N0". The log therefore shows a single motor line.
    QThread::msleep(30);
    EXPECT_EQ(runs(0), 1);
    commands({"BSG"});
    packet({"G04D3000", "G86N0"});
    commands({"R"});
    ASSERT_TRUE(idle());
    EXPECT_NEAR(ran(0, "G85D2").seconds, ran(1, "G86N0").seconds, 1e-12);
    EXPECT_NEAR(ran(1, "G86N0").seconds - ran(1, "G04D3000").began, 0.003, step);

    // A galvo "G87" after "G86N 0" waits until the motor's "G85D1" has run;
    // "open gmbuf" starts both counts again (else the old motor count would
    // release it at once).
    ASSERT_EQ(ask("open gmbuf"), "G0");
    packet({"G86N0", "G87", "G04D10"});
    commands({"R", "BSM"});
    QThread::msleep(30);
    EXPECT_EQ(sim->galvoWaiting(), 1); // "G87" in progress, "G04D10" behind it
    line("G04D20");
    line("G85D1");
    ASSERT_TRUE(idle());
    EXPECT_NEAR(ran(1, "G87").seconds, ran(0, "G85D1").seconds, 1e-12);
    EXPECT_NEAR(ran(0, "G85D1").seconds - ran(0, "G04D20").began, 0.020, step);

    // Following: a target between "G81" and "G82" is a drawing point.
    EXPECT_EQ(ask("FG Z10,5"), "OK");
    EXPECT_EQ(ask("FG T120"), "OK");
    EXPECT_EQ(ask("FG Zx,5"), "[ERR]");
    EXPECT_EQ(sim->followZero(), QPointF(10, 5));
    EXPECT_EQ(sim->followTime(), 120.0);
    line("G06D10000");
    line("G01X110Y105");
    commands({"BSG"});
    ASSERT_EQ(ask("open gmbuf"), "G0");
    packet({"G06D1000", "G81", "G01X101Y100", "G82", "G01X1Y2", "G88X101Y100U110V105M0D0",
            "G88X101Y100U111V105M0D0"});
    commands({"R"});
    ASSERT_TRUE(idle());
    // The tool point is the platform minus the follow zero plus the deflection. In the first row
    // (110, 105) - (10, 5) gives (100, 100), so reaching (101, 100) takes a deflection of (1, 0).
    // A "G88" names the tool point in X and Y and the platform in U and V; moving U to 111 brings
    // the deflection down to (0, 0).
    const struct
    {
        QByteArray line;
        QPointF platform, deflection, tool;
    } expected[] = {
        {"G01X101Y100", {110, 105}, {1, 0}, {101, 100}},
        {"G01X1Y2", {110, 105}, {1, 2}, {101, 102}}, // after "G82" the target is the deflection
        {"G88X101Y100U110V105M0D0", {110, 105}, {1, 0}, {101, 100}},
        {"G88X101Y100U111V105M0D0", {111, 105}, {0, 0}, {101, 100}},
    };
    for (const auto &x : expected) {
        const CardSimExecution e = ran(1, x.line);
        EXPECT_NEAR(distance(e.platform, x.platform), 0, 1e-9) << x.line.constData();
        EXPECT_NEAR(distance(e.deflection, x.deflection), 0, 1e-9) << x.line.constData();
        EXPECT_NEAR(distance(e.tool, x.tool), 0, 1e-9) << x.line.constData();
    }
    EXPECT_NEAR(distance(sim->platformPosition(), QPointF(111, 105)), 0, 1e-9);
}

// The frame of reference changes at "G81" and at "G82", and neither change may move the galvo.
// Before following, the deflection (2, 1) points at (32, 21); the target (33, 22) then needs (3,
// 2), which is kept after "G82". A dwell placed behind each switch records the position before the
// next move hides a jump.
TEST_F(CardSimFlightFixture, FollowingStartsAndEndsWhereTheGalvoPoints)
{
    // The platform at machine (40, 25), drawing (30, 20) with the zero (10, 5).
    EXPECT_EQ(ask("FG Z10,5"), "OK");
    ASSERT_EQ(ask("open buffer"), "OK");
    line("G06D0");
    line("G01X40Y25");
    commands({"BSG"});
    ASSERT_EQ(ask("open gmbuf"), "G0");
    // The small field makes a mix-up visible: if the target (33, 22) were taken as a deflection
    // while following, it would lie far beyond 5 and set the overflow flag checked at the end.
    sim->setGalvoHalfField(5);
    packet({"G06D1000", "G01X2Y1", "G81", "G04D10", "G01X33Y22", "G82", "G04D20", "G01X0Y0"});
    commands({"R"});
    ASSERT_TRUE(idle());
    const struct
    {
        QByteArray line;
        QPointF deflection, tool;
    } expected[] = {
        {"G01X2Y1", {2, 1}, {32, 21}},
        {"G04D10", {2, 1}, {32, 21}},    // "G81" held the tool point: no jump
        {"G01X33Y22", {3, 2}, {33, 22}}, // a drawing point while following
        {"G04D20", {3, 2}, {33, 22}},    // "G82" held the deflection: no jump
        {"G01X0Y0", {0, 0}, {30, 20}},
    };
    for (const auto &x : expected) {
        const CardSimExecution e = ran(1, x.line);
        EXPECT_NEAR(distance(e.deflection, x.deflection), 0, 1e-9) << x.line.constData();
        EXPECT_NEAR(distance(e.tool, x.tool), 0, 1e-9) << x.line.constData();
    }
    // Following never came near the half field.
    EXPECT_EQ(sim->overflowFlag(), 0);
}

TEST_F(CardSimFlightFixture, OverflowDotsAndVersion)
{
    ASSERT_EQ(ask("open buffer"), "OK");
    sim->setGalvoHalfField(5);
    // A deflection beyond the half field after "G81" sets bit 1 for x, 2 for y.
    const struct
    {
        QByteArray target;
        int flag;
    } overflows[] = {{"G01X6Y0", 1}, {"G01X0Y-6", 2}, {"G01X-6Y6", 3}, {"G01X5Y-5", 0}};
    // The platform stands at zero and no follow zero is set, so each target is its own deflection.
    // (-6, 6) exceeds the field on both axes and gives 1 + 2 = 3, while (5, -5) lies exactly on
    // the limit and gives 0. The earlier move to (9, 9) must not count, as it comes before "G81".
    // Opening the galvo buffer clears the flag between cases.
    for (const auto &o : overflows) {
        ASSERT_TRUE(ask("open gmbuf").startsWith("G"));
        EXPECT_TRUE(ask("PR").endsWith(",0,0,R"));
        packet({"G06D0", "G00X9Y9", "G81", o.target});
        commands({"R"});
        ASSERT_TRUE(idle());
        EXPECT_EQ(ask("PR"), "0,I,0," + QByteArray::number(o.flag) + ",R") << o.target.constData();
        EXPECT_EQ(sim->overflowFlag(), o.flag);
    }
    // Before the first move after "G81" a deflection out of range is not an overflow.
    ASSERT_TRUE(ask("open gmbuf").startsWith("G"));
    EXPECT_EQ(sim->overflowFlag(), 0);
    packet({"G01X9Y0", "G81", "G04D10", "G82"});
    commands({"R"});
    ASSERT_TRUE(idle());
    EXPECT_EQ(sim->overflowFlag(), 0);

    // Dots wait for the platform; one never reached is missed once the
    // platform has had nothing left to do for a while.
    ASSERT_TRUE(ask("open gmbuf").startsWith("G"));
    // Each dot carries its place, a value and a radius of 0.1 mm. The path along y = 0 passes the
    // second dot at 0.05 mm, inside its radius, but the third at 3 mm. That one can end only as
    // missed, after which the dwell behind it runs and the side becomes idle.
    packet({"G89X10Y0D7R0.1", "G89X12Y0.05D8R0.1", "G89X14Y3D9R0.1", "G04D5"});
    commands({"R"});
    QThread::msleep(20);
    EXPECT_TRUE(sim->firedDots().isEmpty());
    commands({"BSM"});
    packet({"G06D100", "G01X20Y0"}); // one packet of platform lines
    ASSERT_TRUE(idle());
    const QList<CardSimDot> dots = sim->firedDots();
    ASSERT_EQ(dots.size(), 3);
    const struct
    {
        QPointF at;
        int value;
        bool missed;
    } wanted[] = {{{10, 0}, 7, false}, {{12, 0.05}, 8, false}, {{14, 3}, 9, true}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dots[i].at, wanted[i].at) << i;
        EXPECT_EQ(dots[i].value, wanted[i].value) << i;
        EXPECT_EQ(dots[i].missed, wanted[i].missed) << i;
        if (!dots[i].missed)
            EXPECT_LE(distance(dots[i].platform, dots[i].at), 0.1 + 1e-9) << i;
    }
    // Fired while the platform passed, 0.1 mm before the point at 100 mm/s.
    const double start = ran(0, "G01X20Y0").began;
    EXPECT_NEAR(dots[0].seconds - start, 0.099, step);
    EXPECT_NEAR(dots[2].platform.x(), 20.0, 1e-9);

    // "ver" tells the FPGA's features only when set; nothing else changes.
    EXPECT_EQ(ask("ver"), "VSIM MCC:20231115");
    sim->setFpgaFeatures(1.0, 0x60);
    EXPECT_EQ(ask("ver"), "VSIM MCC:20231115 FPGA:1.00[60]");
    EXPECT_EQ(ask("version"), "VSIM MCC:20231115");
    // The second field reads "S" because the motor side is still selected from the dot run. The
    // same idle card answers "I" when the galvo side is selected.
    EXPECT_EQ(ask("PR"), "0,S,0,0,R");
    sim->clearFpgaFeatures();
    EXPECT_EQ(ask("ver"), "VSIM MCC:20231115");

    // The flying gate.
    commands({"gatgat"});
    EXPECT_TRUE(sim->flyingGate());
    commands({"endgat"});
    EXPECT_FALSE(sim->flyingGate());
    // A gate switched at once belongs to neither program and is logged under buffer -1. ran()
    // itself reports a failure when no such entry exists.
    EXPECT_EQ(ran(-1, "gatgat").line, "gatgat");
}

namespace {

// Every point of the trace within tolerance of the mark, and every vertex of
// the mark within tolerance of the trace, ends matching.
void expectTraceIsMark(const QVector<QPointF> &trace, const QVector<QPointF> &mark, const char *what)
{
    // Distance from a point to the nearest segment. The position along a segment is limited to 0
    // to 1, so beyond an end the end point counts: for (3, 1) and the segment from (0, 0) to (2,
    // 0) it is 6 / 4 = 1.5, cut to 1, giving about 1.414. A repeated vertex has length zero and
    // uses position 0 instead of dividing by zero.
    auto toPolyline = [](QPointF p, const QVector<QPointF> &line) {
        double best = std::numeric_limits<double>::infinity();
        for (int i = 0; i + 1 < line.size(); ++i) {
            const QPointF a = line[i], ab = line[i + 1] - a;
            const double len2 = QPointF::dotProduct(ab, ab);
            const double t = len2 > 0 ? qBound(0.0, QPointF::dotProduct(p - a, ab) / len2, 1.0) : 0.0;
            best = std::min(best, distance(p, a + ab * t));
        }
        return line.size() == 1 ? distance(p, line[0]) : best;
    };
    // This must come before first() and last(), which need a non-empty trace. A failed assertion
    // leaves only this function, so the calling test goes on with its next mark.
    ASSERT_FALSE(trace.isEmpty()) << what;
    EXPECT_NEAR(distance(trace.first(), mark.first()), 0, 0.001) << what;
    EXPECT_NEAR(distance(trace.last(), mark.last()), 0, 0.001) << what;
    // Both directions are needed. A trace that covers half of the mark would pass the first loop,
    // and one that strays from the mark but touches its vertices would pass the second.
    for (const QPointF &p : trace)
        EXPECT_LE(toPolyline(p, mark), 0.001) << what;
    for (const QPointF &v : mark)
        EXPECT_LE(toPolyline(v, trace), 0.001) << what;
}

} // namespace

// These tests send whole programs with both sides prepared in advance, as a flying run does. The
// time scale shortens the real waiting; the order of the lines and the positions they reach are
// what the tests check.
class CardSimFlyingRuns : public CardSimFlightFixture
{
protected:
    void SetUp() override
    {
        CardSimFlightFixture::SetUp();
        sim->setTimeScale(0.02);
        sim->setFpgaFeatures(1.0, 0x60);
    }

    // The scanner's packets: at most `per` lines each.
    void packets(const Lines &lines, int per = 40)
    {
        for (int i = 0; i < lines.size(); i += per)
            packet(lines.mid(i, per));
    }

    void motorLines(const Lines &lines)
    {
        for (const QByteArray &l : lines)
            line(l);
    }

    // The end of both run loops: galvo wait, motor wait, gate, buffers.
    void finishRun()
    {
        // The galvo side must be selected when this is called, since the expected "I" in the
        // answer becomes "S" with the motor side selected. The zero in the fourth field also
        // proves that no deflection left the galvo field during the run.
        ASSERT_TRUE(idle());
        EXPECT_TRUE(ask("PR").startsWith("0,I,0,0,")) << ask("PR").constData();
        commands({"endgat", "close buffer", "close gmbuf"});
        EXPECT_EQ(sim->programWaiting(), 0);
        EXPECT_EQ(sim->galvoWaiting(), 0);
    }
};

TEST_F(CardSimFlyingRuns, SplitJobOfTwoWindows)
{
    // Windows and marks are given in drawing coordinates, while the motor lines need machine
    // coordinates and so have the zero added. Position (40, 5) of the second window is sent as
    // "G01X140.000Y55.000".
    const QPointF zero(100, 50);
    const QList<QList<QPointF>> windows = {{{0, 0}, {10, 0}, {20, 0}}, {{40, 5}, {50, 5}}};
    const QList<QVector<QPointF>> marks = {{{0, 1}, {5, 1}}, {{40, -1}, {45, 2}}, {{41, 0}, {42, 0}, {42, 1}}};
    const QList<QList<int>> windowMarks = {{0}, {1, 2}};
    auto xy = [](const char *code, QPointF p) {
        return code + QByteArray("X") + QByteArray::number(p.x(), 'f', 3) + "Y" + QByteArray::number(p.y(), 'f', 3);
    };

    ASSERT_EQ(ask("open buffer"), "OK");
    commands({"RE", "FG Z100.0000,50.0000", "FG T100"});
    motorLines({"G07X5000.000", "G08X5.0Y0.3"});
    // Positions are numbered through all windows: the first holds 0 to 2, the second 3 and 4.
    // lastOrder becomes {2, 4}, so the motor closes the windows with "G86N2" and "G86N4", and the
    // galvo opens them with "G86N0" and "G86N3".
    int order = 0;
    QList<int> lastOrder;
    for (const auto &w : windows) {
        for (int j = 0; j < w.size(); ++j, ++order) {
            motorLines({j == 0 ? "G06D200.000" : "G06D50.000", xy("G01", w[j] + zero)});
            // The pair follows the window's first position alone. "G85D1" releases the galvo's
            // "G87" once the platform has arrived, and "G85D2" keeps the platform there until the
            // galvo has reached its "G86N". The later positions are then passed while marking goes
            // on.
            if (j == 0)
                motorLines({"G04D20", "G85D1", "G85D2"});
        }
        lastOrder << order - 1;
        motorLines({"G04D50", "G86N" + QByteArray::number(order - 1)});
    }
    ASSERT_EQ(ask("open gmbuf"), "G0");
    commands({"RE"});
    Lines galvo{"M13D5.00", "G81"};
    for (int w = 0; w < windows.size(); ++w) {
        galvo << "G86N" + QByteArray::number(w == 0 ? 0 : lastOrder[0] + 1) << "G87";
        for (int m : windowMarks[w]) {
            galvo << "G06D3000.000" << xy("G00", marks[m][0]) << "M1D100" << "G06D500.000";
            for (int k = 1; k < marks[m].size(); ++k)
                galvo << xy("G01", marks[m][k]);
            galvo << "M2D100";
        }
        galvo << "G85D1" << "G85D2";
    }
    galvo << "G82" << "G06D3000.000" << "G01X0Y0";
    packets(galvo);
    commands({"gatgat", "BSM", "R", "BSG", "R"});
    finishRun();

    // Each window's marks began only once the platform stood at its first position.
    const QList<CardSimExecution> log = sim->executionLog();
    // The log is walked with the index of the window reached last. A laser switch before the first
    // arrival finds -1 and stops the test. The bound is checked before windows[window + 1] is
    // read, so motor lines after the last window cannot index past the list.
    int window = -1;
    double arrived = -1;
    for (const CardSimExecution &e : log) {
        if (e.buffer == 0 && e.line.startsWith("G01") && window + 1 < windows.size()
            && e.line == xy("G01", windows[window + 1][0] + zero)) {
            ++window;
            arrived = e.seconds;
        }
        if (e.buffer == 1 && e.line == "M1D100") {
            ASSERT_GE(window, 0);
            EXPECT_GE(e.began, arrived) << "window " << window;
        }
    }
    EXPECT_EQ(window, 1);
    const QList<QVector<QPointF>> marked = sim->markedPaths();
    ASSERT_EQ(marked.size(), marks.size());
    // The platform moved while these marks were made, yet they are compared in drawing coordinates
    // without any correction. They match only if the galvo made up for the platform's movement all
    // along.
    for (int m = 0; m < marks.size(); ++m)
        expectTraceIsMark(marked[m], marks[m], qPrintable(QStringLiteral("mark %1").arg(m)));
    EXPECT_NEAR(distance(sim->platformPosition(), windows[1][1] + zero), 0, 1e-9);
}

TEST_F(CardSimFlyingRuns, IfovSamplesMarkTheirPointsWhileOn)
{
    const QPointF zero(20, 10);
    struct Point
    {
        QPointF plat, galvo;
        int cmd;
    };
    // The platform moves 0.1 mm per sample while the galvo's y follows a parabola that starts at
    // 900 * 0.002 = 1.8. The galvo is sent to Y1.8000 before following starts for that reason.
    // Sample 10 switches the laser on and sample 40 switches it off.
    QList<Point> points;
    for (int i = 0; i < 60; ++i)
        points.append({{i * 0.1, 0.0}, {0.0, (i - 30) * (i - 30) * 0.002}, i == 10 ? 1 : i == 40 ? 2 : 0});

    ASSERT_EQ(ask("ver"), "VSIM MCC:20231115 FPGA:1.00[60]");
    ASSERT_EQ(ask("open buffer"), "OK");
    ASSERT_EQ(ask("open gmbuf"), "G0");
    commands({"RE", "FG Z20.0000,10.0000", "FG T100", "BSM"});
    const Point &p0 = points.first();
    motorLines({"G07X5000.000", "G06D200.000",
                "G00X" + QByteArray::number(zero.x() + p0.plat.x(), 'f', 4) + "Y"
                    + QByteArray::number(zero.y() + p0.plat.y(), 'f', 4),
                "G85D2", "G86"});
    commands({"BSG"});
    packet({"G06D100.000", "G01X0.0000Y1.8000", "G04D100", "G86", "G85D2"});
    commands({"gatgat", "R"});
    Lines galvo{"G12X5.000Y45.000", "M13D5.00", "M14D0.00", "G81"};
    for (const Point &p : points) {
        // X and Y carry the drawing point, U and V the platform in machine coordinates. Sample 10
        // has the platform offset (1, 0) and the deflection (0, 0.8), so it is sent as
        // "G88X1.000Y0.800U21.000V10.000M1D0".
        const QPointF x = p.plat + p.galvo, u = zero + p.plat;
        galvo << QString::asprintf("G88X%.3fY%.3fU%.3fV%.3fM%dD%d", x.x(), x.y(), u.x(), u.y(), p.cmd, 0).toLatin1();
    }
    galvo << "G04D100" << "G82" << "G01X0Y0" << "G04D100";
    packets(galvo);
    commands({"BSM"});
    ASSERT_TRUE(idle());
    commands({"BSG"});
    finishRun();

    const QList<QVector<QPointF>> marked = sim->markedPaths();
    ASSERT_EQ(marked.size(), 1);
    ASSERT_EQ(marked[0].size(), 30); // samples 10 to 39: on at 10, off at 40
    // The tolerance leaves room for the three decimals sent, which can shift a coordinate by at
    // most 0.0005.
    for (int i = 0; i < 30; ++i) {
        const Point &p = points[10 + i];
        EXPECT_NEAR(distance(marked[0][i], p.plat + p.galvo), 0, 0.0006) << i;
    }
}

TEST_F(CardSimFlyingRuns, DotStreamFiresEveryDotOnceInOrder)
{
    const QPointF zero(30, 20);
    ASSERT_EQ(ask("open buffer"), "OK");
    ASSERT_EQ(ask("open gmbuf"), "G0");
    commands({"RE", "FG Z30.0000,20.0000", "FG T100", "BSM"});
    motorLines({"G07X5000.000", "G06D200.000", "G00X30.0000Y20.0000", "G85D2", "G86"});
    commands({"BSG"});
    packet({"G06D100.000", "G01X0.0000Y0.0000", "G04D100", "G86", "G85D2"});
    commands({"gatgat", "R"});
    packet({"G12X5.000Y45.000", "M13D5.00", "M14D0.00", "G81"});

    const QList<QPointF> dots = {{2, 0}, {4, 0.05}, {6, -0.05}, {8, 0}};
    // The dots are queued on the galvo side before the platform gets its path, so each is already
    // waiting when the platform comes by. Unlike marks, they are given in machine coordinates,
    // with the zero added.
    commands({"BSG"});
    Lines dotLines;
    for (int i = 0; i < dots.size(); ++i)
        dotLines << QString::asprintf("G89X%fY%fD%dR0.1", zero.x() + dots[i].x(), zero.y() + dots[i].y(), 100 + i)
                        .toLatin1();
    packets(dotLines);
    commands({"BSM"});
    Lines platform;
    // The path covers 10 mm in 201 points, 0.05 mm apart. That is finer than the dots' radius of
    // 0.1 mm, so some point falls within reach of every dot, also of those 0.05 mm beside the
    // path. In packets of 50 the last one carries a single line.
    for (int i = 0; i <= 200; ++i)
        platform << QString::asprintf("G30X%.3fY%.3f", zero.x() + i * 0.05, zero.y()).toLatin1();
    packets(platform, 50);
    commands({"BSG"});
    packet({"G04D100", "G82", "G01X0Y0", "G04D100"});
    commands({"BSM"});
    ASSERT_TRUE(idle());
    commands({"BSG"});
    finishRun();

    const QList<CardSimDot> fired = sim->firedDots();
    ASSERT_EQ(fired.size(), dots.size());
    // The value 100 + i names the dot, so the comparison catches a swapped order as well as a
    // repeated or lost dot. Firing times must grow strictly, so no two dots may fire at the same
    // instant.
    for (int i = 0; i < dots.size(); ++i) {
        EXPECT_FALSE(fired[i].missed) << i;
        EXPECT_EQ(fired[i].value, 100 + i) << i;
        EXPECT_LE(distance(fired[i].platform, dots[i] + zero), 0.1 + 1e-9) << i;
        if (i > 0)
            EXPECT_GT(fired[i].seconds, fired[i - 1].seconds) << i;
    }
}

namespace {

// The largest distance of a chord's middle from a curve, by the curve's
// distance function: the points of a trace lie on it, their chords near it.
template<typename Off>
double worstChord(const QVector<QPointF> &trace, Off off)
{
    double worst = 0.0;
    for (int i = 0; i < trace.size(); ++i) {
        // The trace points alone would pass even when they are too far apart. On a circle of
        // radius 10 a chord of 1 mm has its middle 0.0125 mm inside, well over the 0.001 the tests
        // allow. An empty trace yields 0, so callers first make sure that a path exists.
        worst = std::max(worst, off(trace[i]));
        if (i > 0)
            worst = std::max(worst, off((trace[i - 1] + trace[i]) / 2));
    }
    return worst;
}

} // namespace

TEST_F(CardSimFlightFixture, PositionTriggersFireAlongThePlatformPath)
{
    ASSERT_EQ(ask("open buffer"), "OK");
    ASSERT_EQ(ask("open gmbuf"), "G0");
    // The galvo waits for the third trigger: "G87" after "G86N2".
    packet({"G86N2", "G87", "G04D1"});
    // "R" releases the galvo, which runs into its "G87" and waits there. The motor side is then
    // held, so the lines that follow stay queued and the gate has to join them in order.
    commands({"R", "BSM", "RE"});
    // Behind lines still to run the gate is a program line; a 10 mm path
    // with a corner after it.
    for (const QByteArray &l : Lines{"G06D100", "M21D3"})
        line(l);
    EXPECT_EQ(ask("gatgat"), "[CNC]");
    for (const QByteArray &l : Lines{"G01X6Y0", "G01X6Y4", "G04D5"})
        line(l);
    EXPECT_EQ(ask("endgat"), "[CNC]");
    line("M21D0");
    EXPECT_FALSE(sim->flyingGate());
    EXPECT_EQ(sim->programLines(), (Lines{"G06D100", "M21D3", "gatgat", "G01X6Y0", "G01X6Y4", "G04D5", "endgat", "M21D0"}));
    QThread::msleep(20);
    EXPECT_EQ(sim->galvoWaiting(), 1); // "G87" in progress
    commands({"R"});
    ASSERT_TRUE(idle());
    EXPECT_FALSE(sim->flyingGate());

    // The spacing of 3 mm is measured along the path, not along an axis, and the first trigger
    // fires at the gate itself. The 10 mm path gives triggers at 0, 3, 6 and 9 mm; the last lies 3
    // mm up the second leg, at (6, 3). The third one, at the corner, releases the galvo's "G87".
    const struct
    {
        QPointF platform;
        double travelled;
    } wanted[] = {{{0, 0}, 0}, {{3, 0}, 3}, {{6, 0}, 6}, {{6, 3}, 9}};
    QList<CardSimTrigger> fired = sim->firedTriggers();
    ASSERT_EQ(fired.size(), 4);
    const double start = ran(0, "G01X6Y0").began;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(distance(fired[i].platform, wanted[i].platform), 0, 1e-9) << i;
        EXPECT_NEAR(fired[i].travelled, wanted[i].travelled, 1e-9) << i;
        EXPECT_NEAR(fired[i].seconds - start, wanted[i].travelled / 100, step) << i;
    }
    EXPECT_EQ(sim->triggerCount(), 4);
    EXPECT_NEAR(ran(1, "G87").seconds, fired[2].seconds, 1e-12);
    EXPECT_EQ(ran(0, "gatgat").line, "gatgat");

    // "open gmbuf" starts the count again; no gate, no triggers; the
    // spacing counts from the gate, in fractions too.
    ASSERT_EQ(ask("open gmbuf"), "G0");
    EXPECT_EQ(sim->triggerCount(), 0);
    commands({"BSM"});
    line("G01X6Y14");
    ASSERT_TRUE(idle());
    EXPECT_EQ(sim->firedTriggers().size(), 4);
    line("M21D1.5");
    ASSERT_TRUE(idle());
    // The motor side has nothing left to run: the gate switches at once.
    EXPECT_EQ(ask("gatgat"), "OK");
    EXPECT_TRUE(sim->flyingGate());
    line("G01X6Y17");
    ASSERT_TRUE(idle());
    EXPECT_EQ(ask("endgat"), "OK");
    line("G01X6Y20");
    ASSERT_TRUE(idle());
    fired = sim->firedTriggers();
    ASSERT_EQ(fired.size(), 7);
    // The gate opens at y = 14 and closes after the move to 17. A spacing of 1.5 gives triggers at
    // both ends and at 15.5, while the move on to 20 adds none.
    const double ys[] = {14, 15.5, 17};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(distance(fired[4 + i].platform, QPointF(6, ys[i])), 0, 1e-9) << i;
        EXPECT_NEAR(fired[4 + i].travelled, 1.5 * i, 1e-9) << i;
    }
    EXPECT_EQ(sim->triggerCount(), 3);

    // Without the motor side selected the gate stays a command.
    commands({"BSG"});
    EXPECT_EQ(ask("gatgat"), "OK");
    EXPECT_EQ(sim->programLines().last(), "G01X6Y20");
}

TEST_F(CardSimFlightFixture, MotorArcsRunOnTheirCircleAtTheFeed)
{
    // Durations in the log are simulated seconds, so the expected times below stay the same
    // whatever the scale; it changes only how long the test really takes.
    sim->setTimeScale(0.2);
    ASSERT_EQ(ask("open buffer"), "OK");
    ASSERT_EQ(ask("open gmbuf"), "G0");
    // The laser on, the galvo at rest: the marked path is the platform's.
    packet({"M1"});
    commands({"R", "BSM"});
    line("G06D50");
    line("G01X10Y0");
    ASSERT_TRUE(idle());
    sim->clearFlightTrace();

    struct Case
    {
        const char *what;
        Lines setup;
        QByteArray arc;
        QPointF centre;
        double radius, length;
        QPointF end;
        double seconds;
    };
    const Case cases[] = {
        {"clockwise quarter", {}, "G02X0Y-10I-10J0", {0, 0}, 10, M_PI * 5, {0, -10}, M_PI * 5 / 50},
        {"counter-clockwise three quarters", {}, "G03X-10Y0I0J10", {0, 0}, 10, M_PI * 15, {-10, 0}, M_PI * 15 / 50},
        {"full circle", {}, "G02X-10Y0I5J0", {-5, 0}, 5, M_PI * 10, {-10, 0}, M_PI * 10 / 50},
        // From rest to rest along the arc: L/v + v/a.
        {"half circle under acceleration", {"G07X500"}, "G03X-4Y0I3J0", {-7, 0}, 3, M_PI * 3, {-4, 0},
         M_PI * 3 / 50 + 50.0 / 500},
    };
    for (const Case &c : cases) {
        for (const QByteArray &l : c.setup + Lines{c.arc})
            line(l);
        ASSERT_TRUE(idle()) << c.what;
        const CardSimExecution e = ran(0, c.arc);
        EXPECT_NEAR(e.seconds - e.began, c.seconds, step + 1e-9) << c.what;
        EXPECT_NEAR(distance(e.platform, c.end), 0, 1e-9) << c.what;
        const QList<QVector<QPointF>> marked = sim->markedPaths();
        ASSERT_EQ(marked.size(), 1) << c.what;
        const double off = worstChord(marked[0], [&](QPointF p) { return std::abs(distance(p, c.centre) - c.radius); });
        EXPECT_LE(off, 0.001) << c.what;
        // The distance from the circle cannot show which way round the platform went. The length
        // can: three quarters of the circle measure 47.1 mm, the short way between the same points
        // only 15.7 mm.
        double length = 0.0;
        for (int i = 1; i < marked[0].size(); ++i)
            length += distance(marked[0][i - 1], marked[0][i]);
        EXPECT_NEAR(length, c.length, 0.001) << c.what;
        sim->clearFlightTrace();
    }
    EXPECT_NEAR(distance(sim->platformPosition(), QPointF(-4, 0)), 0, 1e-9);
}

TEST_F(CardSimFlightFixture, FractionalDwellsOnBothSides)
{
    ASSERT_EQ(ask("open buffer"), "OK");
    ASSERT_EQ(ask("open gmbuf"), "G0");
    commands({"R"});
    // The number is in milliseconds on the motor side and in microseconds on the galvo side, so
    // 2.5 stands for 0.0025 s and 120.5 for 0.0001205 s.
    const struct
    {
        int side;
        QByteArray line;
        double seconds;
    } cases[] = {
        {0, "G04D2.5", 0.0025},
        {0, "G04D0.25", 0.00025},
        {1, "G04D120.5", 0.0001205},
    };
    for (const auto &c : cases) {
        commands({c.side == 0 ? QByteArray("BSM") : QByteArray("BSG")});
        if (c.side == 0)
            line(c.line);
        else
            packet({c.line});
        ASSERT_TRUE(idle()) << c.line.constData();
        const CardSimExecution e = ran(c.side, c.line);
        // A line ends at the first step at or after its due time.
        EXPECT_GE(e.seconds - e.began, c.seconds - 1e-9) << c.line.constData();
        EXPECT_LT(e.seconds - e.began, c.seconds + step) << c.line.constData();
    }
}

TEST_F(CardSimFlightFixture, SpiralsMarkTheirTurnsAtTheGalvoSpeed)
{
    ASSERT_EQ(ask("open buffer"), "OK");
    struct Case
    {
        const char *what;
        double r0, pitch, r1, angle;
        int clockwise;
    };
    const Case cases[] = {
        {"clockwise, growing", 0.5, 0.25, 2.0, 0.5, 1},
        {"counter-clockwise, shrinking", 3.0, 0.4, 1.0, -1.2, 0},
        {"from the centre", 0.0, 0.5, 1.5, 0.0, 1},
    };
    const QPointF centre(4, -3);
    const double speed = 500;
    for (const Case &c : cases) {
        // The pitch is the change of radius per turn. In the first case 1.5 / 0.25 makes 6 turns,
        // about 37.7 rad. The change per radian, k, keeps its sign and is negative for the
        // shrinking spiral, so one formula serves both directions.
        const double sweep = std::abs(c.r1 - c.r0) / c.pitch * 2 * M_PI;
        const double dir = c.clockwise ? -1 : 1;
        const double k = (c.r1 - c.r0) / sweep;
        auto at = [&](double phi) {
            const double a = c.angle + dir * phi;
            return centre + QPointF(std::cos(a), std::sin(a)) * (c.r0 + k * phi);
        };
        // Off the spiral: the nearest point of each turn near the point's ray.
        auto off = [&](QPointF p) {
            const QPointF d = p - centre;
            double best = std::numeric_limits<double>::infinity();
            // The point's direction is turned into an angle along the spiral, between -π and π,
            // and whole turns are added to reach every winding. A winding whose half-radian window
            // lies outside the sweep is skipped, since there is no curve there to compare with.
            const double base = std::remainder(dir * (std::atan2(d.y(), d.x()) - c.angle), 2 * M_PI);
            for (int n = -1; n * 2 * M_PI <= sweep + 2 * M_PI; ++n) {
                if (base + n * 2 * M_PI + 0.5 < 0 || base + n * 2 * M_PI - 0.5 > sweep)
                    continue;
                double lo = qBound(0.0, base + n * 2 * M_PI - 0.5, sweep);
                double hi = qBound(0.0, base + n * 2 * M_PI + 0.5, sweep);
                // The window is narrowed to the nearest point by dropping the worse outer part
                // each time. Each pass keeps 0.618 of it, so 40 passes leave less than a
                // hundred-millionth. The search runs separately for each winding because every
                // winding has a nearest point of its own.
                for (int i = 0; i < 40; ++i) {
                    const double a = lo + (hi - lo) * 0.382, b = hi - (hi - lo) * 0.382;
                    if (distance(p, at(a)) < distance(p, at(b)))
                        hi = b;
                    else
                        lo = a;
                }
                best = std::min(best, distance(p, at((lo + hi) / 2)));
            }
            return best;
        };
        // The length is summed over 200000 short chords, so the expected duration does not depend
        // on how the simulator itself measures a spiral.
        double length = 0.0;
        for (int i = 1; i <= 200000; ++i)
            length += distance(at(sweep * (i - 1) / 200000), at(sweep * i / 200000));
        const QPointF start = at(0), end = at(sweep);
        const QByteArray g16 = QString::asprintf("G16X%.3fY%.3fZ%.3fI%.3fJ%.3fS%.3fD%d", c.r0, c.pitch, c.r1, centre.x(),
                                                 centre.y(), c.angle, c.clockwise)
                                   .toLatin1();
        // The library's closing circle: to the end printed, about the centre.
        const QByteArray circle = QString::asprintf("G0%dX%.3fY%.3fI%.3fJ%.3f", c.clockwise ? 2 : 3, end.x(), end.y(),
                                                    centre.x() - end.x(), centre.y() - end.y())
                                      .toLatin1();
        ASSERT_EQ(ask("open gmbuf"), "G0");
        sim->clearFlightTrace();
        packet({"G06D0", QString::asprintf("G01X%.6fY%.6f", start.x(), start.y()).toLatin1(),
                "G06D" + QByteArray::number(speed), "M1", g16, circle, "M2"});
        commands({"R"});
        ASSERT_TRUE(idle()) << c.what;

        const CardSimExecution spiral = ran(1, g16);
        EXPECT_NEAR(spiral.seconds - spiral.began, length / speed, step) << c.what;
        EXPECT_NEAR(distance(spiral.tool, end), 0, 1e-9) << c.what;
        const CardSimExecution closing = ran(1, circle);
        EXPECT_NEAR(closing.seconds - closing.began, 2 * M_PI * c.r1 / speed, step + 1e-6) << c.what;

        const QList<QVector<QPointF>> marked = sim->markedPaths();
        ASSERT_EQ(marked.size(), 1) << c.what;
        // The spiral part ends where the trace first reaches the end point.
        int split = 0;
        // The radius changes steadily from r0 to r1, so the spiral reaches the end point just once
        // and the first match is the place where it stops. That point goes into both parts, as the
        // last of the turns and the first of the circle.
        while (split < marked[0].size() && distance(marked[0][split], end) > 1e-9)
            ++split;
        ASSERT_LT(split, marked[0].size()) << c.what;
        const QVector<QPointF> turns = marked[0].mid(0, split + 1), ring = marked[0].mid(split);
        EXPECT_NEAR(distance(turns.first(), start), 0, 1e-5) << c.what; // "%.6f"
        EXPECT_LE(worstChord(turns, off), 0.001) << c.what;
        EXPECT_LE(worstChord(ring, [&](QPointF p) { return std::abs(distance(p, centre) - c.r1); }), 0.001)
            << c.what;
        // The circle's target is printed with three decimals and so can differ slightly from the
        // point where the spiral really ended. Taken literally, that would be a tiny arc instead
        // of a full turn.
        EXPECT_GT(ring.size(), 8) << c.what; // the whole circle, not a sliver
    }

    // Malformed spirals move nothing.
    ASSERT_EQ(ask("open gmbuf"), "G0");
    // The three spirals have a pitch of zero, a negative start radius and missing fields. The
    // galvo must still stand at (1, 1) after them.
    packet({"G06D0", "G01X1Y1", "G06D500", "G16X1Y0Z2I0J0S0D1", "G16X-1Y0.1Z2I0J0S0D1", "G16X1Y0.5Z2"});
    commands({"R"});
    ASSERT_TRUE(idle());
    EXPECT_EQ(sim->galvoPosition(), QPointF(1, 1));
}

TEST_F(CardSimFlightFixture, MoveQueriesAnswerTheSimulatedPlatform)
{
    // "SCPL" takes acceleration and speed and answers v² / 2a: 22500 / 4000 = 5.625 mm. "SCPT"
    // takes distance, speed and acceleration and answers milliseconds. Its 4 mm move is shorter
    // than v² / a = 10 mm and never reaches full speed, hence the square root form. An
    // acceleration of zero is valid in both.
    const struct
    {
        QByteArray request, reply;
    } answers[] = {
        {"SCPL 2000.000,150.000FF0.000", "5.6250"},
        {"SCPL 500.000,0.000FF0.000", "0.0000"},
        {"SCPT 30.000,100.000,1000.000FF0.000", "400.0000"},  // d/v + v/a
        {"SCPT 4.000,100.000,1000.000FF1.500", "126.4911"},   // 2 sqrt(d/a)
        {"SCPT 5.000,100.000,0.000FF0.000", "50.0000"},       // no acceleration
        {"SCPL 2000.000FF0.000", "[ERR]"},
        {"SCPL abc,150.000FF0.000", "[ERR]"},
        {"SCPL -2000.000,150.000FF0.000", "[ERR]"},
        {"SCPT 30.000,100.000,1000.000", "[ERR]"},
        {"SCPT 30.000,100.000,1000.000,1.000FF0.000", "[ERR]"},
        {"SCPTX", "[ERR]"},
    };
    ASSERT_EQ(ask("open buffer"), "OK");
    ASSERT_EQ(ask("open gmbuf"), "G0");
    for (const auto &a : answers)
        EXPECT_EQ(ask(a.request), a.reply) << a.request.constData();
    // The galvo buffer is open during the queries, so a request mistaken for a program line would
    // have landed there.
    EXPECT_TRUE(sim->galvoLines().isEmpty());

    // The same moves, measured.
    commands({"R", "BSM"});
    line("G07X1000");
    line("G06D100");
    // One move is long enough to reach full speed and the other is not, so both forms of the
    // answer are compared with a real run. The second starts at (30, 0) and is therefore 4 mm
    // long.
    for (const QByteArray &move : Lines{"G01X30Y0", "G01X30Y4"}) {
        const double d = move == "G01X30Y0" ? 30 : 4;
        const double ms = ask(QString::asprintf("SCPT %.3f,100.000,1000.000FF0.000", d).toLatin1()).toDouble();
        line(move);
        ASSERT_TRUE(idle());
        const CardSimExecution e = ran(0, move);
        EXPECT_NEAR(e.seconds - e.began, ms / 1000, step) << move.constData();
    }
}
