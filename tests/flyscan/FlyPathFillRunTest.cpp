// The run loop of the path-fill work mode against the card simulator: the
// platform program along each path, the galvo program of every fill point,
// the starts, the waits, the stops and the refusals.

#include "DrillFixtures.h"
#include "FlyEmissionFixture.h"
#include "flycut/CFlyThread.h"
#include "flyscan/CErrInfoStack.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;

namespace {

using Paths = std::vector<shared_ptr<CDrill>>;

// A mark of length 2·half along x through the origin, the laser on only
// along it.
shared_ptr<CDrillProgram> dash(double half)
{
    shared_ptr<CDrillProgram> program(new CDrillProgram);
    program->AddCommand(1, float(-half), 0);
    program->AddCommand(8, 0);
    program->AddCommand(1, float(half), 0);
    program->AddCommand(9, 0);
    return program;
}

shared_ptr<CDrill> pathWith(const std::vector<DrillFixtures::V> &vertices, const shared_ptr<CDrillProgram> &program)
{
    shared_ptr<CDrill> path = makeDrill(vertices);
    path->pProgram = program;
    return path;
}

std::string lastError(const CErrInfoStack &errors)
{
    if (errors.Entries().empty())
        return {};
    const TErrInfo &entry = errors.Entries().front();
    return std::string(entry.szWhere) + "|" + entry.szMsg;
}

} // namespace

class FlyPathFillRunTest : public FlyEmissionTest
{
protected:
    using Lines = QList<QByteArray>;

    void SetUp() override
    {
        FlyEmissionTest::SetUp();
        if (HasFatalFailure())
            return;
        card->zeroX1 = 5;
        card->zeroY1 = 7;
        TFlyScanPara &scan = para.FlyScanPara;
        scan.nWorkMode = 2;
        scan.fFillDist = 1;
        scan.fFillAngle = 0;
        scan.nFillAngleType = 0;
        scan.fFlyJumpDesVel = 200;
        scan.fFlyProcDesVel = 100;
        scan.fFlyMaxInterpAcc = 2000;
        scan.nGalvoFollowTimeUs = 0;
        scan.nLaserType = 0;
        para.pThread = &thread;
    }

    // Plans the paths as Prepare does, with the fixture's layer as layer 0.
    void plan(const Paths &paths)
    {
        para.LayersPara.Layers[0] = layer;
        fly.SetInitPara(para);
        fly.pathFillPlan = TPathFillPlan();
        fly.pathFillPlan.vecPaths = paths;
        fly.pathFillPlan.vecFillLists.resize(paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            fly.pathFillPlan.nCurPath = uint32_t(i);
            ASSERT_TRUE(fly.PreparePathFillFlyForOnePath(paths[i], fly.pathFillPlan.vecFillLists[i], errors));
        }
        fly.pathFillPlan.nCurPath = 0;
    }

    // Lines run as fast as they come; motor and galvo lines share the
    // galvo buffer then, so only the order of requests tells them apart.
    void fastCard()
    {
        sim->setProgramRate(1e6);
        sim->setGalvoDrainRate(1e6);
    }
    // Both sides run their lines for the time they take, 50 times faster
    // than the wall clock.
    void physicalCard()
    {
        sim->setPhysicalTiming(true);
        sim->setTimeScale(0.02);
    }

    // The buffer-side commands of the run, in order, without the start that
    // opening the galvo buffer sends.
    Lines sideCommands() const
    {
        Lines out;
        QByteArray previous;
        for (const QByteArray &r : sim->requests()) {
            if (r == "BSM" || r == "BSG" || r == "RE" || (r == "R" && previous != "RL"))
                out << r;
            previous = r;
        }
        return out;
    }
    int countOf(const QByteArray &request) const { return sim->requests().count(request); }

    CFlyThread thread;
    CErrInfoStack errors;
};

TEST_F(FlyPathFillRunTest, PathsThatCannotRunAreRefusedBeforeTheGalvoBufferOpens)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        std::string error;
        bool motorBufferOpened;
    };
    const std::string run = "FlyScan2D::FlyByPathFill|";
    const std::string path = "FlyScan2D::FlyByPathFillForOnePath|";
    const std::vector<Case> cases = {
        {"no card", [this] { fly.pMCC = nullptr; }, run + "MCC对象为空！", false},
        {"one vertex",
         [this] { fly.pathFillPlan.vecPaths[0] = pathWith({{0, 0, 0, 0, 0}}, dash(0.2)); },
         path + "当前路径孔顶点数小于2个！", true},
        {"no fill points", [this] { fly.pathFillPlan.vecFillLists[0].clear(); },
         path + "当前路径加工点集合为空！", true},
        // The records' default speeds of 0 would send "G06D0.000" to the
        // platform and leave the galvo waiting for triggers.
        {"layer jump speed 0", [this] { fly.para.LayersPara.Layers[0].fJumpSpeed = 0; },
         path + "单个填充图形加工失败！", true},
        {"layer mark speed 0", [this] { fly.para.LayersPara.Layers[0].fMarkSpeed = 0; },
         path + "单个填充图形加工失败！", true},
        {"program speed 0",
         [this] {
             shared_ptr<CDrillProgram> program = dash(0.2);
             program->AddCommand(0, 0);
             fly.pathFillPlan.vecPaths[0]->pProgram = program;
         },
         path + "单个填充图形加工失败！", true},
        {"no program", [this] { fly.pathFillPlan.vecPaths[0]->pProgram.reset(); },
         path + "单个填充图形加工失败！", true},
        // Last: the dropped link stays down.
        {"motor buffer refused",
         [this] {
             CardSimFault drop;
             drop.kind = CardSimFault::Drop;
             drop.match = "open buffer";
             sim->addFault(drop);
         },
         run + "打开电机缓冲区失败！", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fastCard();
        plan({pathWith({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}, dash(0.2))});
        errors.Clear();
        sim->clearLog();
        c.arrange();
        EXPECT_EQ(fly.FlyByPathFill(errors), 0);
        EXPECT_EQ(lastError(errors), c.error);
        EXPECT_EQ(errors.Entries().size(), 1u);
        EXPECT_EQ(countOf("open gmbuf"), 0);
        EXPECT_EQ(countOf("BSG"), 0);
        if (c.motorBufferOpened) {
            const Lines tail = sim->requests().mid(sim->requests().size() - 2);
            EXPECT_EQ(tail, (Lines{"RE", "close buffer"}));
            EXPECT_EQ(fly.pathFillPlan.nCurPath, 0u);
        }
    }
}

struct ForcedStopCase
{
    const char *request; // the stop comes when the card receives it
    int occurrence;
    const char *error;
    std::vector<const char *> sides;
};

class FlyPathFillForcedStopTest : public FlyPathFillRunTest, public ::testing::WithParamInterface<ForcedStopCase>
{
};

TEST_P(FlyPathFillForcedStopTest, EndsThePathWhereverItIs)
{
    const ForcedStopCase &c = GetParam();
    const QByteArray request(c.request);
    // Nothing runs: the motor wait stays busy until the stop.
    plan({pathWith({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}, dash(0.2))});
    sim->clearLog();
    auto seen = std::make_shared<int>(0);
    sim->setHandler(request, [this, seen, c, request](CardSimEngine &, const QByteArray &, CardSimSession &) {
        if (++*seen == c.occurrence)
            fly.Stop(STOP_FORCE);
        return CardSimReply::text(request.startsWith("BS") ? "OK" : "[CNC]");
    });
    EXPECT_EQ(fly.FlyByPathFill(errors), 0);
    EXPECT_EQ(lastError(errors), std::string("FlyScan2D::FlyByPathFillForOnePath|") + c.error);
    Lines sides;
    for (const char *side : c.sides)
        sides << side;
    EXPECT_EQ(sideCommands(), sides);
    const Lines requests = sim->requests();
    EXPECT_GT(requests.lastIndexOf("close gmbuf"), requests.indexOf(request));
    EXPECT_EQ(requests.mid(requests.size() - 2), (Lines{"RE", "close buffer"}));
}

INSTANTIATE_TEST_SUITE_P(
    Places, FlyPathFillForcedStopTest,
    ::testing::Values(ForcedStopCase{"M21D1.000", 1, "循环发送电机CNC数据过程中用户强制退出！", {"BSG", "R", "BSM", "RE", "RE"}},
                      ForcedStopCase{"endgat", 1, "循环发送单个填充图形振镜CNC数据过程中用户强制退出！",
                                     {"BSG", "R", "BSM", "RE", "BSG", "RE"}},
                      ForcedStopCase{"BSM", 2, "等待电机缓冲区执行完成过程中用户强制退出！",
                                     {"BSG", "R", "BSM", "RE", "BSG", "BSM", "R", "RE"}}),
    [](const ::testing::TestParamInfo<ForcedStopCase> &info) {
        return std::string(info.param.request[0] == 'M' ? "WhileThePlatformProgramGoesOut"
                           : info.param.request[0] == 'e' ? "WhileTheGalvoProgramGoesOut"
                                                          : "WhileThePlatformRuns");
    });

TEST_F(FlyPathFillRunTest, ProgramRefusedByTheCardFailsThePath)
{
    fastCard();
    shared_ptr<CDrillProgram> program(new CDrillProgram);
    for (int i = 0; i < 200; ++i)
        program->AddCommand(1, float(i % 7) * 0.01f, float(i % 5) * 0.01f);
    plan({pathWith({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}, program)});
    sim->clearLog();
    CardSimFault refuse;
    refuse.kind = CardSimFault::Reply;
    refuse.match = "$";
    refuse.reply = "[ERR]";
    refuse.times = -1;
    sim->addFault(refuse);
    EXPECT_EQ(fly.FlyByPathFill(errors), 0);
    EXPECT_EQ(lastError(errors), "FlyScan2D::FlyByPathFillForOnePath|单个填充图形加工失败！");
    const Lines requests = sim->requests();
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
    for (const Case &c : {Case{300, "G06D250.000"}, Case{200, "G06D200.000"}}) {
        SCOPED_TRACE(c.processSpeed);
        fastCard();
        para.FlyScanPara.fFlyProcDesVel = c.processSpeed;
        plan({pathWith({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}, program)});
        sim->clearLog();
        EXPECT_EQ(fly.FlyByPathFill(errors), 1);
        const Lines requests = sim->requests();
        const int gate = requests.indexOf("G85D2");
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
    const std::vector<Case> cases = {
        {"short", dash(0.2), {"BSG", "R", "BSM", "RE", "BSG", "BSM", "R", "BSG"}},
        {"long", longProgram, {"BSG", "R", "BSM", "RE", "BSG", "BSM", "R", "BSG", "BSM", "BSG"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fastCard();
        plan({pathWith({{0, 0, 0, 0, 0}, {3, 0, 0, 0, 0}}, c.program)});
        ASSERT_EQ(fly.pathFillPlan.vecFillLists[0].size(), 4u);
        sim->clearLog();
        EXPECT_EQ(fly.FlyByPathFill(errors), 1);
        EXPECT_TRUE(errors.Entries().empty()) << lastError(errors);
        EXPECT_EQ(sideCommands(), c.sides);
        if (c.sides.size() > 8) {
            // Between the packets of the third and the fourth point.
            const Lines requests = sim->requests();
            const auto packetWith = [&requests](const QByteArray &line) {
                for (int i = 0; i < requests.size(); ++i)
                    if (requests.at(i).startsWith('$') && requests.at(i).contains("|" + line + "|"))
                        return i;
                return -1;
            };
            const int early = requests.indexOf("BSM", requests.indexOf("G85D2"));
            EXPECT_LT(packetWith("G86N2"), early);
            EXPECT_GT(packetWith("G86N3"), early);
        }
    }
}

TEST_F(FlyPathFillRunTest, NormalStopEndsTheRunAfterThePathInProgress)
{
    for (const size_t paths : {size_t(1), size_t(2)}) {
        SCOPED_TRACE(paths);
        fastCard();
        Paths list;
        for (size_t i = 0; i < paths; ++i)
            list.push_back(pathWith({{0, double(i), 0, 0, 0}, {2, double(i), 0, 0, 0}}, dash(0.2)));
        plan(list);
        errors.Clear();
        sim->clearLog();
        fly.Stop(STOP_NORMAL);
        EXPECT_EQ(fly.FlyByPathFill(errors), 0);
        EXPECT_EQ(lastError(errors), "FlyScan2D::FlyByPathFill|正常停止填充飞行加工过程！");
        EXPECT_EQ(errors.Entries().size(), 1u);
        EXPECT_EQ(fly.pathFillPlan.nCurPath, 1u);
        EXPECT_EQ(countOf("open gmbuf"), 1);
        EXPECT_EQ(sideCommands(), (Lines{"BSG", "R", "BSM", "RE", "BSG", "BSM", "R", "BSG"}));
        EXPECT_EQ(sim->requests().last(), "close buffer");
        thread.stopRequest = 0;
        thread.stopNow = 0;
    }
}

TEST_F(FlyPathFillRunTest, GalvoStateThatCannotBeReadEndsTheWait)
{
    fastCard();
    plan({pathWith({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}, dash(0.2))});
    sim->clearLog();
    CardSimFault unreadable;
    unreadable.kind = CardSimFault::Reply;
    unreadable.match = "PR";
    unreadable.reply = "";
    unreadable.times = -1;
    sim->addFault(unreadable);
    EXPECT_EQ(fly.FlyByPathFill(errors), 0);
    EXPECT_EQ(lastError(errors), "FlyScan2D::FlyByPathFillForOnePath|振镜缓冲区状态查询失败！");
    const Lines requests = sim->requests();
    EXPECT_GE(requests.count("PR"), FlyScan2D::kMaxUnreadableReplies);
    EXPECT_EQ(requests.mid(requests.size() - 4), (Lines{"close gmbuf", "&1", "RE", "close buffer"}));
}
