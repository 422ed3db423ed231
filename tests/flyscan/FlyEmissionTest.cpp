// Drills and drill programs turned into galvo lines, as the card receives
// them, or into the time those lines take.

#include "DrillFixtures.h"
#include "FlyEmissionFixture.h"
#include "flyscan/ICoordTrans.h"
#include "VarnokTest.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;

namespace {

const double kPi = 3.14159265358979323846;

// The scanner with a card that refuses chosen lines; it keeps every line it
// was offered.
class RefusingScanner : public MCC_ORV_SCANSDG
{
public:
    bool SendLine(const char *line) override
    {
        // The line is recorded before the answer is decided, so a refused line is the last entry
        // of the list when the caller stops at it.
        offered.push_back(line);
        return refused.count(line) == 0;
    }
    std::vector<std::string> offered;
    // Matched against the whole text of a line. While the set is empty every line is accepted.
    std::set<std::string> refused;
};

// A transform by a plain shift that also keeps what the output variables held on entry, so a test
// can see how the library prepares them.
struct ShiftBy : ICoordTrans
{
    bool TransPoint(double x, double y, double *outX, double *outY) override
    {
        presetX = *outX;
        presetY = *outY;
        *outX = x + 100;
        *outY = y + 200;
        return false; // ignored by the library
    }
    // Starts at a value the library is not expected to pass, so a 0 found later proves that the
    // callback ran and was handed zeros.
    double presetX = -1;
    double presetY = -1;
};

} // namespace

// The first vertex is reached by a jump with the laser off and the later ones are marked. The same
// call sends lines when the time pointer is null and only adds up seconds when it is not, so both
// halves of the test use one drill and must agree on its moves.
TEST_F(FlyEmissionTest, PolylineDrillJumpsSwitchesTheLaserAroundItsMarksAndEstimatesTheSameMoves)
{
    const auto drill = makeDrill({{1, 2, 0, 0, 0}, {4, 6, 0, 0, 0}, {4, 10, 0, 0, 0}});
    sim->setGalvoDrainRate(100000);
    begin();
    ASSERT_TRUE(fly.FlyPolylineDrill(*drill, layer, nullptr));
    // The pulse line follows from the layer: 20000 Hz is a period of 50 µs, and 30 % power splits
    // it into 15 on and 35 off. The other delays are the layer's own: 100 after the jump, 7 and 3
    // at the laser switches, 40 after the last mark.
    EXPECT_EQ(flushed(), (Lines{"G06D2000.000", "G01X1.000Y2.000", "G04D100", "G06D500.000", "G12X15Y35", "M1D7",
                                "G01X4.000Y6.000", "G01X4.000Y10.000", "M2D3", "G04D40"}));
    EXPECT_EQ(fly.fLastX, 4);
    EXPECT_EQ(fly.fLastY, 10);

    // The card runs them with the laser on for the two marks only.
    ASSERT_TRUE(VarnokTest::waitUntil([&] {
        // Lines run on the simulator after they are sent, so the log is read only once all ten
        // lines of the drill have been executed.
        int galvo = 0;
        for (const CardSimExecution &e : sim->executionLog())
            galvo += e.buffer == 1;
        return galvo >= 10;
    }));
    QList<QByteArray> lit;
    for (const CardSimExecution &e : sim->executionLog())
        if (e.buffer == 1 && e.line.startsWith("G01") && e.laserOn)
            lit << e.line;
    // The jump to the first vertex is a G01 too. Its absence here shows that it ran dark.
    EXPECT_EQ(lit, (Lines{"G01X4.000Y6.000", "G01X4.000Y10.000"}));
    EXPECT_FALSE(sim->laserOn());

    // The estimate: the same moves from the same start, nothing sent.
    fly.fLastX = 0;
    // Sending left the last point at (4, 10). Without going back to the origin the jump would not
    // measure √5.
    fly.fLastY = 0;
    double seconds = 0;
    ASSERT_TRUE(fly.FlyPolylineDrill(*drill, layer, &seconds));
    // In order: the jump from (0, 0) to (1, 2) at 2000 mm/s, the 100 µs jump delay, a flat 10 µs
    // for switching the laser on, marks of 5 and 4 mm at 500 mm/s, 10 µs for switching off and the
    // 40 µs mark delay. The layer's laser delays of 7 and 3 do not enter.
    const double expected =
        std::sqrt(5.0) / 2000 + 100 / 1e6 + 1e-5 + (5.0 + 4.0) / 500 + 1e-5 + 40 / 1e6;
    EXPECT_NEAR(seconds, expected, 1e-12);
    EXPECT_EQ(fly.fLastX, 4);
    EXPECT_EQ(fly.fLastY, 10);
    EXPECT_TRUE(flushed().isEmpty());

    // A single estimate step moves the last commanded point only when asked.
    seconds = 0;
    // From (4, 10) to (7, 14) is 3 by 4, so 5 mm. The last argument is false, so the next step
    // still starts from (4, 10).
    ASSERT_TRUE(fly.JumpToPoint(7, 14, layer, &seconds, false));
    EXPECT_NEAR(seconds, 5.0 / 2000 + 100 / 1e6, 1e-15);
    EXPECT_EQ(fly.fLastX, 4);
    ASSERT_TRUE(fly.MarkToVertex(7, 14, TArcInfo{}, layer, &seconds, true));
    EXPECT_EQ(fly.fLastX, 7);
    EXPECT_EQ(fly.fLastY, 14);

    // Fewer than two vertices: nothing to send, no time.
    const auto lone = makeDrill({{1, 1, 0, 0, 0}});
    seconds = 0;
    // The two modes answer differently here: the estimate succeeds with no time added, while
    // sending reports failure.
    EXPECT_TRUE(fly.FlyPolylineDrill(*lone, layer, &seconds));
    EXPECT_EQ(seconds, 0);
    EXPECT_FALSE(fly.FlyPolylineDrill(*lone, layer, nullptr));
    EXPECT_TRUE(flushed().isEmpty());
}

// A vertex carries its end point, an arc kind (0 straight, 1 clockwise, 2 counter-clockwise) and
// an absolute centre. The card wants that centre as an offset from the point the arc starts at,
// which is the last commanded point.
TEST_F(FlyEmissionTest, ArcVerticesGoRelativeToTheLastCommandedPointAndEstimateTheirLength)
{
    // A counter-clockwise half circle, then a clockwise quarter.
    const auto drill =
        makeDrill({{4, 6, 0, 0, 0}, {6, 6, 2, 5, 6}, {7, 5, 1, 6, 5}});
    begin();
    ASSERT_TRUE(fly.FlyPolylineDrill(*drill, layer, nullptr));
    const Lines lines = flushed();
    ASSERT_EQ(lines.size(), 10);
    // Centre (5, 6) seen from (4, 6) gives I1 J0; the next centre (6, 5) seen from (6, 6) gives I0
    // J-1.
    EXPECT_EQ(lines[6], "G03X6.000Y6.000I1.000J0.000");
    EXPECT_EQ(lines[7], "G02X7.000Y5.000I0.000J-1.000");

    // Starting on the first vertex makes the jump zero long, so only its delay is left in the sum.
    fly.fLastX = 4;
    fly.fLastY = 6;
    double seconds = 0;
    ASSERT_TRUE(fly.FlyPolylineDrill(*drill, layer, &seconds));
    const double marks = (kPi * 1 + kPi / 2 * 1) / 500;
    EXPECT_NEAR(seconds, 100 / 1e6 + 1e-5 + marks + 1e-5 + 40 / 1e6, 1e-12);
}

TEST_F(FlyEmissionTest, LayersWithoutUsableSpeedsAreRefusedBeforeAnythingIsSentOrCounted)
{
    const auto drill = makeDrill({{1, 2, 0, 0, 0}, {4, 6, 0, 0, 0}});
    CDrillProgram program;
    program.AddCommand(1, 1, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        double jump, mark;
    };
    begin();
    // Each row spoils one speed and leaves the other usable. Every call below must still refuse,
    // even a jump whose mark speed alone is bad.
    for (const Row row : {Row{0, 500}, Row{2000, 0}, Row{-1, 500}, Row{2000, nan}, Row{inf, 500}}) {
        SCOPED_TRACE(::testing::Message() << row.jump << " " << row.mark);
        TLayerPara bad = layer;
        bad.fJumpSpeed = row.jump;
        bad.fMarkSpeed = row.mark;
        double seconds = 0;
        for (double *estimate : {&seconds, static_cast<double *>(nullptr)}) {
            EXPECT_FALSE(fly.JumpToPoint(1, 1, bad, estimate, true));
            EXPECT_FALSE(fly.MarkToVertex(1, 1, TArcInfo{}, bad, estimate, true));
            EXPECT_FALSE(fly.LaserOnForLayer(bad, estimate));
            EXPECT_FALSE(fly.LaserOffForLayer(bad, estimate));
            EXPECT_FALSE(fly.FlyPolylineDrill(*drill, bad, estimate));
            EXPECT_FALSE(fly.RunDrillProgram(program, 0, 0, bad, 0, estimate));
        }
        EXPECT_EQ(seconds, 0);
        // This estimate returns its seconds directly, so 0 is how it reports a refusal.
        EXPECT_EQ(fly.EstimateProgramCycle(program, bad, para.FlyScanPara), 0);
        EXPECT_EQ(fly.fLastX, 0);
    }

    // A program's own speed command is held to the same rule.
    for (float speed : {0.0f, -5.0f, float(nan)}) {
        CDrillProgram slow;
        // A valid line stands before the bad speed. Nothing sent and no time counted shows that
        // the refusal comes before the first command, not when the speed is reached.
        slow.AddCommand(1, 1, 1);
        slow.AddCommand(0, speed);
        slow.AddCommand(1, 2, 2);
        double seconds = 0;
        EXPECT_FALSE(fly.RunDrillProgram(slow, 0, 0, layer, 0, &seconds));
        EXPECT_FALSE(fly.RunDrillProgram(slow, 0, 0, layer, 0, nullptr));
        EXPECT_EQ(seconds, 0);
        EXPECT_EQ(fly.EstimateProgramCycle(slow, layer, para.FlyScanPara), 0);
    }
    EXPECT_TRUE(flushed().isEmpty());
}

TEST_F(FlyEmissionTest, ProgramCommandsByKind)
{
    struct Row
    {
        const char *name;
        // The kind comes first, then its parameters in order. Points and centres are relative to
        // the program's origin, as the second line row shows: (3, 4) from (10, 10) ends at (13,
        // 14).
        TProgramCmd cmd;
        double lastX, lastY; // last commanded point before the command
        double originX, originY;
        Lines lines;
        double seconds;
    };
    const double spiralSweep = 8 * kPi; // 0.4 mm at 0.1 mm a turn
    // Spiral time is the 0.1 mm move out to the start radius plus the mean radius times the sweep:
    // 0.3 × 8π, about 7.54 mm, at 500 mm/s. Both spiral rows expect the same time, with or without
    // the closing circle. A pulse at 30 % scales 255 to 76.5, sent as 76. A dwell of 0 and an
    // unknown kind send nothing and still succeed.
    const std::vector<Row> rows = {
        {"speed", {0, 50}, 0, 0, 0, 0, {"G06D50.000"}, 0},
        {"line", {1, 3, 4}, 0, 0, 0, 0, {"G01X3.000Y4.000"}, 5.0 / 500},
        {"line from the origin", {1, 3, 4}, 10, 10, 10, 10, {"G01X13.000Y14.000"}, 5.0 / 500},
        {"clockwise half circle", {2, -1, 0, 0, 0}, 1, 0, 0, 0, {"G02X-1.000Y0.000I-1.000J0.000"}, kPi / 500},
        {"counter-clockwise quarter", {3, 0, 1, 0, 0}, 1, 0, 0, 0, {"G03X0.000Y1.000I-1.000J0.000"}, kPi / 2 / 500},
        {"clockwise spiral with its closing circle",
         {4, 0.1f, 0.1f, 0.5f, 0, 1},
         10,
         10,
         10,
         10,
         {"G01X10.100Y10.000", "G16X0.100Y0.100Z0.500I10.000J10.000S0.000D1", "G02X10.500Y10.000I-0.500J0.000"},
         (double(0.1f) + (double(0.1f) + double(0.5f)) / 2 * (std::fabs(double(0.5f) - double(0.1f)) * 2 * kPi /
                                                              double(0.1f))) /
             500},
        {"counter-clockwise spiral", {5, 0.1f, 0.1f, 0.5f, 0, 0}, 10, 10, 10, 10,
         {"G01X10.100Y10.000", "G16X0.100Y0.100Z0.500I10.000J10.000S0.000D0"},
         (double(0.1f) + (double(0.1f) + double(0.5f)) / 2 * (std::fabs(double(0.5f) - double(0.1f)) * 2 * kPi /
                                                              double(0.1f))) /
             500},
        {"no dwell", {6, 0}, 0, 0, 0, 0, {}, 0},
        {"dwell", {6, 20}, 0, 0, 0, 0, {"G04D20"}, 20 / 1e6},
        {"pulse", {7, 20000, 100}, 0, 0, 0, 0, {"G12X50Y0", "M6D255"}, 2e-5},
        {"pulse at 30 %", {7, 20000, 30}, 0, 0, 0, 0, {"G12X15Y35", "M6D76"}, 2e-5},
        {"laser on", {8, 7}, 0, 0, 0, 0, {"M1D7"}, 1e-5},
        {"laser off", {9, 3.5f}, 0, 0, 0, 0, {"M2D3.5"}, 1e-5},
        {"unknown kind", {12, 1, 2, 3, 4}, 0, 0, 0, 0, {}, 0},
    };
    EXPECT_NEAR(spiralSweep, std::fabs(0.5 - 0.1) * 2 * kPi / 0.1, 1e-9);
    begin();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CDrillProgram program;
        program.vecCmds.push_back(row.cmd);

        fly.fLastX = row.lastX;
        fly.fLastY = row.lastY;
        double seconds = 0;
        EXPECT_TRUE(fly.RunDrillProgram(program, row.originX, row.originY, layer, 0, &seconds));
        EXPECT_NEAR(seconds, row.seconds, 1e-12);
        EXPECT_TRUE(flushed().isEmpty());

        // Set again before the sending run, because arc offsets count from this point: the half
        // circle's I-1 holds only for a start at (1, 0).
        fly.fLastX = row.lastX;
        fly.fLastY = row.lastY;
        EXPECT_TRUE(fly.RunDrillProgram(program, row.originX, row.originY, layer, 0, nullptr));
        EXPECT_EQ(flushed(), row.lines);
    }
}

TEST_F(FlyEmissionTest, ProgramsRunFromTheLastPointTurnedAboutTheirOrigin)
{
    // Speed, a line and a counter-clockwise arc whose centre is one to the
    // right of the line's end; turned a quarter, that offset points up.
    CDrillProgram program;
    program.AddCommand(0, 250);
    program.AddCommand(1, 1, 0);
    program.AddCommand(3, 3, 0, 2, 0);
    begin();
    fly.fLastX = 5;
    fly.fLastY = 5;
    ASSERT_TRUE(fly.RunDrillProgram(program, 5, 5, layer, kPi / 2, nullptr));
    // Turned a quarter about (5, 5), the line's end (1, 0) lands on (5, 6), the arc's end (3, 0)
    // on (5, 8) and its centre (2, 0) on (5, 7), one above the arc's start.
    EXPECT_EQ(flushed(), (Lines{"G06D250.000", "G01X5.000Y6.000", "G03X5.000Y8.000I0.000J1.000"}));
    EXPECT_EQ(fly.fLastX, 5);
    EXPECT_EQ(fly.fLastY, double(8.0f));

    // Times use the program's own speed from its speed command on.
    fly.fLastX = 5;
    fly.fLastY = 5;
    double seconds = 0;
    ASSERT_TRUE(fly.RunDrillProgram(program, 5, 5, layer, kPi / 2, &seconds));
    // A 1 mm line and a half circle of radius 1, at 250 rather than the layer's 500.
    EXPECT_NEAR(seconds, (1 + kPi) / 250, 1e-12);

    // A spiral's start angle turns with the program.
    CDrillProgram spiral;
    spiral.AddCommand(4, 0.1f, 0.1f, 0.2f, 0, 0);
    fly.fLastX = 0;
    fly.fLastY = 0;
    ASSERT_TRUE(fly.RunDrillProgram(spiral, 0, 0, layer, kPi / 2, nullptr));
    const Lines lines = flushed();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "G01X0.000Y0.100");
    EXPECT_EQ(lines[1], "G16X0.100Y0.100Z0.200I0.000J0.000S1.571D1");

    // A program drill runs once about the centre of its outside rectangle.
    const auto drill = makeDrill({{10, 20, 0, 0, 0}, {14, 26, 0, 0, 0}});
    shared_ptr<CDrillProgram> own(new CDrillProgram);
    own->AddCommand(1, 1, -1);
    drill->bUseProgram = 1;
    drill->pProgram = own;
    ASSERT_TRUE(fly.FlyProgramDrill(*drill, layer, nullptr));
    // The rectangle from (10, 20) to (14, 26) has its centre at (12, 23), and the command adds (1,
    // -1).
    EXPECT_EQ(flushed(), (Lines{"G01X13.000Y22.000"}));
    drill->pProgram = shared_ptr<CDrillProgram>(new CDrillProgram);
    // A start value other than 0 shows that an empty program succeeds and leaves the caller's sum
    // alone.
    seconds = 1;
    EXPECT_TRUE(fly.FlyProgramDrill(*drill, layer, &seconds));
    EXPECT_EQ(seconds, 1);
    drill->pProgram = shared_ptr<CDrillProgram>();
    EXPECT_FALSE(fly.FlyProgramDrill(*drill, layer, nullptr));
}

TEST_F(FlyEmissionTest, RefusedLinesEndTheDrillAtOnceButNotTheProgram)
{
    auto *scanner = new RefusingScanner;
    // The library's object owns the scanner from here on; the raw pointer is kept only to read the
    // list and set refusals.
    fly.pScanner.reset(scanner);
    ASSERT_TRUE(fly.ConfigScanner());
    scanner->refused = {"G01X4.000Y6.000", "G04D20"};

    const auto drill = makeDrill({{1, 2, 0, 0, 0}, {4, 6, 0, 0, 0}, {4, 10, 0, 0, 0}});
    EXPECT_FALSE(fly.FlyPolylineDrill(*drill, layer, nullptr));
    // Neither the second mark nor the lines that close the drill were offered after the refusal.
    EXPECT_EQ(scanner->offered.back(), "G01X4.000Y6.000");

    scanner->offered.clear();
    CDrillProgram program;
    program.AddCommand(6, 20);
    program.AddCommand(1, 4, 6);
    program.AddCommand(9, 3);
    EXPECT_FALSE(fly.RunDrillProgram(program, 0, 0, layer, 0, nullptr));
    // Two refusals in a row do not keep the final laser off from being offered, yet the run as a
    // whole answers false.
    EXPECT_EQ(scanner->offered, (std::vector<std::string>{"G04D20", "G01X4.000Y6.000", "M2D3"}));
}

TEST_F(FlyEmissionTest, ProgramCycleAddsTheStepToTheNextFillPoint)
{
    CDrillProgram program;
    program.AddCommand(1, 1, 0);
    program.AddCommand(1, 1, 1);
    TFlyScanPara scan = para.FlyScanPara;
    scan.fFillDist = 2;
    // A last point far from the program: it must neither enter the time nor be changed by the
    // estimate.
    fly.fLastX = 40;
    fly.fLastY = 50;

    // The program starts at its first line target, so that line costs nothing.
    scan.nFillAngleType = 0;
    // One mm is marked from (1, 0) to (1, 1). The step is then counted as 1 + 2 mm at jump speed,
    // the two parts summed instead of taken as a straight line.
    EXPECT_NEAR(fly.EstimateProgramCycle(program, layer, scan), 1.0 / 500 + (1 + 2) / 2000.0 + 5e-4, 1e-12);
    // Turned by the fill angle, the end is one fill step back along x.
    scan.nFillAngleType = 1;
    scan.fFillAngle = kPi / 2;
    // The end (1, 1) turned a quarter is (-1, 1). From there to (3, 0), the start plus the fill
    // distance of 2, is 4 by 1, hence √17.
    EXPECT_NEAR(fly.EstimateProgramCycle(program, layer, scan), 1.0 / 500 + std::sqrt(17.0) / 2000 + 5e-4, 1e-12);
    EXPECT_EQ(fly.fLastX, 40);
    EXPECT_EQ(fly.fLastY, 50);
}

TEST_F(FlyEmissionTest, UserTransformMovesEverySentPointAndArcCentre)
{
    const auto drill = makeDrill({{4, 6, 0, 0, 0}, {6, 6, 2, 5, 6}});
    const Lines plain = {"G06D2000.000", "G01X4.000Y6.000", "G04D100", "G06D500.000", "G12X15Y35", "M1D7",
                         "G03X6.000Y6.000I1.000J0.000", "M2D3", "G04D40"};
    const Lines shifted = {"G06D2000.000", "G01X9.000Y4.000", "G04D100", "G06D500.000", "G12X15Y35", "M1D7",
                           "G03X11.000Y4.000I1.000J0.000", "M2D3", "G04D40"};
    begin();

    fly.fCsltE = 5;
    fly.fCsltF = -2;
    ASSERT_TRUE(fly.FlyPolylineDrill(*drill, layer, nullptr));
    EXPECT_EQ(flushed(), plain) << "disabled, whatever the affine values";

    fly.bUserCoordTrans = true;
    ASSERT_TRUE(fly.FlyPolylineDrill(*drill, layer, nullptr));
    EXPECT_EQ(flushed(), shifted);

    ShiftBy callback;
    fly.pCoordTrans = &callback;
    double x = 1, y = 1;
    fly.TransformPoint(3, 4, &x, &y);
    // The callback replaces the affine values instead of adding to them: 3 + 100, without the 5
    // still set in fCsltE.
    EXPECT_EQ(x, 103);
    EXPECT_EQ(y, 204);
    // The caller's variables held 1, but the callback was handed zeros.
    EXPECT_EQ(callback.presetX, 0);
    EXPECT_EQ(callback.presetY, 0);

    // Planned IFOV points are rewritten from their raw values only while on.
    TPlanPoint point;
    point.fRawX = point.fX = 10;
    point.fRawY = point.fY = 20;
    // Platform and galvo parts add up to the point: 8 + 2 = 10 and 15 + 5 = 20. The transform has
    // to keep that sum.
    point.fPlatX = 8;
    point.fPlatY = 15;
    point.fGalvoX = 2;
    point.fGalvoY = 5;
    fly.vecPlanPoints = {point};
    fly.bUserCoordTrans = false;
    fly.TransformPlanPoints();
    EXPECT_EQ(fly.vecPlanPoints[0].fX, 10);
    EXPECT_EQ(fly.vecPlanPoints[0].fGalvoX, 2);
    fly.bUserCoordTrans = true;
    fly.TransformPlanPoints();
    fly.TransformPlanPoints(); // from the raw values again, not twice shifted
    EXPECT_EQ(fly.vecPlanPoints[0].fX, 110);
    EXPECT_EQ(fly.vecPlanPoints[0].fY, 220);
    // The platform stays where it was planned, so the galvo takes the whole shift: 110 - 8 = 102
    // and 220 - 15 = 205.
    EXPECT_EQ(fly.vecPlanPoints[0].fGalvoX, 102);
    EXPECT_EQ(fly.vecPlanPoints[0].fGalvoY, 205);
    EXPECT_EQ(fly.vecPlanPoints[0].fPlatX, 8);
}
