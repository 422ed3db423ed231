// Every work mode over a hostile link: a TCP proxy between the card client and
// the card simulator (physical timing) refuses, loses (with a reset) or never
// answers one packet of the job: the first at or after its middle that holds
// a mark ("M1D", for dots "G89"; in the card-program modes a block of the
// program download), or its last one; or it refuses the platform's hand-over
// line "G85D2". The run ends with 0 and a message naming what was lost, within
// the link's receive time-out and a second, sends nothing of the job after
// the gap and leaves the card with both buffers closed, the gate and the laser
// off. The same job over the same link without a fault marks every hole once.

#include "CardLinkProxy.h"
#include "DrillFixtures.h"
#include "FlyRunFixture.h"
#include "flyscan/FlyRunTexts.h"

#include <QByteArray>
#include <QList>
#include <QPointF>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;
using Fault = CardLinkProxy::Fault;

namespace {

constexpr int kReceiveBoundMs = 1000;
constexpr double kRadius = 0.3;
constexpr double kDashHalf = 0.2;
constexpr double kTolerance = 0.02;
constexpr double kPi = 3.14159265358979323846;

struct ModeCase
{
    const char *name;
    int mode;
    int side;     // holes per side of each square cluster (paths in mode 2)
    int clusters; // 1 or 2, 80 mm apart
};

std::ostream &operator<<(std::ostream &out, const ModeCase &c)
{
    return out << c.name;
}

enum class Target { MiddlePacket, LastPacket, HandOver };

struct FaultCase
{
    const char *name;
    Fault fault;
    Target target;
};

const FaultCase kFaults[] = {
    {"refused middle packet", Fault::Refuse, Target::MiddlePacket},
    {"refused last packet", Fault::Refuse, Target::LastPacket},
    {"lost middle packet", Fault::Lose, Target::MiddlePacket},
    {"lost last packet", Fault::Lose, Target::LastPacket},
    {"unanswered middle packet", Fault::Silence, Target::MiddlePacket},
    {"refused hand-over line", Fault::Refuse, Target::HandOver},
};

// Galvo packets and the blocks of a download.
bool isPacket(const QByteArray &request)
{
    return request.startsWith('$') || request.startsWith("!R");
}

bool isHandOver(const QByteArray &request)
{
    return request == "G85D2";
}

bool isContour(int mode)
{
    return mode != 2 && (mode < 4 || mode > 8);
}

class FlyPacketFaultTest : public FlyRunTest, public ::testing::WithParamInterface<ModeCase>
{
protected:
    void SetUp() override
    {
        FlyRunTest::SetUp();
        if (HasFatalFailure())
            return;
        qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", QByteArray::number(kReceiveBoundMs));
        proxy = std::make_unique<CardLinkProxy>(port);
        ASSERT_NE(proxy->port(), 0);
        mcc_close(1);
        card = PelcardFlyMcc::connected(proxy->port());
        ASSERT_TRUE(card);
        para.pMCC = card.get();

        const ModeCase &c = GetParam();
        setBoardRun(c.mode, 20, 40, 100, 50);
        TFlyScanPara &s = para.FlyScanPara;
        s.fFillLength = 0.1;
        if (c.mode == 2)
            s.fFillDist = 1.0;

        for (int k = 0; k < c.clusters; ++k)
            for (int i = 0; i < c.side; ++i)
                for (int j = 0; j < c.side; ++j) {
                    const double x = 10 + 80 * k + 4 * i;
                    const double y = 10 + 4 * j;
                    if (c.mode == 2) {
                        // A path of 4 mm along x, the dash at each fill point.
                        if (i > 0)
                            continue;
                        shared_ptr<CDrill> path = DrillFixtures::makeDrill({{x, y, 0, 0, 0}, {x + 4, y, 0, 0, 0}});
                        path->pProgram = DrillFixtures::dashProgram(kDashHalf);
                        drills.push_back(path);
                        continue;
                    }
                    holes.emplace_back(x, y);
                    drills.push_back(c.mode == 8 ? DrillFixtures::dotDrill(x, y, 0.01)
                                                 : DrillFixtures::circleDrill(x, y, kRadius));
                }
    }

    void TearDown() override
    {
        FlyRunTest::TearDown();
        proxy.reset();
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
    }

    // The job planned anew, as the caller does before each run.
    int prepareJob()
    {
        init();
        fly.drillStore.ClearEntries();
        for (const shared_ptr<CDrill> &drill : drills)
            fly.drillStore.AddEntry(drill);
        const int prepared = fly.Prepare(errors);
        if (GetParam().mode == 2 && prepared) {
            holes.clear();
            for (const std::vector<TFillPoint> &fills : fly.pathFillPlan.vecFillLists)
                for (const TFillPoint &p : fills)
                    holes.emplace_back(p.x, p.y);
        }
        return prepared;
    }

    // A clean run: each hole marked once, nothing marked beside the holes.
    void expectEveryHoleOnce()
    {
        const int mode = GetParam().mode;
        ASSERT_FALSE(holes.empty());
        if (mode == 8) {
            std::vector<int> dots(holes.size(), 0);
            for (const CardSimExecution &e : sim->executionLog()) {
                if (e.buffer != 1 || !e.line.startsWith("G89"))
                    continue;
                const size_t h = nearestPoint(holes, e.tool);
                EXPECT_LE(std::hypot(e.tool.x() - holes[h].x(), e.tool.y() - holes[h].y()), kTolerance);
                ++dots[h];
            }
            for (size_t h = 0; h < holes.size(); ++h)
                EXPECT_EQ(dots[h], 1) << "hole " << h;
            return;
        }
        // The marked length at each hole; every marked point near it.
        const double reach = (mode == 2 ? kDashHalf : kRadius + (mode == 7 ? 0.1 : 0.0)) + kTolerance;
        std::vector<double> length(holes.size(), 0.0);
        for (const QVector<QPointF> &path : sim->markedPaths()) {
            const size_t h = nearestPoint(holes, path.first());
            for (int k = 0; k < path.size(); ++k) {
                EXPECT_LE(std::hypot(path[k].x() - holes[h].x(), path[k].y() - holes[h].y()), reach)
                    << "hole " << h << " point " << path[k].x() << "," << path[k].y();
                if (k > 0)
                    length[h] += std::hypot(path[k].x() - path[k - 1].x(), path[k].y() - path[k - 1].y());
            }
        }
        const double once = mode == 2 ? 2 * kDashHalf : 2 * kPi * kRadius;
        std::vector<double> sorted = length;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        for (size_t h = 0; h < holes.size(); ++h) {
            if (mode == 2 || isContour(mode)) {
                EXPECT_NEAR(length[h], once, 0.1 * once) << "hole " << h;
            } else {
                // Fills differ from hole to hole with the hatch's phase; a
                // hole left out or marked twice does not.
                EXPECT_GT(length[h], 0.67 * median) << "hole " << h;
                EXPECT_LT(length[h], 1.5 * median) << "hole " << h;
            }
        }
    }

    // The card has nothing left running or open.
    void expectCardLeftSafe()
    {
        EXPECT_FALSE(sim->galvoBufferOpen());
        EXPECT_FALSE(sim->bufferOpen());
        EXPECT_FALSE(sim->flyingGate());
        EXPECT_FALSE(sim->laserOn());
    }

    std::unique_ptr<CardLinkProxy> proxy;
    std::vector<shared_ptr<CDrill>> drills;
    std::vector<QPointF> holes;
};

} // namespace

TEST_P(FlyPacketFaultTest, LostDataEndsTheRunAtOnceWhileACleanRunMarksEveryHoleOnce)
{
    const ModeCase &c = GetParam();
    const bool program = c.mode == 9 || c.mode == 10;

    // The clean run: which packets the job has.
    proxy->arm(Fault::Refuse, isPacket, -1);
    ASSERT_EQ(prepareJob(), 1) << errorText();
    sim->clearFlightTrace();
    sim->clearExecutionLog();
    ASSERT_EQ(flyGuarded(), 1) << errorText();
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(sim->overflowFlag(), 0);
    expectEveryHoleOnce();
    expectCardLeftSafe();
    std::vector<QByteArray> packets;
    for (const QByteArray &r : proxy->requests())
        if (isPacket(r))
            packets.push_back(r);
    const int count = int(packets.size());
    const QByteArray mark = c.mode == 8 ? "G89" : "M1D";
    // A dot job sends its dots before the platform's points: then the
    // middle one of the packets with dots.
    int middle = -1;
    std::vector<int> marking;
    for (int k = 0; k < count; ++k)
        if (packets[size_t(k)].contains(mark))
            marking.push_back(k);
    for (const int k : marking)
        if (middle < 0 && k >= count / 2)
            middle = k;
    if (middle < 0 && !marking.empty())
        middle = marking[marking.size() / 2];
    ASSERT_GE(middle, 0) << count << " packets";
    ASSERT_LT(middle, count - 1) << count << " packets";

    const auto bound = std::chrono::milliseconds(kReceiveBoundMs + 1000);
    for (const FaultCase &f : kFaults) {
        // The program of modes 9 and 10 moves no platform.
        if (program && f.target == Target::HandOver)
            continue;
        SCOPED_TRACE(f.name);
        errors.Clear();
        proxy->clear();
        sim->clearLog();
        sim->clearFlightTrace();
        if (f.target == Target::HandOver)
            proxy->arm(f.fault, isHandOver, 0);
        else
            proxy->arm(f.fault, isPacket, f.target == Target::MiddlePacket ? middle : count - 1);

        const int prepared = prepareJob();
        const auto planned = CardLinkProxy::Clock::now();
        int result = 0;
        if (prepared)
            result = flyGuarded();
        const auto ended = CardLinkProxy::Clock::now();
        ASSERT_TRUE(proxy->faulted());
        EXPECT_EQ(result, 0);
        const std::string text = errorText();
        const QList<QByteArray> seen = proxy->requests();
        const int at = proxy->faultedRequest();

        if (!prepared) {
            // Only the download of a card program goes in the planning; a
            // run after it has no program to start.
            EXPECT_TRUE(program);
            EXPECT_EQ(f.target, Target::MiddlePacket);
            EXPECT_LE(planned - proxy->faultedAt(), bound);
            EXPECT_EQ(text, "[FlyScan2D::PrepareIFOVFly]-[PLB程序数据未全部送达板卡，规划中止]\n");
            errors.Clear();
            EXPECT_EQ(flyGuarded(), 0);
            EXPECT_EQ(errorText(), "[FlyScan2D::FlyByIFOVSP]-[PLB程序未下载到板卡，请重新规划！]\n");
            EXPECT_FALSE(asked("plb load 3,3721"));
            EXPECT_FALSE(std::any_of(seen.begin(), seen.end(), [](const QByteArray &r) { return r.startsWith("plb"); }));
        } else {
            EXPECT_LE(ended - proxy->faultedAt(), bound);
            if (f.target == Target::HandOver) {
                EXPECT_NE(text.find(std::string(FlyRunTexts::kMotorDataLost) + "：G85D2"), std::string::npos) << text;
            } else {
                // The packet is named by its number in its galvo buffer.
                int number = 0;
                for (int k = at; k >= 0 && seen[k] != "open gmbuf"; --k)
                    number += seen[k].startsWith('$') ? 1 : 0;
                const std::string named =
                    std::string(FlyRunTexts::kGalvoDataLost) + "：第" + std::to_string(number) + "包";
                EXPECT_NE(text.find(named), std::string::npos) << text;
                const bool refused = text.find("被板卡拒收[ERR]") != std::string::npos;
                const bool lost = text.find("没有得到板卡应答") != std::string::npos;
                // A buffer's last packet goes as a program line, whose
                // exchange tells only that it failed.
                const bool notTaken = text.find("未被板卡接收") != std::string::npos;
                EXPECT_TRUE((f.fault == Fault::Refuse ? refused : lost) || notTaken) << text;
            }
        }
        // Nothing of the job after the gap.
        for (int k = at + 1; k < seen.size(); ++k)
            EXPECT_FALSE(isPacket(seen[k]) || isHandOver(seen[k])) << seen[k].left(40).toStdString();
        expectCardLeftSafe();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FlyPacketFaultTest,
    ::testing::Values(ModeCase{"Mode0MovingAverage", 0, 3, 2}, ModeCase{"Mode1Split", 1, 4, 2},
                      ModeCase{"Mode2PathFill", 2, 2, 2}, ModeCase{"Mode3Ifov", 3, 3, 2},
                      ModeCase{"Mode4SmartFill", 4, 2, 2}, ModeCase{"Mode5AnnularFill", 5, 2, 2},
                      ModeCase{"Mode6CrossFill", 6, 2, 2}, ModeCase{"Mode7Wobble", 7, 2, 2},
                      ModeCase{"Mode8Dots", 8, 3, 2}, ModeCase{"Mode9Program", 9, 2, 1},
                      ModeCase{"Mode10Program", 10, 2, 1}, ModeCase{"Mode11Ifov3", 11, 2, 2}),
    [](const ::testing::TestParamInfo<ModeCase> &info) { return std::string(info.param.name); });
