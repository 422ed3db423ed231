#include "DrillFixtures.h"
#include "FlyMessageBoxes.h"
#include "PelcardFlyMcc.h"
#include "cardclient/Pelcard.h"
#include "flycut/CFlyThread.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/FlyScan2D.h"
#include "flyscan/IfovPlanFrame.h"
#include "flyscan/IfovRunLoop.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;

namespace {

using Texts = QList<QByteArray>;

std::string errorText(CErrInfoStack &errors)
{
    std::string text;
    errors.GetErrString(text);
    return text;
}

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
class FlyIfovRunTest : public ::testing::Test
{
protected:
    static constexpr double kZeroX = 100;
    static constexpr double kZeroY = 50;

    void SetUp() override
    {
        FlyMessageBoxes::clear();
        port = sim.listen(0);
        ASSERT_NE(port, 0);
        sim->setIVariable(10, 100);
        sim->setPVariable(110, kZeroX);
        sim->setPVariable(210, kZeroY);
        sim->setPhysicalTiming(true);
        sim->setTimeScale(0.02);
        card = PelcardFlyMcc::connected(port);
        ASSERT_TRUE(card);
        para.pMCC = card.get();
        para.pThread = &thread;
        para.DevicePara.nCaliFactor = 1000;
        TLayerPara &l = layer();
        l.fJumpSpeed = 2000;
        l.fMarkSpeed = 500;
        l.nJumpDelay = 100;
        l.nMarkDelay = 40;
        // Switches at the start of a sample, so marks begin and end on it.
        l.nLaserOnDelay = 0;
        l.nLaserOffDelay = 0;
        l.nFreq = 20000;
        l.fPower = 30;
        l.fPower2 = 40;
        l.nRepeatCnt = 2;
        TFlyScanPara &s = para.FlyScanPara;
        s.nWorkMode = 3;
        s.fFlyProcDesVel = 1000;
        s.fFlyJumpDesVel = 300;
        s.fFlyMaxInterpAcc = 20000;
        s.nGalvoFollowTimeUs = 250;
        s.fScannerSizeX = 30;
        s.fScannerSizeY = 30;
        s.fBlockSizeX = 60;
        s.fBlockSizeY = 60;
        s.fFillDist = 0.5;
        s.fCompensate = 0;
        s.fFillLength = 0.2;
        s.bKeepOrder = 1;
        s.nPathType = 2;
        s.fXYRatio = 1;
        // Two squares 40 mm apart, the second with a small circle in it: the
        // platform has to move, and the circle is small enough for arc
        // samples.
        drills = {makeDrill({{0, 0, 0, 0, 0}, {8, 0, 0, 0, 0}, {8, 8, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, 0, 0, 0, 0}}),
                  makeDrill({{40, 0, 0, 0, 0}, {48, 0, 0, 0, 0}, {48, 8, 0, 0, 0}, {40, 8, 0, 0, 0}, {40, 0, 0, 0, 0}}),
                  makeDrill({{44.2, 4, 0, 0, 0}, {43.8, 4, 2, 44, 4}, {44.2, 4, 2, 44, 4}})};
    }
    void TearDown() override { mcc_close(1); }

    TLayerPara &layer() { return para.LayersPara.Layers[0]; }

    // Hands the parameters to the library and plans the drills.
    void prepare()
    {
        fly.SetInitPara(para);
        fly.drillStore.ClearEntries();
        for (const shared_ptr<CDrill> &drill : drills)
            fly.drillStore.AddEntry(drill);
        errors.Clear();
        ASSERT_EQ(fly.Prepare(errors), 1) << errorText(errors);
        sim->clearLog();
        sim->clearFlightTrace();
        sim->clearExecutionLog();
        sim->clearGalvoLines();
        sim->clearProgram();
    }
    int run()
    {
        errors.Clear();
        return fly.Fly(errors);
    }
    // The card's requests in order, line packets left out: commands and
    // motor lines sent one by one.
    Texts commands() const
    {
        Texts out;
        for (const QByteArray &r : sim->requests())
            if (!r.startsWith('$'))
                out << r;
        return out;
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
    // receives request, answered reply.
    void stopOn(const char *request, EStopWay way, const char *reply)
    {
        sim->setHandler(request, [this, way, reply](CardSimEngine &, const QByteArray &, CardSimSession &) {
            fly.Stop(way);
            return CardSimReply::text(reply);
        });
    }

    CardSimRunner sim;
    quint16 port = 0;
    std::unique_ptr<PelcardFlyMcc> card;
    CFlyThread thread;
    TFlyPara para;
    FlyScan2D fly;
    CErrInfoStack errors;
    std::vector<shared_ptr<CDrill>> drills;
};

TEST_F(FlyIfovRunTest, IfovModesStreamEveryPlannedPointBetweenTheSetUpAndTheTail)
{
    struct Case
    {
        int mode;
        int32_t freq2;
        bool csol;
    } cases[] = {{3, 0, true}, {4, 25000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        para.FlyScanPara.nWorkMode = c.mode;
        layer().nFreq2 = c.freq2;
        prepare();
        // A shifted and slightly turned user frame: the marks must follow it.
        fly.bUserCoordTrans = true;
        fly.fCsltA = fly.fCsltD = std::cos(0.01);
        fly.fCsltB = -std::sin(0.01);
        fly.fCsltC = std::sin(0.01);
        fly.fCsltE = 5;
        fly.fCsltF = -3;
        fly.TransCsol("CSOL 1,0.5", 1, c.csol);
        fly.TransCsol("CSOL 2,0.5", 2, c.csol);

        ASSERT_EQ(run(), 1) << errorText(errors);
        EXPECT_TRUE(errors.Entries().empty());
        const std::vector<TPlanPoint> &points = fly.vecPlanPoints;
        const TPlanPoint &first = points.front();

        // The card's side: set-up, the platform to the first point, start,
        // both waits, the end.
        const Texts cmd = commands();
        expectInOrder(cmd, {"ver", "open buffer", "open gmbuf", "RE", "FG Z100.0000,50.0000", "FG T250", "BSM",
                            "G07X20000.000", "G06D300.000", "G00X", "G85D2", "G86", "BSG", "gatgat", "R", "BSM",
                            "BSG", "PR", "endgat", "close buffer", "close gmbuf", "&1"});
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
        if (c.freq2 > 0)
            EXPECT_LT(find(galvo, "G13X16.000Y24.000"), find(galvo, "M13D"));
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
        if (c.mode == 3)
            EXPECT_GT(arcs, 0);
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
                // Fill lines lie inside the squares, outlines on the drills.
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
    prepare();
    const std::vector<TDotMark> &dots = fly.vecDotMarks;
    ASSERT_EQ(dots.size(), drills.size());
    std::vector<int> values;
    for (const TDotMark &dot : dots)
        values.push_back(dot.nValue);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int>{10, 11, 12, 13, 14, 15}));

    ASSERT_EQ(run(), 1) << errorText(errors);
    // The dots wait on the galvo side, the platform walks the planned points
    // on the motor side.
    const Texts galvo = sim->galvoLines();
    const int g81 = find(galvo, "G81");
    ASSERT_GE(g81, 0);
    for (size_t k = 0; k < dots.size(); ++k) {
        const QByteArray &line = galvo.value(g81 + 1 + int(k));
        EXPECT_TRUE(line.startsWith("G89") && line.endsWith("D" + QByteArray::number(dots[k].nValue) + "R0.1"))
            << line.constData();
        EXPECT_NEAR(field(line, 'X'), kZeroX + dots[k].fPlatX, 1e-5);
        EXPECT_NEAR(field(line, 'Y'), kZeroY + dots[k].fPlatY, 1e-5);
    }
    EXPECT_EQ(galvo.mid(g81 + 1 + int(dots.size())), (Texts{"G04D40", "G82", "G01X0Y0", "G04D100"}));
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
    expectInOrder(cmd, {"gatgat", "R", "BSG", "BSM", "BSG", "BSM", "BSG", "PR", "endgat"});
    expectEnded(cmd);

    const QList<CardSimDot> fired = sim->firedDots();
    ASSERT_EQ(fired.size(), int(dots.size()));
    for (int k = 0; k < fired.size(); ++k) {
        EXPECT_FALSE(fired[k].missed) << k;
        EXPECT_EQ(fired[k].value, dots[size_t(k)].nValue);
        EXPECT_NEAR(fired[k].at.x(), kZeroX + dots[size_t(k)].fPlatX, 1e-5);
        EXPECT_LE(std::hypot(fired[k].platform.x() - fired[k].at.x(), fired[k].platform.y() - fired[k].at.y()), 0.1);
    }
}
