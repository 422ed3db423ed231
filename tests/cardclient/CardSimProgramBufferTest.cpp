// The simulated card's program buffers: defined, loaded from the last
// download, run by the card itself.

#include "PelcardFixture.h"

#include "VarnokTest.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QVector>
#include <cstring>

using Lines = QList<QByteArray>;

namespace {

// Drives the simulated card's program buffers through text commands and checks both the replies
// and the simulator's own state. A program goes through a fixed order: "plb def" sizes a buffer, a
// download hands over the text, "plb load" takes the program out of that download, and "plb start"
// runs it. The tests first go through the refusals at each stage, then follow a run in the marked
// paths and in the execution log, which records line, time, deflection and laser state.
class CardSimProgramBuffer : public PelcardFixture
{
protected:
    QByteArray ask(const char *request)
    {
        // Zeroed first, so a reply shorter than the buffer is terminated wherever it ends; the
        // QByteArray below is built up to the first NUL.
        char reply[256];
        std::memset(reply, 0, sizeof reply);
        if (mcc_get_response(1, request, reply, sizeof reply) != 0)
            return "<failed>";
        return QByteArray(reply);
    }

    bool download(const QByteArray &text)
    {
        // The size leaves out QByteArray's terminating NUL, so the download ends exactly with the
        // text's last character. That matters because a load is refused when anything follows
        // "close".
        return mcc_data_download(1, text.constData(), text.size(), nullptr, nullptr) == 0;
    }

    // The log is shared by all buffers, so entries are picked by number; program buffer n logs as
    // plbBase + n.
    Lines executed(int buffer) const
    {
        Lines out;
        for (const CardSimExecution &e : sim->executionLog())
            if (e.buffer == buffer)
                out.append(e.line);
        return out;
    }
};

// Three lines count against the buffer's size; the "open prog" head and the closing "close" do
// not.
const QByteArray threeLines = "open prog 3721\r\nG06D100.000\r\nG00X1.000Y2.000\r\nM16D0\r\nclose";

} // namespace

TEST_F(CardSimProgramBuffer, DefineAndLoadFromTheLastDownload)
{
    EXPECT_EQ(sim->plbDefinedSize(3), 0);
    EXPECT_EQ(ask("plb load 3,3721"), "[ERR] not defined");

    struct Case
    {
        const char *request;
        QByteArray reply;
        // A refused definition leaves the size at 0; the one accepted case comes last, because its
        // size of 2 stays for the checks that follow.
        qint64 size; // after it
    };
    const Case defines[] = {
        {"plb def 3,0", "[ERR] size", 0},  {"plb def 3,-4", "[ERR] size", 0}, {"plb def 3,abc", "[ERR] size", 0},
        {"plb def 3", "[ERR] size", 0},    {"plb def 17,5", "[ERR] buffer", 0}, {"plb def 3,2", "OK", 2},
    };
    for (const Case &c : defines) {
        EXPECT_EQ(ask(c.request), c.reply) << c.request;
        EXPECT_EQ(sim->plbDefinedSize(3), c.size) << c.request;
    }
    EXPECT_EQ(ask("plb load 3,3721"), "[ERR] no download");

    // Three lines do not fit a buffer of two; the buffer stays empty.
    ASSERT_TRUE(download(threeLines));
    EXPECT_EQ(ask("plb load 3,3721"), "[ERR] too long");
    EXPECT_TRUE(sim->plbProgramLines(3).isEmpty());

    // Exactly as many lines as the program has, so this also checks that a full buffer is
    // accepted.
    ASSERT_EQ(ask("plb def 3,3"), "OK");
    EXPECT_EQ(ask("plb load 3,3721"), "OK");
    EXPECT_EQ(sim->plbProgramLines(3), (Lines{"G06D100.000", "G00X1.000Y2.000", "M16D0"}));
    EXPECT_EQ(sim->plbProgramId(3), "3721");

    // Downloads that are not that program leave the loaded one in place.
    const struct
    {
        QByteArray text;
        const char *load;
        QByteArray reply;
    } refused[] = {
        {"open prog 3722\r\nG00X0Y0\r\nclose", "plb load 3,3721", "[ERR] not program 3721"},
        {"T:D2,1,whatever", "plb load 3,3721", "[ERR] not program 3721"},
        {"open prog 3721\r\nG00X0Y0\r\n", "plb load 3,3721", "[ERR] no close"},
        {"open prog 3721\r\nG00X0Y0\r\nclose\r\n", "plb load 3,3721", "[ERR] no close"},
        {"open prog 3721\r\nG00X0Y0close", "plb load 3,3721", "[ERR] no close"},
        {"open prog 3721\r\nG00X0Y0\r\nG00X1Y0\r\nG00X2Y0\r\nG00X3Y0\r\nclose", "plb load 3,3721",
         "[ERR] too long"},
    };
    // Every refusal is followed by the same check of the loaded lines, since a load that fails
    // must not have cleared or partly overwritten the buffer. The last case has four lines for a
    // size of three.
    for (const auto &c : refused) {
        ASSERT_TRUE(download(c.text)) << c.text.constData();
        EXPECT_EQ(ask(c.load), c.reply) << c.text.constData();
        EXPECT_EQ(sim->plbProgramLines(3), (Lines{"G06D100.000", "G00X1.000Y2.000", "M16D0"})) << c.text.constData();
    }

    // A program with no lines between its head and "close" loads empty;
    // defining the buffer anew empties it.
    ASSERT_TRUE(download("open prog 9\r\nclose"));
    EXPECT_EQ(ask("plb load 3,9"), "OK");
    EXPECT_TRUE(sim->plbProgramLines(3).isEmpty());
    // Loaded again so that the new definition has something to empty.
    ASSERT_TRUE(download(threeLines));
    EXPECT_EQ(ask("plb load 3,3721"), "OK");
    EXPECT_EQ(ask("plb def 3,5"), "OK");
    EXPECT_TRUE(sim->plbProgramLines(3).isEmpty());
    EXPECT_EQ(sim->plbDefinedSize(3), 5);
}

TEST_F(CardSimProgramBuffer, WithPhysicalTimingTheProgramMarksThroughTheFlight)
{
    // The platform stands at machine (0, 0), drawing (-10, -5).
    sim->setPhysicalTiming(true);
    EXPECT_EQ(ask("FG Z10,5"), "OK");
    ASSERT_TRUE(download("open prog 3721\r\nG00X1.000Y2.000\r\nM1D0\r\nG00X4.000Y2.000\r\nG00X4.000Y6.000\r\n"
                         "M2D0\r\nG00X0Y0\r\nclose"));
    ASSERT_EQ(ask("plb def 3,10"), "OK");
    ASSERT_EQ(ask("plb load 3,3721"), "OK");
    ASSERT_EQ(ask("plb start 3,1,10"), "OK");
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return ask("PLB INFO 3").contains("IsRunning:[0]"); }));
    const QList<QVector<QPointF>> marked = sim->markedPaths();
    ASSERT_EQ(marked.size(), 1);
    // Each point is the deflection plus the drawing position (-10, -5): (1, 2) gives (-9, -3), (4,
    // 2) gives (-6, -3) and (4, 6) gives (-6, 1). The path starts where M1D0 switches the laser
    // on, and the move back to zero after M2D0 adds no point.
    EXPECT_EQ(marked[0], (QVector<QPointF>{{-9, -3}, {-6, -3}, {-6, 1}}));
    EXPECT_FALSE(sim->laserOn());
    EXPECT_EQ(sim->galvoPosition(1), QPointF(0, 0));
}

TEST_F(CardSimProgramBuffer, StartRunsTheProgramStepByStep)
{
    ASSERT_EQ(ask("plb def 3,10"), "OK");
    EXPECT_EQ(ask("plb start 3,2,10"), "[ERR] no program");
    EXPECT_EQ(ask("PLB INFO 3"), "PLB3 IsRunning:[0] Loop:[0]");

    ASSERT_TRUE(download("open prog 3721\r\nG06D5.000\r\nG00X1.000Y1.000\r\nM1D5\r\nG00X2.000Y1.000\r\nM2D0\r\n"
                         "G00X3.000Y2.000\r\nclose"));
    ASSERT_EQ(ask("plb load 3,3721"), "OK");
    // Tried with a program loaded, so the refusal comes from the arguments: a zero count, a zero
    // step time, a missing one and one that is no number.
    for (const char *bad : {"plb start 3,0,10", "plb start 3,2,0", "plb start 3,2", "plb start 3,x,10"})
        EXPECT_EQ(ask(bad), "[ERR] syntax") << bad;

    // Stretched so that the 60 µs of the run can be watched.
    sim->setTimeScale(5000);
    // Two passes at 10 µs a move: three moves make 30 µs a pass, 60 µs in all, which the scale of
    // 5000 stretches to about 0.3 s.
    ASSERT_EQ(ask("plb start 3,2,10"), "OK");
    EXPECT_TRUE(ask("PLB INFO 3").startsWith("PLB3 IsRunning:[1] Loop:["));
    EXPECT_EQ(ask("plb start 3,2,10"), "[ERR] running");
    EXPECT_EQ(ask("plb def 3,10"), "[ERR] running");
    EXPECT_EQ(ask("plb load 3,3721"), "[ERR] running");
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return ask("PLB INFO 3") == "PLB3 IsRunning:[0] Loop:[2]"; }));

    struct Step
    {
        QByteArray line;
        double us; // after the start
        QPointF deflection;
        bool laser;
    };
    // Entries stand in order of effect, not of program line. M1D5 is reached at 10 µs, but its 5
    // µs delay runs alongside the next move, so the laser comes on at 15, after the move logged at
    // 10.
    const Step pass[] = {
        {"G06D5.000", 0, {0, 0}, false},       {"G00X1.000Y1.000", 0, {1, 1}, false},
        {"G00X2.000Y1.000", 10, {2, 1}, false}, {"M1D5", 15, {2, 1}, true},
        {"M2D0", 20, {2, 1}, false},           {"G00X3.000Y2.000", 20, {3, 2}, false},
    };
    QList<CardSimExecution> run;
    for (const CardSimExecution &e : sim->executionLog())
        if (e.buffer == CardSimExecution::plbBase + 3)
            run.append(e);
    ASSERT_EQ(run.size(), 12);
    const double start = run.first().seconds;
    for (int i = 0; i < run.size(); ++i) {
        const Step &s = pass[i % 6];
        const double us = s.us + (i / 6) * 30; // the second pass 30 µs later
        EXPECT_EQ(run[i].line, s.line) << i;
        EXPECT_NEAR((run[i].seconds - start) * 1e6, i == 0 ? 0.0 : us, 1e-6) << i;
        // Entry 6 opens the second pass before any move, so the deflection is still the (3, 2)
        // where the first pass ended, not the table's (0, 0).
        EXPECT_EQ(run[i].galvo, i < 6 || i > 6 ? s.deflection : QPointF(3, 2)) << i;
        EXPECT_EQ(run[i].laserOn, s.laser) << i;
    }

    // A long run stopped early ends at once with the laser off.
    sim->setTimeScale(1);
    // A million passes of 30 µs would last 30 s, so the run is still going when the stop arrives;
    // waiting for more than two loops makes sure it is under way.
    ASSERT_EQ(ask("plb start 3,1000000,10"), "OK");
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return sim->plbLoops(3) > 2; }));
    EXPECT_EQ(ask("PLB STOP 3,1"), "OK");
    const QByteArray stopped = ask("PLB INFO 3");
    EXPECT_TRUE(stopped.startsWith("PLB3 IsRunning:[0] Loop:[")) << stopped.constData();
    const qint64 loops = sim->plbLoops(3);
    EXPECT_LT(loops, 1000000);
    EXPECT_EQ(executed(CardSimExecution::plbBase + 3).last(), "PLB STOP");
    EXPECT_FALSE(sim->laserOn());
    // Read a second time to show that no pass is counted after the stop.
    EXPECT_EQ(sim->plbLoops(3), loops);
}
