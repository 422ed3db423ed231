// The run loop of the path-fill work mode against the card simulator: the
// platform program along each path, the galvo program of every fill point,
// the starts, the waits, the stops and the refusals.

#include "DrillFixtures.h"
#include "FlyRunFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;

namespace {

using Paths = std::vector<shared_ptr<CDrill>>;

// A straight stroke from -half to +half along x. At the fill point x = 1, dash(0.2) comes out as
// moves to 0.800 and 1.200.
shared_ptr<CDrillProgram> dash(double half)
{
    return DrillFixtures::dashProgram(half);
}

// The path holds the program by shared pointer, so paths built from one program see each other's
// changes to it. Every fill point along the vertices runs this same program.
shared_ptr<CDrill> pathWith(const std::vector<DrillFixtures::V> &vertices, const shared_ptr<CDrillProgram> &program)
{
    shared_ptr<CDrill> path = makeDrill(vertices);
    path->pProgram = program;
    return path;
}

} // namespace

// Tests plan their paths with plan(), clear the simulator's log and then run either FlyByPathFill
// directly or the whole of Fly through flyGuarded(). The log must be cleared after planning,
// because the checks read positions counted from its end.
class FlyPathFillRunTest : public FlyRunTest
{
protected:
    using Lines = QList<QByteArray>;

    void SetUp() override
    {
        FlyRunTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function. Without this check the
        // lines below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // The two zeros differ and neither is 0, so a missing offset or swapped axes shows up in
        // the platform's coordinates: path point (1, 0) must become (6, 7).
        card->zeroX1 = 5;
        card->zeroY1 = 7;
        TFlyScanPara &scan = para.FlyScanPara;
        scan.nWorkMode = 2;
        // With 1 mm between fill points, a 2 mm path gets three of them, at 0, 1 and 2.
        scan.fFillDist = 1;
        scan.fFillAngle = 0;
        scan.nFillAngleType = 0;
        // Jump and process speed differ so that the two feed lines can be told apart: G06D200.000
        // for the move to the start, G06D100.000 along the path. The acceleration comes out as
        // G07X2000.000Y2000.000.
        scan.fFlyJumpDesVel = 200;
        scan.fFlyProcDesVel = 100;
        scan.fFlyMaxInterpAcc = 2000;
        scan.nGalvoFollowTimeUs = 0;
        scan.nLaserType = 0;
    }

    // Plans the paths as Prepare does, with the fixture's layer as layer 0.
    void plan(const Paths &paths)
    {
        // Copied in again on every call, since the refusal cases overwrite speeds in the
        // implementation's own record; handing the record over brings the good values back.
        para.LayersPara.Layers[0] = layer;
        fly.SetInitPara(para);
        // A fresh plan drops the lists of an earlier call. The fill lists get their full size
        // before the loop, which hands out a reference to one element at a time.
        fly.pathFillPlan = TPathFillPlan();
        fly.pathFillPlan.vecPaths = paths;
        fly.pathFillPlan.vecFillLists.resize(paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            fly.pathFillPlan.nCurPath = uint32_t(i);
            // A failed assertion here returns from plan() only, not from the calling test.
            ASSERT_TRUE(fly.PreparePathFillFlyForOnePath(paths[i], fly.pathFillPlan.vecFillLists[i], errors));
        }
        // The loop leaves the index on the last path, while the run counts up from it: it must
        // start at 0 for the tests to read 1 after one finished path.
        fly.pathFillPlan.nCurPath = 0;
    }

    // The buffer-side commands of the run, in order, without the start that
    // opening the galvo buffer sends.
    Lines sideCommands() const
    {
        Lines out;
        QByteArray previous;
        for (const QByteArray &r : sim->requests()) {
            // An R directly after RL is dropped, any other R is kept. `previous` follows every
            // request, including those not listed, so a request between RL and R makes that R
            // count.
            if (r == "BSM" || r == "BSG" || r == "RE" || (r == "R" && previous != "RL"))
                out << r;
            previous = r;
        }
        return out;
    }
    // Counts whole requests that are equal, not requests that start with the text.
    int countOf(const QByteArray &request) const { return sim->requests().count(request); }
};

// Each case plans a path that would run, breaks one thing and expects result 0, one exact error,
// and neither "open gmbuf" nor BSG in the log.
TEST_F(FlyPathFillRunTest, PathsThatCannotRunAreRefusedBeforeTheGalvoBufferOpens)
{
    struct Case
    {
        const char *name;
        // Runs after plan(), which would otherwise undo the damage.
        std::function<void()> arrange;
        std::string error;
        // True when the refusal comes after the motor buffer was opened. The run then has to end
        // with RE and "close buffer", and the path index must stay at 0.
        bool motorBufferOpened;
    };
    // The two prefixes tell which level refused: the loop over the paths or the run of a single
    // path.
    const auto loop = [](const char *message) { return "[FlyScan2D::FlyByPathFill]-[" + std::string(message) + "]\n"; };
    const auto path = [](const char *message) {
        return "[FlyScan2D::FlyByPathFillForOnePath]-[" + std::string(message) + "]\n";
    };
    const std::vector<Case> cases = {
        {"no card", [this] { fly.pMCC = nullptr; }, loop("MCC对象为空！"), false},
        {"one vertex",
         [this] { fly.pathFillPlan.vecPaths[0] = pathWith({{0, 0, 0, 0, 0}}, dash(0.2)); },
         path("当前路径孔顶点数小于2个！"), true},
        {"no fill points", [this] { fly.pathFillPlan.vecFillLists[0].clear(); },
         path("当前路径加工点集合为空！"), true},
        // The records' default speeds of 0 would send "G06D0.000" to the
        // platform and leave the galvo waiting for triggers.
        {"layer jump speed 0", [this] { fly.para.LayersPara.Layers[0].fJumpSpeed = 0; },
         path("单个填充图形加工失败！"), true},
        {"layer mark speed 0", [this] { fly.para.LayersPara.Layers[0].fMarkSpeed = 0; },
         path("单个填充图形加工失败！"), true},
        {"program speed 0",
         [this] {
             // The zero speed is added behind the dash's own commands, so it must be refused even
             // though the layer's speeds are good and no mark follows it.
             shared_ptr<CDrillProgram> program = dash(0.2);
             program->AddCommand(0, 0);
             fly.pathFillPlan.vecPaths[0]->pProgram = program;
         },
         path("单个填充图形加工失败！"), true},
        {"no program", [this] { fly.pathFillPlan.vecPaths[0]->pProgram.reset(); },
         path("单个填充图形加工失败！"), true},
        // Last: the dropped link stays down.
        {"motor buffer refused",
         [this] {
             CardSimFault drop;
             drop.kind = CardSimFault::Drop;
             drop.match = "open buffer";
             sim->addFault(drop);
         },
         loop("打开电机缓冲区失败！"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        plan({pathWith({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}, dash(0.2))});
        // The same error stack serves all cases, so an entry left over from the last one would
        // spoil the exact comparison.
        errors.Clear();
        sim->clearLog();
        c.arrange();
        EXPECT_EQ(fly.FlyByPathFill(errors), 0);
        EXPECT_EQ(errorText(), c.error);
        EXPECT_EQ(countOf("open gmbuf"), 0);
        EXPECT_EQ(countOf("BSG"), 0);
        if (c.motorBufferOpened) {
            const Lines tail = sim->requests().mid(sim->requests().size() - 2);
            EXPECT_EQ(tail, (Lines{"RE", "close buffer"}));
            EXPECT_EQ(fly.pathFillPlan.nCurPath, 0u);
        }
    }
}

// One place in the run at which a forced stop arrives, with the error and the side commands that
// must result.
struct ForcedStopCase
{
    const char *name;
    const char *request; // the stop comes when the card receives it
    // Counts from 1: with 3, the first two matching requests are answered without a stop.
    int occurrence;
    const char *error;
    // Shows how far the run got. A stop during the platform program ends before the second BSG,
    // one during the galvo program before the second BSM, and one during the wait comes after the
    // last R. In each case RE follows as the clean-up.
    std::vector<const char *> sides;
};

class FlyPathFillForcedStopTest : public FlyPathFillRunTest, public ::testing::WithParamInterface<ForcedStopCase>
{
};

// Stops the run from inside the simulator's reply, so the stop falls at an exact request instead
// of depending on timing.
TEST_P(FlyPathFillForcedStopTest, EndsThePathWhereverItIs)
{
    const ForcedStopCase &c = GetParam();
    const QByteArray request(c.request);
    // Nothing runs: the motor wait stays busy until the stop.
    plan({pathWith({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}, dash(0.2))});
    sim->clearLog();
    // The counter sits behind a shared pointer because the handler is a non-mutable lambda that
    // outlives this statement; all copies of it count together.
    auto seen = std::make_shared<int>(0);
    sim->setHandler(request, [this, seen, c, request](CardSimEngine &, const QByteArray &, CardSimSession &) {
        // Equality, not "at least", so later requests of the same kind do not stop the run again.
        if (++*seen == c.occurrence)
            fly.Stop(STOP_FORCE);
        return CardSimReply::text(request.startsWith("BS") ? "OK" : "[CNC]");
    });
    EXPECT_EQ(fly.FlyByPathFill(errors), 0);
    EXPECT_EQ(errorText(), "[FlyScan2D::FlyByPathFillForOnePath]-[" + std::string(c.error) + "]\n");
    Lines sides;
    for (const char *side : c.sides)
        sides << side;
    EXPECT_EQ(sideCommands(), sides);
    const Lines requests = sim->requests();
    // lastIndexOf gives -1 when the galvo buffer was not closed at all, so this also checks that
    // it was closed, and after the stop.
    EXPECT_GT(requests.lastIndexOf("close gmbuf"), requests.indexOf(request));
    EXPECT_EQ(requests.mid(requests.size() - 2), (Lines{"RE", "close buffer"}));
}

// The lambda turns each case's name into a part of the test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Places, FlyPathFillForcedStopTest,
    ::testing::Values(
        ForcedStopCase{"WhileThePlatformProgramGoesOut", "M21D1.000", 1, "循环发送电机CNC数据过程中用户强制退出！",
                       {"BSG", "R", "BSM", "RE", "RE"}},
        ForcedStopCase{"WhileTheGalvoProgramGoesOut", "endgat", 1,
                       "循环发送单个填充图形振镜CNC数据过程中用户强制退出！", {"BSG", "R", "BSM", "RE", "BSG", "RE"}},
        // The card never starts the platform: the wait lasts until the stop.
        ForcedStopCase{"WhileThePlatformRuns", "R", 3, "等待电机缓冲区执行完成过程中用户强制退出！",
                       {"BSG", "R", "BSM", "RE", "BSG", "BSM", "R", "RE"}}),
    [](const ::testing::TestParamInfo<ForcedStopCase> &info) { return std::string(info.param.name); });

// Every packet is answered with [ERR]. The run must give up at the first one, name it in the error
// and still close both buffers.
TEST_F(FlyPathFillRunTest, ProgramRefusedByTheCardFailsThePath)
{
    shared_ptr<CDrillProgram> program(new CDrillProgram);
    // The remainders by 7 and 5 keep neighbouring points apart: i = 6 gives (0.06, 0.01) and i = 7
    // gives (0, 0.02).
    for (int i = 0; i < 200; ++i)
        program->AddCommand(1, float(i % 7) * 0.01f, float(i % 5) * 0.01f);
    plan({pathWith({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}, program)});
    sim->clearLog();
    answer("$", "[ERR]");
    EXPECT_EQ(fly.FlyByPathFill(errors), 0);
    EXPECT_EQ(errorText(),
              "[FlyScan2D::FlyByPathFillForOnePath]-[振镜数据未全部送达板卡，加工中止：第1包被板卡拒收[ERR]]\n");
    const Lines requests = sim->requests();
    // Nothing after the refused packet.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const QByteArray &r) { return r.startsWith('$'); }),
              1);
    EXPECT_EQ(requests.count("open gmbuf"), 1);
    EXPECT_GT(requests.lastIndexOf("close gmbuf"), requests.indexOf("open gmbuf"));
    EXPECT_EQ(requests.mid(requests.size() - 2), (Lines{"RE", "close buffer"}));
}

TEST_F(FlyPathFillRunTest, PlatformKeepsPaceWithTheProgramCycle)
{
    // One cycle: a 3 ms dwell, the 1 mm jump to the next point at 2000 mm/s
    // (0.5 ms) and 0.5 ms: 4 ms, so 1 mm apart the platform may do 250 mm/s.
    shared_ptr<CDrillProgram> program(new CDrillProgram);
    program->AddCommand(1, 0, 0);
    program->AddCommand(6, 3000);
    struct Case
    {
        double processSpeed;
        QByteArray feed;
    };
    // 1 mm in 4 ms is 250 mm/s. A wanted 300 is cut to that, while 200 is slow enough already and
    // stays.
    for (const Case &c : {Case{300, "G06D250.000"}, Case{200, "G06D200.000"}}) {
        SCOPED_TRACE(c.processSpeed);
        para.FlyScanPara.fFlyProcDesVel = c.processSpeed;
        plan({pathWith({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}, program)});
        sim->clearLog();
        EXPECT_EQ(fly.FlyByPathFill(errors), 1);
        const Lines requests = sim->requests();
        // The feed is looked up from the gate line backwards because the program holds an earlier
        // G06D for the jump. That one is 200 as well, so a plain search would find it in the
        // second case whatever the process feed was.
        const int gate = requests.indexOf("G85D2");
        // Greater than 0, not merely found, since the line before it is read next.
        ASSERT_GT(gate, 0);
        EXPECT_EQ(requests.at(gate - 1), c.feed);
    }
}

TEST_F(FlyPathFillRunTest, LongPathStartsBothSidesOnceBeforeItIsAllQueued)
{
    // 60 000 lines a point: more than 180 000 queued after the third of four.
    shared_ptr<CDrillProgram> longProgram(new CDrillProgram);
    for (int i = 0; i < 60000; ++i)
        longProgram->AddCommand(1, float(i % 11) * 0.01f, float(i % 13) * 0.01f);
    struct Case
    {
        const char *name;
        shared_ptr<CDrillProgram> program;
        Lines sides;
    };
    // In the long run BSM and R come while lines are still being queued, then BSG goes back to the
    // galvo side. The closing BSM and BSG have no further R between them, so the platform is
    // started only once.
    const std::vector<Case> cases = {
        {"short", dash(0.2), {"BSG", "R", "BSM", "RE", "BSG", "BSM", "R", "BSG"}},
        {"long", longProgram, {"BSG", "R", "BSM", "RE", "BSG", "BSM", "R", "BSG", "BSM", "BSG"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        plan({pathWith({{0, 0, 0, 0, 0}, {3, 0, 0, 0, 0}}, c.program)});
        ASSERT_EQ(fly.pathFillPlan.vecFillLists[0].size(), 4u);
        sim->clearLog();
        EXPECT_EQ(fly.FlyByPathFill(errors), 1);
        EXPECT_EQ(errorText(), "");
        EXPECT_EQ(sideCommands(), c.sides);
        // Only the long case has more than the eight side commands of a normal run.
        if (c.sides.size() > 8) {
            // Between the packets of the third and the fourth point.
            const Lines requests = sim->requests();
            // Index of the first packet that holds the whole line. The bars on both sides keep
            // G86N2 from matching G86N20.
            const auto packetWith = [&requests](const QByteArray &line) {
                for (int i = 0; i < requests.size(); ++i)
                    if (requests.at(i).startsWith('$') && requests.at(i).contains("|" + line + "|"))
                        return i;
                return -1;
            };
            // The search starts at the platform program's gate line to pass over the BSM sent
            // earlier, when the buffers were opened. Fill points count from 0, so N2 is the third
            // and N3 the fourth.
            const int early = requests.indexOf("BSM", requests.indexOf("G85D2"));
            EXPECT_LT(packetWith("G86N2"), early);
            EXPECT_GT(packetWith("G86N3"), early);
        }
    }
}

TEST_F(FlyPathFillRunTest, NormalStopEndsTheRunAfterThePathInProgress)
{
    // With one path the stop finds nothing left to skip, yet the run still reports it and returns
    // 0. With two, the second path must not open the galvo buffer.
    for (const size_t paths : {size_t(1), size_t(2)}) {
        SCOPED_TRACE(paths);
        Paths list;
        for (size_t i = 0; i < paths; ++i)
            list.push_back(pathWith({{0, double(i), 0, 0, 0}, {2, double(i), 0, 0, 0}}, dash(0.2)));
        plan(list);
        errors.Clear();
        sim->clearLog();
        // Requested before the run begins, so it is already pending during the first path, which
        // must nevertheless go through all its side commands.
        fly.Stop(STOP_NORMAL);
        EXPECT_EQ(fly.FlyByPathFill(errors), 0);
        EXPECT_EQ(errorText(), "[FlyScan2D::FlyByPathFill]-[正常停止填充飞行加工过程！]\n");
        EXPECT_EQ(fly.pathFillPlan.nCurPath, 1u);
        EXPECT_EQ(countOf("open gmbuf"), 1);
        EXPECT_EQ(sideCommands(), (Lines{"BSG", "R", "BSM", "RE", "BSG", "BSM", "R", "BSG"}));
        EXPECT_EQ(sim->requests().last(), "close buffer");
        // The stop stays in the thread record after the run, and plan() does not touch it; left
        // set, it would carry over into the next pass.
        thread.stopRequest = 0;
        thread.stopNow = 0;
    }
}

TEST_F(FlyPathFillRunTest, GalvoStateThatCannotBeReadEndsTheWait)
{
    plan({pathWith({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}, dash(0.2))});
    sim->clearLog();
    answer("PR", "");
    EXPECT_EQ(fly.FlyByPathFill(errors), 0);
    EXPECT_EQ(errorText(), "[FlyScan2D::FlyByPathFillForOnePath]-[振镜缓冲区状态查询失败！]\n");
    const Lines requests = sim->requests();
    // The wait may give up only after this many unreadable replies, not at the first one.
    EXPECT_GE(requests.count("PR"), FlyScan2D::kMaxUnreadableReplies);
    EXPECT_EQ(requests.mid(requests.size() - 4), (Lines{"close gmbuf", "&1", "RE", "close buffer"}));
}

// Goes through Fly, which has to pick the path-fill loop from the work mode, and compares both
// programs line by line with what the simulator then did.
TEST_F(FlyPathFillRunTest, PlatformFollowsThePathAndTheGalvoRunsTheProgramAtEveryTrigger)
{
    plan({pathWith({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}, dash(0.2))});
    ASSERT_EQ(fly.pathFillPlan.vecFillLists[0].size(), 3u);
    sim->clearProgram();
    sim->clearGalvoLines();
    sim->clearFlightTrace();
    EXPECT_EQ(flyGuarded(), 1);
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(fly.pathFillPlan.nCurPath, 1u);

    // Work zero (5, 7).
    EXPECT_EQ(sim->programLines(),
              (Lines{"G08X0Y0Z0.001", "G07X2000.000Y2000.000", "G06D200.000", "G01X5.000Y7.000", "G06D100.000",
                     "G85D2", "M21D1.000", "gatgat", "G01X7.000Y7.000", "G04D20", "endgat", "M21D0"}));
    // Unlike the platform's lines, these carry path coordinates without the work zero: the second
    // point's stroke runs from 1 - 0.2 to 1 + 0.2. The comparison starts at G81 to leave out any
    // lines before it.
    const Lines galvo = sim->galvoLines();
    const int start = galvo.indexOf("G81");
    ASSERT_GE(start, 0);
    const Lines expected = {"G81",
                            "G85D1", "G86N0", "G87", "G01X-0.200Y0.000", "M1D0", "G01X0.200Y0.000", "M2D0",
                            "G85D1", "G86N1", "G87", "G01X0.800Y0.000", "M1D0", "G01X1.200Y0.000", "M2D0",
                            "G85D1", "G86N2", "G87", "G01X1.800Y0.000", "M1D0", "G01X2.200Y0.000", "M2D0",
                            "G82", "G06D2000.000", "G01X0Y0"};
    EXPECT_EQ(galvo.mid(start, expected.size()), expected);
    // One trigger at every fill point, in machine mm.
    const QList<CardSimTrigger> triggers = sim->firedTriggers();
    ASSERT_EQ(triggers.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(triggers[k].platform.x(), 5 + k, 0.001);
        EXPECT_NEAR(triggers[k].platform.y(), 7, 0.001);
    }
    EXPECT_EQ(sim->markedPaths().size(), 3);
}

TEST_F(FlyPathFillRunTest, EachFillPointGetsItsProgramTurnedByTheChosenAngle)
{
    // A line, then a quarter circle counter-clockwise: the tangent turns
    // from 0 to 90 degrees.
    const auto path = pathWith({{0, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {6, 2, 2, 4, 2}}, dash(0.2));
    struct Case
    {
        int angleType;
        bool alongTangent;
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.angleType);
        sim->setGalvoHalfField(10);
        para.FlyScanPara.nFillAngleType = c.angleType;
        para.FlyScanPara.fFillAngle = 0.3;
        plan({path});
        const std::vector<TFillPoint> fills = fly.pathFillPlan.vecFillLists[0];
        // The line is 4 long and the quarter circle of radius 2 adds 3.14, so at 1 mm spacing
        // there are points at 0 to 7: eight.
        ASSERT_EQ(fills.size(), 8u);
        sim->clearFlightTrace();
        EXPECT_EQ(flyGuarded(), 1);
        EXPECT_EQ(errorText(), "");
        // A half field of 10 leaves room for the strokes, so an overflow here would mean wrong
        // deflections.
        EXPECT_EQ(sim->overflowFlag(), 0);
        // The platform took the arc about its centre: a trigger at every
        // fill point (work zero (5, 7)).
        const QList<CardSimTrigger> triggers = sim->firedTriggers();
        ASSERT_EQ(size_t(triggers.size()), fills.size());
        for (size_t k = 0; k < fills.size(); ++k) {
            EXPECT_NEAR(triggers[int(k)].platform.x(), fills[k].x + 5, 0.001) << k;
            EXPECT_NEAR(triggers[int(k)].platform.y(), fills[k].y + 7, 0.001) << k;
        }
        const QList<QVector<QPointF>> marks = sim->markedPaths();
        ASSERT_EQ(size_t(marks.size()), fills.size());
        for (size_t k = 0; k < fills.size(); ++k) {
            SCOPED_TRACE(k);
            // In radians. The fixed 0.3 is added in both cases; the tangent only for type 1. The
            // last point lies 3 mm into the arc, where the tangent is 3 / 2 = 1.5, so its stroke
            // is turned by 1.8.
            const double angle = (c.alongTangent ? fills[k].fAngle : 0.0) + 0.3;
            const QPointF along(0.2 * std::cos(angle), 0.2 * std::sin(angle));
            const QPointF centre(fills[k].x, fills[k].y);
            const QVector<QPointF> &mark = marks[int(k)];
            ASSERT_EQ(mark.size(), 2);
            // Compares first with first and last with last, so a stroke turned by half a circle
            // fails although it covers the same line.
            const std::pair<QPointF, QPointF> ends[] = {{mark.first(), centre - along}, {mark.last(), centre + along}};
            for (const auto &[got, want] : ends) {
                EXPECT_NEAR(got.x(), want.x(), 0.001);
                EXPECT_NEAR(got.y(), want.y(), 0.001);
            }
        }
    }
}

// The program is accepted and sent as usual; what fails the path is the card's overflow flag, and
// the motor buffer must still be closed.
TEST_F(FlyPathFillRunTest, DeflectionBeyondTheHalfFieldFailsThePath)
{
    // The dash reaches 0.2 mm along x from the platform.
    sim->setGalvoHalfField(0.1);
    plan({pathWith({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}, dash(0.2))});
    EXPECT_EQ(flyGuarded(), 0);
    EXPECT_EQ(errorText(), "[FlyScan2D::FlyByPathFillForOnePath]-[振镜飞行溢出！溢出标志：[1]]\n");
    EXPECT_EQ(sim->requests().last(), "close buffer");
}
