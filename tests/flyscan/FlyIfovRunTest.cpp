#include "DrillFixtures.h"
#include "support/IfovRunPara.h"
#include "FlyRunFixture.h"
#include "flyscan/IfovPlanFrame.h"
#include "flyscan/IfovRunLoop.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;

namespace {

using Texts = QList<QByteArray>;

// Index of the first text at or after from that starts with prefix; -1 when
// none does.
int find(const Texts &texts, const char *prefix, int from = 0)
{
    for (int i = std::max(from, 0); i < texts.size(); ++i)
        if (texts[i].startsWith(prefix))
            return i;
    return -1;
}

int countOf(const Texts &texts, const char *prefix)
{
    int n = 0;
    for (const QByteArray &t : texts)
        n += t.startsWith(prefix);
    return n;
}

// Each prefix found after the one before it; the index of the last one.
int expectInOrder(const Texts &texts, std::initializer_list<const char *> prefixes, int from = 0)
{
    int at = from - 1;
    for (const char *prefix : prefixes) {
        const int next = find(texts, prefix, at + 1);
        EXPECT_GE(next, 0) << "\"" << prefix << "\" missing after index " << at;
        if (next < 0)
            return at;
        at = next;
    }
    return at;
}

// The number after letter in a card line ("G88X1.000Y2.000…").
double field(const QByteArray &line, char letter)
{
    const int at = line.indexOf(letter, 3);
    return at < 0 ? NAN : std::atof(line.constData() + at + 1);
}

double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Distance from p to the nearest drill outline; arcs are taken as their full
// circles, which the test drills are.
double drillDistance(const std::vector<shared_ptr<CDrill>> &drills, double px, double py)
{
    double best = INFINITY;
    for (const shared_ptr<CDrill> &drill : drills) {
        const auto &v = drill->vertices;
        for (size_t i = 1; i < v.size(); ++i) {
            const TArcInfo &arc = v[i]->arc;
            const double d = arc.nKind == 1 || arc.nKind == 2
                                 ? std::fabs(std::hypot(px - arc.cx, py - arc.cy) - std::hypot(v[i]->x - arc.cx, v[i]->y - arc.cy))
                                 : segmentDistance(px, py, v[i - 1]->x, v[i - 1]->y, v[i]->x, v[i]->y);
            best = std::min(best, d);
        }
    }
    return best;
}

} // namespace

// A job planned by the library's own IFOV planner and run against the card
// simulator with its flying model (physical timing, 100 us servo period, work
// zero 100, 50 mm), on a worker-thread record that Stop writes.
class FlyIfovRunTest : public FlyRunTest
{
protected:
    static constexpr double kZeroX = 100;
    static constexpr double kZeroY = 50;

    void SetUp() override
    {
        FlyRunTest::SetUp();
        setServoAndZero(kZeroX, kZeroY);
        TLayerPara &l = markingLayer();
        l.fPower2 = 40;
        l.nRepeatCnt = 2;
        TFlyScanPara &s = para.FlyScanPara;
        setIfovRunPara(s);
        // Two squares 40 mm apart, the second with a small circle in it: the
        // platform has to move, and the circle is small enough for arc
        // samples.
        drills = {makeDrill({{0, 0, 0, 0, 0}, {8, 0, 0, 0, 0}, {8, 8, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, 0, 0, 0, 0}}),
                  makeDrill({{40, 0, 0, 0, 0}, {48, 0, 0, 0, 0}, {48, 8, 0, 0, 0}, {40, 8, 0, 0, 0}, {40, 0, 0, 0, 0}}),
                  makeDrill({{44.2, 4, 0, 0, 0}, {43.8, 4, 2, 44, 4}, {44.2, 4, 2, 44, 4}})};
    }

    // Hands the parameters to the library, plans the drills and forgets what
    // the card saw so far.
    void plan()
    {
        init();
        fly.drillStore.ClearEntries();
        for (const shared_ptr<CDrill> &drill : drills)
            fly.drillStore.AddEntry(drill);
        errors.Clear();
        ASSERT_EQ(fly.Prepare(errors), 1) << errorText();
        sim->clearLog();
        sim->clearFlightTrace();
        sim->clearExecutionLog();
        sim->clearGalvoLines();
        sim->clearProgram();
    }
    // The motor program, packets split into their lines.
    Texts motorLines() const
    {
        Texts out;
        for (const QByteArray &r : sim->programLines()) {
            if (!r.startsWith('$')) {
                out << r;
                continue;
            }
            const Texts parts = r.split('|');
            for (int i = 1; i < parts.size(); ++i)
                if (!parts[i].isEmpty())
                    out << parts[i];
        }
        return out;
    }
    // The card is left with its gate off and both buffers closed.
    void expectEnded(const Texts &texts)
    {
        EXPECT_GE(find(texts, "endgat"), 0);
        EXPECT_FALSE(sim->flyingGate());
        EXPECT_FALSE(sim->bufferOpen());
        EXPECT_FALSE(sim->galvoBufferOpen());
        EXPECT_FALSE(card->IsBufferOpen());
    }
    // A stop of the given way from the simulator's thread when the card
    // receives request, answered reply; the request stays answered so, but
    // stops nothing, once another request is armed.
    void stopOn(const char *request, EStopWay way, const char *reply)
    {
        {
            std::lock_guard<std::mutex> lock(armedMutex);
            armed = request;
        }
        const QByteArray text(request);
        sim->setHandler(text, [this, text, way, reply](CardSimEngine &, const QByteArray &, CardSimSession &) {
            std::lock_guard<std::mutex> lock(armedMutex);
            if (armed == text)
                fly.Stop(way);
            return CardSimReply::text(reply);
        });
    }

    std::vector<shared_ptr<CDrill>> drills;
    std::mutex armedMutex;
    QByteArray armed;
};

TEST_F(FlyIfovRunTest, IfovModesStreamEveryPlannedPointBetweenTheSetUpAndTheTail)
{
    struct Case
    {
        int mode;
        int32_t freq2;
        bool csol;
    } cases[] = {{3, 0, true}, {4, 25000, false}, {0, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        para.FlyScanPara.nWorkMode = c.mode;
        layer0().nFreq2 = c.freq2;
        plan();
        // A shifted and slightly turned user frame: the marks must follow it.
        fly.bUserCoordTrans = true;
        fly.fCsltA = fly.fCsltD = std::cos(0.01);
        fly.fCsltB = -std::sin(0.01);
        fly.fCsltC = std::sin(0.01);
        fly.fCsltE = 5;
        fly.fCsltF = -3;
        fly.TransCsol("CSOL 1,0.5", 1, c.csol);
        fly.TransCsol("CSOL 2,0.5", 2, c.csol);

        ASSERT_EQ(run(), 1) << errorText();
        EXPECT_TRUE(errors.Entries().empty());
        const std::vector<TPlanPoint> &points = fly.vecPlanPoints;
        const TPlanPoint &first = points.front();

        // The card's side: set-up, the platform to the first point, start,
        // both waits, the end.
        const Texts cmd = commands();
        expectInOrder(cmd, {"ver", "open buffer", "open gmbuf", "RE", "FG Z100.0000,50.0000", "FG T250", "BSM",
                            "G07X20000.000", "G06D300.000", "G00X", "G85D2", "G86", "BSG", "gatgat", "R", "BSM",
                            "BSG", "endgat", "close buffer", "close gmbuf", "&1"});
        EXPECT_EQ(motorLines(), (Texts{"G07X20000.000", "G06D300.000", cmd.value(find(cmd, "G00X")), "G85D2", "G86"}));
        const QByteArray g00 = cmd.value(find(cmd, "G00X"));
        EXPECT_NEAR(field(g00, 'X'), kZeroX + first.fPlatX, 1e-4);
        EXPECT_NEAR(field(g00, 'Y'), kZeroY + first.fPlatY, 1e-4);

        // The galvo side: its way to the first point, the pulse set-up, one
        // sample per planned point, the tail.
        const Texts galvo = sim->galvoLines();
        const int g81 = expectInOrder(galvo, {"G06D1000.000", "G01X", "G04D100", "G86", "G85D2", "G12X15.000Y35.000",
                                              "M13D3.00", "M14D4.00", "G81"});
        const QByteArray g01 = galvo.value(find(galvo, "G01X"));
        EXPECT_NEAR(field(g01, 'X'), first.fGalvoX, 1e-4);
        EXPECT_NEAR(field(g01, 'Y'), first.fGalvoY, 1e-4);
        EXPECT_EQ(countOf(galvo, "G13X"), c.freq2 > 0 ? 1 : 0);
        if (c.freq2 > 0) {
            EXPECT_LT(find(galvo, "G13X16.000Y24.000"), find(galvo, "M13D"));
        }
        ASSERT_EQ(countOf(galvo, "G88"), int(points.size()));
        const int firstSample = g81 + 1;
        int arcs = 0;
        for (size_t k = 0; k < points.size(); ++k) {
            const QByteArray &line = galvo.value(firstSample + int(k));
            ASSERT_TRUE(line.startsWith("G88")) << k;
            const TPlanPoint &p = points[k];
            double x, y;
            fly.TransformPoint(p.fRawX, p.fRawY, &x, &y);
            EXPECT_NEAR(field(line, 'X'), x, 1e-3) << k;
            EXPECT_NEAR(field(line, 'Y'), y, 1e-3) << k;
            EXPECT_NEAR(field(line, 'U'), kZeroX + p.fPlatX, 1e-3) << k;
            EXPECT_NEAR(field(line, 'V'), kZeroY + p.fPlatY, 1e-3) << k;
            EXPECT_EQ(int(field(line, 'M')), p.nLaserCmd) << k;
            EXPECT_EQ(line.contains('I'), p.vecArc.has_value()) << k;
            arcs += p.vecArc.has_value();
        }
        if (c.mode == 3) {
            EXPECT_GT(arcs, 0);
        }
        EXPECT_EQ(galvo.mid(firstSample + int(points.size())), (Texts{"G04D40", "G82", "G01X0Y0", "G04D100"}));

        // The coordinate-system texts reach the card before the stream, once.
        EXPECT_EQ(countOf(cmd, "CSOL"), c.csol ? 2 : 0);
        if (c.csol) {
            const Texts all = sim->requests();
            int firstStream = -1;
            for (int i = 0; i < all.size() && firstStream < 0; ++i)
                if (all[i].startsWith('$') && all[i].contains("|G88"))
                    firstStream = i;
            expectInOrder(all, {"gatgat", "CSOL 1,0.5", "CSOL 2,0.5"});
            EXPECT_LT(find(all, "CSOL 2,0.5"), firstStream);
        }
        EXPECT_FALSE(fly.bSendCsol);
        expectEnded(cmd);
        EXPECT_EQ(sim->overflowFlag(), 0);

        // The laser marked where the plan put the drills, in the user frame.
        const QList<QVector<QPointF>> marked = sim->markedPaths();
        int switchOns = 0;
        for (const TPlanPoint &p : points)
            switchOns += p.nLaserCmd == 1;
        EXPECT_EQ(marked.size(), switchOns);
        double worst = 0;
        QPointF worstAt;
        for (const QVector<QPointF> &path : marked) {
            for (const QPointF &q : path) {
                // Back into the drawing frame: the inverse of the turn and shift.
                const double dx = q.x() - 5, dy = q.y() + 3;
                const double ux = std::cos(0.01) * dx + std::sin(0.01) * dy;
                const double uy = -std::sin(0.01) * dx + std::cos(0.01) * dy;
                // Outlines on the drills; fill lines, and the averaged corners
                // of mode 0, inside the squares.
                const double off = c.mode == 3 ? drillDistance(drills, ux, uy)
                                               : std::max({-ux, ux - 48, -uy, uy - 8, 0.0});
                if (off > worst) {
                    worst = off;
                    worstAt = QPointF(ux, uy);
                }
            }
        }
        EXPECT_LE(worst, 0.002) << worstAt.x() << ", " << worstAt.y();
        fly.bUserCoordTrans = false;
    }
}

TEST_F(FlyIfovRunTest, DotModeFiresEveryDotOnceInOrderAsThePlatformPasses)
{
    para.FlyScanPara.nWorkMode = 8;
    drills.clear();
    for (int k = 0; k < 6; ++k) {
        const double x = 7.0 * k, y = (k % 2) * 3.0;
        drills.push_back(makeDrill({{x, y, 0, 0, 0}, {x + 0.2, y, 0, 0, 0}}));
        drills.back()->nDotValue = 10 + k;
    }
    plan();
    const std::vector<TDotMark> &dots = fly.vecDotMarks;
    ASSERT_EQ(dots.size(), drills.size());
    std::vector<int> values;
    for (const TDotMark &dot : dots)
        values.push_back(dot.nValue);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int>{10, 11, 12, 13, 14, 15}));

    ASSERT_EQ(run(), 1) << errorText();
    // The dots wait on the galvo side, each after the galvo took its offset,
    // the platform walks the planned points on the motor side; the galvo
    // does not follow.
    const Texts galvo = sim->galvoLines();
    EXPECT_EQ(countOf(galvo, "G81"), 0);
    const int first = find(galvo, "G89");
    ASSERT_GE(first, 2);
    EXPECT_TRUE(galvo[first - 2].startsWith("G06D2000.000"));
    for (size_t k = 0; k < dots.size(); ++k) {
        const QByteArray &move = galvo.value(first + 2 * int(k) - 1);
        const QByteArray &line = galvo.value(first + 2 * int(k));
        const TPlanPoint &point = fly.vecPlanPoints[size_t(dots[k].nPoint)];
        EXPECT_TRUE(move.startsWith("G01")) << move.constData();
        EXPECT_NEAR(field(move, 'X'), point.fGalvoX, 1e-4);
        EXPECT_NEAR(field(move, 'Y'), point.fGalvoY, 1e-4);
        EXPECT_TRUE(line.startsWith("G89") && line.endsWith("D" + QByteArray::number(dots[k].nValue) + "R0.1"))
            << line.constData();
        // The target lies the radius away, so the card fires on the dot's
        // platform position.
        EXPECT_NEAR(std::hypot(field(line, 'X') - kZeroX - dots[k].fPlatX, field(line, 'Y') - kZeroY - dots[k].fPlatY),
                    0.1, 1e-5);
    }
    EXPECT_EQ(galvo.mid(first + 2 * int(dots.size()) - 1), (Texts{"G04D40", "G01X0Y0", "G04D100"}));
    const Texts motor = motorLines();
    EXPECT_EQ(countOf(motor, "G30"), int(fly.vecPlanPoints.size()));
    const int firstWalk = find(motor, "G30");
    ASSERT_GE(firstWalk, 0);
    for (size_t k = 0; k < fly.vecPlanPoints.size(); k += 97) {
        const QByteArray &line = motor.value(firstWalk + int(k));
        EXPECT_NEAR(field(line, 'X'), kZeroX + fly.vecPlanPoints[k].fPlatX, 1e-3) << k;
        EXPECT_NEAR(field(line, 'Y'), kZeroY + fly.vecPlanPoints[k].fPlatY, 1e-3) << k;
    }
    const Texts cmd = commands();
    expectInOrder(cmd, {"gatgat", "R", "BSG", "BSM", "BSG", "BSM", "BSG", "endgat"});
    expectEnded(cmd);

    const QList<CardSimDot> fired = sim->firedDots();
    ASSERT_EQ(fired.size(), int(dots.size()));
    for (int k = 0; k < fired.size(); ++k) {
        EXPECT_FALSE(fired[k].missed) << k;
        EXPECT_EQ(fired[k].value, dots[size_t(k)].nValue);
        EXPECT_LE(std::hypot(fired[k].platform.x() - kZeroX - dots[size_t(k)].fPlatX,
                             fired[k].platform.y() - kZeroY - dots[size_t(k)].fPlatY),
                  0.005)
            << k;
    }
    // Every dot on its drill's first point, each drill once.
    std::vector<int> hits(drills.size(), 0);
    for (const CardSimExecution &e : sim->executionLog()) {
        if (e.buffer != 1 || !e.line.startsWith("G89"))
            continue;
        for (size_t d = 0; d < drills.size(); ++d)
            if (std::hypot(e.tool.x() - drills[d]->vertices[0]->x, e.tool.y() - drills[d]->vertices[0]->y) <= 0.02)
                ++hits[d];
    }
    EXPECT_EQ(hits, std::vector<int>(drills.size(), 1));
}

TEST_F(FlyIfovRunTest, ProgramModesRunBufferThreeOnTheCardAndPollItToItsEnd)
{
    sim->setFpgaFeatures(1.0, 0x60);
    // Known galvo offsets: sample i of group g at (0.01 i, 0.5 - 0.1 g), the
    // platform standing at (12, 7).
    PlanGroups groups(3);
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < 25 + 10 * g; ++i) {
            TPlanSample s;
            s.fPlatX = 12;
            s.fPlatY = 7;
            s.fGalvoX = 0.01 * i;
            s.fGalvoY = 0.5 - 0.1 * g;
            groups[size_t(g)].push_back(s);
        }
    fly.planIfovPaths = [groups](TIfovPlanPara &, const std::vector<ScanPath> &) { return groups; };
    for (int mode : {9, 10}) {
        SCOPED_TRACE(mode);
        para.FlyScanPara.nWorkMode = mode;
        plan();
        std::vector<TPlanPoint> planned;
        std::vector<TDotMark> unused;
        ASSERT_TRUE(IfovPlanFrame::ConvertGroups(mode, groups, layer0(), {}, fly.drillStore, planned, unused));

        ASSERT_EQ(run(), 1) << errorText();
        const Texts cmd = commands();
        // The platform is brought to its place first and stands there.
        EXPECT_EQ(countOf(cmd, "open buffer"), 1);
        expectInOrder(cmd, {"ver", "open buffer", "close buffer", "open gmbuf"});
        EXPECT_EQ(motorLines(), (Texts{"G07X20000.000", "G06D300.000", "G00X112.0000Y57.0000"}));
        EXPECT_NEAR(std::hypot(sim->platformPosition().x() - 112, sim->platformPosition().y() - 57), 0, 1e-6);
        const int start = expectInOrder(cmd, {"ver", "open gmbuf", "RE", "FG Z", "FG T", "gatgat", "R", "close gmbuf",
                                              "plb start 3,2,10", "PLB INFO 3"});
        expectInOrder(cmd, {"BSM", "BSG", "endgat", "close gmbuf", "&1"}, start);
        EXPECT_EQ(find(cmd, "PLB STOP"), -1);
        EXPECT_EQ(find(cmd, "BSM"), find(cmd, "BSM", start));
        const Texts galvo = sim->galvoLines();
        EXPECT_EQ(countOf(galvo, "G81") + countOf(galvo, "G82"), 0);
        EXPECT_FALSE(sim->plbRunning(3));
        EXPECT_EQ(sim->plbLoops(3), 2);
        expectEnded(cmd);

        // Both passes of the program put the galvo where the plan did.
        std::vector<QPointF> deflections;
        for (const CardSimExecution &e : sim->executionLog())
            if (e.buffer == CardSimExecution::plbBase + 3 && e.line.startsWith("G00"))
                deflections.push_back(e.deflection);
        ASSERT_EQ(deflections.size(), 2 * planned.size());
        for (size_t k = 0; k < deflections.size(); ++k) {
            const TPlanPoint &p = planned[k % planned.size()];
            EXPECT_NEAR(deflections[k].x(), p.fGalvoX, 1e-3) << k;
            EXPECT_NEAR(deflections[k].y(), p.fGalvoY, 1e-3) << k;
        }
    }

    // A plan whose platform travels cannot run as a card program: refused
    // before anything is downloaded.
    for (PlanGroups::value_type &group : groups)
        for (size_t i = 0; i < group.size(); ++i)
            group[i].fPlatX = double(i);
    fly.planIfovPaths = [groups](TIfovPlanPara &, const std::vector<ScanPath> &) { return groups; };
    for (int mode : {9, 10}) {
        SCOPED_TRACE(mode);
        para.FlyScanPara.nWorkMode = mode;
        init();
        errors.Clear();
        sim->clearLog();
        EXPECT_EQ(fly.Prepare(errors), 0);
        EXPECT_EQ(errorText(), "[FlyScan2D::PrepareIFOVFly]-[PLB程序模式下平台不移动：加工范围超出振镜视场，"
                               "请缩小加工范围或改用其他加工模式！]\n");
        EXPECT_EQ(find(sim->requests(), "plb"), -1);
        EXPECT_TRUE(fly.vecPlanPoints.empty());
    }
}

TEST_F(FlyIfovRunTest, ProgramRunFailuresEndTheRunWithTheirTexts)
{
    sim->setFpgaFeatures(1.0, 0x40);
    para.FlyScanPara.nWorkMode = 10;
    const auto fault = [](CardSimFault::Kind kind, const char *match, const char *reply) {
        CardSimFault f;
        f.kind = kind;
        f.match = match;
        f.reply = reply;
        f.times = -1;
        return f;
    };
    struct Case
    {
        CardSimFault fault;
        bool stopWhilePolling;
        const char *text;
        bool stopsProgram;
    } cases[] = {
        {fault(CardSimFault::Reply, "plb start", "[ERR] x"), false, "PLB START失败：[ERR] x", false},
        {fault(CardSimFault::Reply, "PLB INFO", "PLB3 Loop:[0]"), false, "PLB INFO查询失败：错误的返回值-[PLB3 Loop:[0]]",
         true},
        {fault(CardSimFault::Delay, "no such request", ""), true, "等待PLB执行过程中用户强制退出！", true},
        {fault(CardSimFault::Drop, "PLB INFO", ""), false, "PLB INFO查询失败：请检查板卡连接！", false},
        {fault(CardSimFault::Drop, "plb start", ""), false, "PLB START失败：请检查板卡连接！", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        plan();
        sim->clearFaults();
        sim->addFault(c.fault);
        thread.stopRequest = 0;
        thread.stopNow = 0;
        // The card tells a running program until the stop.
        if (c.stopWhilePolling)
            stopOn("PLB INFO 3", STOP_FORCE, "PLB3 IsRunning:[1] Loop:[0]");

        EXPECT_EQ(run(), 0);
        EXPECT_EQ(errorText(), std::string("[FlyScan2D::FlyByIFOVSP]-[") + c.text + "]\n");
        const Texts cmd = commands();
        EXPECT_EQ(find(cmd, "PLB STOP 3,1") >= 0, c.stopsProgram);
        if (c.fault.kind == CardSimFault::Drop) {
            // The link is gone; the card is reached again for the next case.
            mcc_close(1);
            ASSERT_TRUE(card->Config());
            ASSERT_TRUE(card->Open());
            continue;
        }
        if (c.stopsProgram) {
            EXPECT_FALSE(sim->plbRunning(3));
        }
        expectInOrder(cmd, {"plb start", "endgat", "close gmbuf", "&1"});
        expectEnded(cmd);
    }
}

TEST_F(FlyIfovRunTest, RefusalsComeBeforeAnyBufferIsOpened)
{
    struct Case
    {
        int mode;
        int fpgaMask; // -1: "ver" tells no FPGA
        int32_t freq;
        bool emptyPlan;
        const char *text; // empty: no entry
    } cases[] = {
        {9, -1, 20000, false, "检验功能标志失败！"},
        {10, 0x20, 20000, false, "检验功能标志失败！"},
        {9, 0x40, 20000, false, "检验功能标志失败！"},
        // 1e6 / nFreq would reach the card as "G12XnanYnan" or "G12Xinf…".
        {3, -1, 0, false, "激光频率参数无效！"},
        {8, -1, -20000, false, "激光频率参数无效！"},
        {0, -1, 20000, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        para.FlyScanPara.nWorkMode = c.mode;
        plan();
        if (c.fpgaMask < 0)
            sim->clearFpgaFeatures();
        else
            sim->setFpgaFeatures(1.0, unsigned(c.fpgaMask));
        fly.para.LayersPara.Layers[0].nFreq = c.freq;
        if (c.emptyPlan)
            fly.vecPlanPoints.clear();

        EXPECT_EQ(run(), 0);
        EXPECT_EQ(errorText(), *c.text ? std::string("[FlyScan2D::FlyByIFOVSP]-[") + c.text + "]\n" : "");
        const Texts cmd = commands();
        EXPECT_EQ(find(cmd, "open buffer"), -1);
        EXPECT_EQ(find(cmd, "open gmbuf"), -1);
        EXPECT_EQ(find(cmd, "gatgat"), -1);
        EXPECT_FALSE(sim->bufferOpen());
        EXPECT_FALSE(sim->galvoBufferOpen());
    }
}

TEST_F(FlyIfovRunTest, RefusedGalvoBufferEndsTheRunWithoutTheGateAndClosesTheMotorBuffer)
{
    plan();
    answer("open gmbuf", "[ERR]", 1);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(errorText(), "[FlyScan2D::FlyByIFOVSP]-[打开振镜缓冲区失败！]\n");
    const Texts cmd = commands();
    expectInOrder(cmd, {"open buffer", "open gmbuf", "close buffer"});
    EXPECT_EQ(find(cmd, "gatgat"), -1);
    EXPECT_EQ(find(cmd, "endgat"), -1);
    EXPECT_FALSE(sim->bufferOpen());
    EXPECT_FALSE(card->IsBufferOpen());
}

TEST_F(FlyIfovRunTest, OnlyAForcedStopEndsTheRunAndTheCardIsLeftClosed)
{
    plan();
    struct Case
    {
        const char *request; // the stop comes when the card receives it
        EStopWay way;
        const char *reply;
        int result;
        const char *text;
    } cases[] = {
        {"gatgat", STOP_NORMAL, "OK", 1, ""},
        {"gatgat", STOP_FORCE, "OK", 0, "循环发送数据过程中用户强制退出！"},
        // Motor buffer empty, galvo buffer busy for ever.
        {"PR", STOP_FORCE, "0,B,0,0,R", 0, "等待振镜缓冲区执行完成过程中用户强制退出！"},
        // Motor buffer never empties.
        {"PR", STOP_FORCE, "5,I,0,0,R", 0, "等待电机缓冲区执行完成过程中用户强制退出！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        sim->clearLog();
        sim->clearGalvoLines();
        thread.stopRequest = 0;
        thread.stopNow = 0;
        errors.Clear();
        stopOn(c.request, c.way, c.reply);

        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(errorText(), *c.text ? std::string("[FlyScan2D::FlyByIFOVSP]-[") + c.text + "]\n" : "");
        const Texts cmd = commands();
        expectEnded(cmd);
        const int samples = countOf(sim->galvoLines(), "G88");
        if (c.result == 1) {
            EXPECT_EQ(samples, int(fly.vecPlanPoints.size()));
            continue;
        }
        if (c.request == std::string("gatgat")) {
            // Held at once, the rest of the stream never sent.
            EXPECT_LT(samples, int(fly.vecPlanPoints.size()));
            expectInOrder(cmd, {"gatgat", "RE", "endgat"});
            EXPECT_EQ(find(cmd, "BSM", find(cmd, "gatgat")), -1);
        } else if (c.reply[0] == '5') {
            expectInOrder(cmd, {"gatgat", "BSM", "RE", "endgat"});
            EXPECT_EQ(find(cmd, "BSG", find(cmd, "BSM", find(cmd, "gatgat"))), -1);
        }
    }
}

TEST_F(FlyIfovRunTest, GalvoWaitEndingsAfterTheStream)
{
    enum class Poll { Readable, Unreadable, Silent };
    struct Case
    {
        double halfField; // 0: no limit
        Poll poll;
        const char *text;
    } cases[] = {
        // The job deflects the galvo by millimetres in x and in y.
        {0.5, Poll::Readable, "振镜飞行溢出！溢出标志：[3]"},
        // A card that never answers "PR" readably again: 100 polls, then the end.
        {0, Poll::Unreadable, "振镜缓冲区状态查询失败！"},
        // One that no longer answers it at all: the end once its silence has
        // lasted a second, not a hundred receive time-outs later.
        {0, Poll::Silent, "振镜缓冲区状态查询失败！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        plan();
        sim->setGalvoHalfField(c.halfField);
        sim->clearFaults();
        if (c.poll == Poll::Unreadable)
            answer("PR", "");
        if (c.poll == Poll::Silent) {
            qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "300");
            CardSimFault silence;
            silence.kind = CardSimFault::Silence;
            silence.match = "PR";
            silence.times = -1;
            sim->addFault(silence);
        }
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(run(), 0);
        const qint64 elapsed = clock.elapsed();
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
        EXPECT_EQ(errorText(), std::string("[FlyScan2D::FlyByIFOVSP]-[") + c.text + "]\n");
        const Texts cmd = commands();
        EXPECT_EQ(countOf(sim->galvoLines(), "G88"), int(fly.vecPlanPoints.size()));
        expectInOrder(cmd, {"BSG", "endgat", "close buffer", "close gmbuf"}, find(cmd, "BSM", find(cmd, "gatgat")));
        if (c.poll == Poll::Unreadable) {
            EXPECT_GE(countOf(sim->requests(), "PR"), FlyScan2D::kMaxUnreadableReplies);
        }
        if (c.poll == Poll::Silent) {
            EXPECT_LT(countOf(sim->requests(), "PR"), 10);
            EXPECT_LT(elapsed, kHangBoundMs);
        }
        expectEnded(cmd);
    }
}

TEST(IfovRunLines, SampleLinesCarryTheUserFramesArcCentreAndSinglePrecisionValues)
{
    FlyScan2D fly;
    fly.bUserCoordTrans = true;
    fly.fCsltE = 1;
    fly.fCsltF = 2;
    const auto point = [](double galvoX, std::optional<std::array<double, 4>> arc) {
        TPlanPoint p;
        p.fPlatX = 3;
        p.fPlatY = -4;
        p.fGalvoX = galvoX;
        p.fGalvoY = 0.25;
        p.nLaserCmd = 1;
        p.nDelayUs = 30;
        p.vecArc = arc;
        return p;
    };
    struct Case
    {
        TPlanPoint p;
        const char *line;
    } cases[] = {
        {point(0.5, std::nullopt), "G88X3.500Y-3.750U103.000V46.000M1D30"},
        // 3.0015 is 3.00149… in single precision.
        {point(0.0015, std::nullopt), "G88X3.001Y-3.750U103.000V46.000M1D30"},
        {point(0.5, std::array<double, 4>{3.5, -4.5, 0.2, -0.7}),
         "G88X3.500Y-3.750U103.000V46.000I4.500J-2.500R0.200F1M1D30"},
        {point(0.5, std::array<double, 4>{3.5, -4.5, 0.2, 0.0}),
         "G88X3.500Y-3.750U103.000V46.000I4.500J-2.500R0.200F1M1D30"},
        {point(0.5, std::array<double, 4>{3.5, -4.5, 0.2, 0.7}),
         "G88X3.500Y-3.750U103.000V46.000I4.500J-2.500R0.200F0M1D30"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IfovRunLoop::SampleLine(fly, c.p, 100, 50), c.line);
}

TEST(IfovRunLines, FeatureMaskIsReadAfterTheFpgaVersion)
{
    const struct
    {
        const char *reply;
        unsigned mask;
    } cases[] = {
        {"VSIM MCC:20231115 FPGA:1.00[60]", 0x60},
        {"VSIM MCC:20231115 FPGA:2.5[0x20]", 0x20},
        {"VSIM MCC:20231115", 0},
        {"FPGA:[40]", 0},
        {"FPGA:1.00 40", 0},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IfovRunLoop::FeatureMask(c.reply), c.mask) << c.reply;
}
