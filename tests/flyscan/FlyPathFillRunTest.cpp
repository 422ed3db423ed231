// The run loop of the path-fill work mode against the card simulator: the
// platform program along each path, the galvo program of every fill point,
// the starts, the waits, the stops and the refusals.

#include "DrillFixtures.h"
#include "FlyEmissionFixture.h"
#include "flycut/CFlyThread.h"
#include "flyscan/CErrInfoStack.h"

#include <cmath>
#include <functional>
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

    // The buffer-side commands of the run, in order.
    Lines sideCommands() const
    {
        Lines out;
        for (const QByteArray &r : sim->requests())
            if (r == "BSM" || r == "BSG" || r == "R" || r == "RE")
                out << r;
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
