// The split-mode run: the platform path through the windows in the motor
// buffer, the windows' drills in the galvo buffer, both run in step on the
// simulated card, and the ways such a run ends early.

#include "DrillFixtures.h"
#include "FlyRunFixture.h"
#include "common/CLocaleFormat.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cmath>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;
using Lines = QList<QByteArray>;

namespace {

const QPointF kZero(100, 50);

QByteArray text(const std::string &s)
{
    return QByteArray::fromStdString(s);
}

// Two clusters of drills 60 mm apart: two windows of a 20 mm scanner field.
std::vector<shared_ptr<CDrill>> twoClusters()
{
    return {
        makeDrill({{0, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {3, 2, 0, 0, 0}}),
        makeDrill({{6, 1, 0, 0, 0}, {8, 4, 0, 0, 0}}),
        makeDrill({{2, 6, 0, 0, 0}, {5, 7, 0, 0, 0}}),
        makeDrill({{60, 0, 0, 0, 0}, {62, 2, 0, 0, 0}}),
        makeDrill({{66, 3, 0, 0, 0}, {64, 6, 0, 0, 0}, {61, 5, 0, 0, 0}}),
    };
}

class FlySplitRunTest : public FlyRunTest
{
protected:
    void SetUp() override
    {
        FlyRunTest::SetUp();
        card->zeroX1 = kZero.x();
        card->zeroY1 = kZero.y();
        TFlyScanPara &scan = para.FlyScanPara;
        scan.nWorkMode = 1;
        scan.fScannerSizeX = scan.fScannerSizeY = 20;
    }

    // The job planned as the caller plans it.
    void plan(const std::vector<shared_ptr<CDrill>> &drills)
    {
        for (const shared_ptr<CDrill> &drill : drills)
            fly.drillStore.AddEntry(drill);
        ASSERT_EQ(prepare(), 1);
        ASSERT_FALSE(fly.drillStore.splitPlan.windows.empty());
        sim->clearLog();
    }

    const TSplitPlan &splitPlan() const { return fly.drillStore.splitPlan; }

    // The commands after the galvo buffer was started.
    Lines commandsAfterStart() const
    {
        const Lines all = commands();
        const int gate = all.indexOf("gatgat");
        return gate < 0 ? Lines() : all.mid(gate + 5);
    }
};

} // namespace

TEST_F(FlySplitRunTest, WindowsRunInStepAndMarkEveryDrill)
{
    para.FlyScanPara.nLaserType = 1;
    fly.bUserCoordTrans = true;
    fly.fCsltE = 0.5;
    fly.fCsltF = -0.25;
    plan(twoClusters());
    const TSplitPlan &p = splitPlan();
    ASSERT_EQ(p.windows.size(), 2u);
    sim->setGalvoHalfField(para.FlyScanPara.fBlockSizeX / 2);

    EXPECT_EQ(run(), 1);
    EXPECT_EQ(errorText(), "");

    // The platform: set-up, then each window's positions in machine
    // coordinates, its first one at jump speed and announced.
    Lines motor{"G07X5000.000", "G08X5.0Y0.3"};
    for (const TSplitWindow &w : p.windows) {
        for (int j = w.nFirst; j <= w.nLast; ++j) {
            const TSplitPoint &at = p.positions[size_t(j)];
            motor << (j == w.nFirst ? "G06D200.000" : "G06D50.000")
                  << text(formatC("G01X%.3fY%.3f", at.x + kZero.x(), at.y + kZero.y()));
            if (j == w.nFirst)
                motor << "G04D20" << "G85D1" << "G85D2";
        }
        motor << "G04D50" << "G86N" + QByteArray::number(w.nLast);
    }
    EXPECT_EQ(sim->programLines(), motor);

    // The galvo: laser set-up, each window's drills between its trigger wait
    // and its hand-over, the tail.
    const Lines galvo = sim->galvoLines();
    Lines frame;
    QList<int> drillsPerWindow;
    for (const QByteArray &l : galvo) {
        if (l == "G87")
            drillsPerWindow << 0;
        else if (l.startsWith("M1D") && !drillsPerWindow.isEmpty())
            ++drillsPerWindow.last();
        if (l.startsWith("M6D") || l.startsWith("M13D") || l.startsWith("G8"))
            frame << l;
    }
    // Following only over a window: on once the platform stands at its
    // first position, off before it travels on.
    Lines wanted{"M6D77", "M13D3.00"};
    QList<int> wantedDrills;
    for (const TSplitWindow &w : p.windows) {
        wanted << "G86N" + QByteArray::number(w.nFirst) << "G87" << "G81" << "G85D1" << "G85D2" << "G82";
        wantedDrills << w.nLast - w.nFirst + 1;
    }
    EXPECT_EQ(frame, wanted);
    EXPECT_EQ(drillsPerWindow, wantedDrills);
    const int tail = galvo.lastIndexOf("G82");
    ASSERT_GE(tail, 0);
    EXPECT_EQ(galvo.mid(tail + 1, 2), (Lines{"G06D2000.000", "G01X0Y0"}));

    // Every drill marked where it lies after the user transform, in order.
    const QList<QVector<QPointF>> marked = sim->markedPaths();
    const CDrillStore &store = fly.drillStore;
    ASSERT_EQ(marked.size(), int(store.vecOrder.size()));
    for (size_t j = 0; j < store.vecOrder.size(); ++j) {
        QVector<QPointF> drill;
        for (const auto &v : store.vecEntries[size_t(store.vecOrder[j])].pDrill->vertices)
            drill << QPointF(v->x + 0.5, v->y - 0.25);
        expectTraceIsMark(marked[int(j)], drill, 0.001, "drill " + std::to_string(j));
    }

    // A window's drills begin only once the platform stands at its first
    // position (the motor line before its "G04D20" ended).
    QList<double> arrived;
    const QList<CardSimExecution> motorRan = ran(0);
    for (int i = 1; i < motorRan.size(); ++i)
        if (motorRan[i].line == "G04D20")
            arrived << motorRan[i - 1].seconds;
    ASSERT_EQ(arrived.size(), 2);
    int window = -1;
    for (const CardSimExecution &e : ran(1)) {
        if (e.line == "G87")
            ++window;
        if (e.line.startsWith("M1D")) {
            ASSERT_GE(window, 0);
            EXPECT_GE(e.began, arrived[window]) << "window " << window;
        }
    }
    EXPECT_EQ(window, 1);

    // The galvo buffer ended itself when idle, then the motor buffer, the
    // gate and the galvo buffer once more.
    EXPECT_EQ(commandsAfterStart(), (Lines{"close gmbuf", "&1", "close buffer", "endgat", "close gmbuf", "&1"}));
    EXPECT_FALSE(sim->galvoBufferOpen());
    EXPECT_FALSE(sim->flyingGate());
}

TEST_F(FlySplitRunTest, WithoutWindowsOnlyTheFrameIsSent)
{
    init();
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(sim->programLines(), (Lines{"G07X5000.000", "G08X5.0Y0.3"}));
    const Lines galvo = sim->galvoLines();
    ASSERT_GE(galvo.size(), 5);
    EXPECT_EQ(galvo.mid(0, 4), (Lines{"M13D3.00", "G82", "G06D3000.000", "G01X0Y0"}));
    EXPECT_TRUE(asked("FG Z100.0000,50.0000"));
    EXPECT_TRUE(asked("FG T100"));
}

TEST_F(FlySplitRunTest, RefusedBuffersEndTheRunBeforeTheGate)
{
    // A card object that cannot reach the card refuses the motor buffer.
    init();
    sim->clearLog();
    card->opened = 0;
    card->autoConnect = 0;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(errorText(), "[FlyScan2D::FlyBySplit]-[打开电机缓冲区失败！]\n");
    EXPECT_TRUE(sim->requests().isEmpty());
    card->opened = 1;

    errors.Clear();
    plan(twoClusters());
    answer("open gmbuf", "[ERR]", 1);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(errorText(), "[FlyScan2D::FlyBySplit]-[打开振镜缓冲区失败！]\n");
    EXPECT_FALSE(asked("gatgat"));
    EXPECT_FALSE(asked("endgat"));
    EXPECT_TRUE(sim->galvoLines().isEmpty());
    // The queued platform path does not stay for the next run.
    EXPECT_EQ(commands().last(), "close buffer");
    EXPECT_EQ(sim->programWaiting(), 0);
}

TEST_F(FlySplitRunTest, ARefusedDrillEndsTheRunAfterWhatWasQueued)
{
    struct Case
    {
        const char *what;
        bool emptyDrill;
        int frequency;
        Lines queued; // the scanner lines handed over, in order
    };
    const Case cases[] = {
        {"drill without vertices", true, 20000, {"M13D3.00", "G86N0", "G87", "G81"}},
        // A pulse period of 1e6 / 0 must not reach the card.
        {"layer frequency 0", false, 0, {"M13D3.00", "G86N0", "G87", "G81", "G06D2000.000", "G01X0.000Y0.000",
                                         "G04D100", "G06D500.000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        errors.Clear();
        fly.drillStore.ClearEntries();
        para.LayersPara.Layers[0].nFreq = c.frequency;
        std::vector<shared_ptr<CDrill>> drills = twoClusters();
        if (c.emptyDrill)
            drills.push_back(shared_ptr<CDrill>(new CDrill));
        plan(drills);
        RecordingScanner *scanner = recordScanner();

        EXPECT_EQ(run(), 0);
        EXPECT_EQ(errorText(), "[FlyScan2D::FlyBySplit]-[单个孔加工失败！]\n");
        Lines queued;
        for (const std::string &l : scanner->lines)
            queued << text(l);
        EXPECT_EQ(queued, c.queued);
        const Lines sent = commands();
        EXPECT_FALSE(sent.contains("gatgat"));
        ASSERT_GE(sent.size(), 4);
        EXPECT_EQ(sent.mid(sent.size() - 4), (Lines{"endgat", "close gmbuf", "&1", "close buffer"}));
        card->bufferOpen = 0;
    }
}

TEST_F(FlySplitRunTest, StopsEndTheRunWhereTheyAreSeen)
{
    struct Case
    {
        const char *what;
        EStopWay way;
        QByteArray slowed;      // requests answered late (or faked, with a reply)
        QByteArray reply;
        QByteArray stopOn;      // the stop comes once the card was asked this
        int stopOnCount;
        double timeScale;
        int result;
        const char *error;
        bool gate;
    };
    const Case cases[] = {
        {"platform path", STOP_FORCE, "G01X", "", "G01X", 1, 0.02, 0, "", false},
        {"streaming", STOP_FORCE, "open gmbuf", "", "open gmbuf", 1, 0.02, 0,
         "[FlyScan2D::FlyBySplit]-[循环发送数据过程中用户强制退出！]\n", false},
        {"galvo wait", STOP_FORCE, "PR", "", "PR", 1, 0.02, 0,
         "[FlyScan2D::FlyBySplit]-[等待振镜缓冲区执行完成过程中用户强制退出！]\n", true},
        // The galvo side reports idle at once while the platform still runs.
        {"motor wait", STOP_FORCE, "PR", "0,I,0,0,R", "PR", 2, 1.0, 0,
         "[FlyScan2D::FlyBySplit]-[等待电机缓冲区执行完成过程中用户强制退出！]\n", true},
        {"normal stop while streaming", STOP_NORMAL, "open gmbuf", "", "open gmbuf", 1, 0.02, 1, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        errors.Clear();
        thread.stopRequest = 0;
        thread.stopNow = 0;
        fly.drillStore.ClearEntries();
        plan(twoClusters());
        sim->setTimeScale(c.timeScale);
        CardSimFault fault;
        fault.kind = c.reply.isEmpty() ? CardSimFault::Delay : CardSimFault::Reply;
        fault.match = c.slowed;
        // The delay is scaled by the clock: the stopping thread gets about
        // 300 ms of real time to see the request, even on a loaded machine.
        fault.delayMs = int(300 / c.timeScale);
        fault.reply = c.reply;
        sim->addFault(fault);
        const QByteArray stopOn = c.stopOn;
        const int count = c.stopOnCount;
        stopWhen(
            [this, stopOn, count] {
                int n = 0;
                for (const QByteArray &r : sim->requests())
                    n += r.startsWith(stopOn);
                return n >= count;
            },
            c.way);

        EXPECT_EQ(run(), c.result);
        joinStopper();
        EXPECT_EQ(errorText(), c.error);
        EXPECT_EQ(asked("gatgat"), c.gate);
        const Lines sent = commands();
        EXPECT_TRUE(sent.contains("endgat"));
        EXPECT_EQ(sent.last(), c.result ? "&1" : "close buffer");
        EXPECT_FALSE(sim->galvoBufferOpen());
        EXPECT_FALSE(sim->flyingGate());
        sim->clearFaults();
        sim->setTimeScale(0.02);
        card->bufferOpen = 0;
    }
}

TEST_F(FlySplitRunTest, DeflectionsBeyondTheHalfFieldFailTheRunAfterTheMotorBufferClosed)
{
    plan(twoClusters());
    sim->setGalvoHalfField(0.5);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(errorText(), "[FlyScan2D::FlyBySplit]-[振镜飞行溢出！溢出标志：[3]]\n");
    const Lines after = commandsAfterStart();
    EXPECT_EQ(after, (Lines{"close gmbuf", "&1", "close buffer", "endgat", "close gmbuf", "&1"}));
}

TEST_F(FlySplitRunTest, AGalvoStateThatCannotBeReadEndsTheWaitAfterAHundredPolls)
{
    plan(twoClusters());
    answer("PR", "");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run(), 0);
    // 99 pauses of 50 ms between the 100 polls.
    EXPECT_GE(clock.elapsed(), 99 * 50);
    EXPECT_EQ(errorText(), "[FlyScan2D::FlyBySplit]-[振镜缓冲区状态查询失败！]\n");
    EXPECT_EQ(sim->requests().count("PR"), 100);
    const Lines after = commandsAfterStart();
    EXPECT_EQ(after, (Lines{"endgat", "close gmbuf", "&1", "close buffer"}));
}

TEST_F(FlySplitRunTest, APlanLeftWithoutItsDrillsIsRefusedBeforeTheCardIsTouched)
{
    // The drills cleared after planning: the windows still name order
    // positions that no longer exist.
    plan(twoClusters());
    fly.drillStore.ClearEntries();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(errorText(), "[FlyScan2D::FlyBySplit]-[分块规划数据无效！]\n");
    EXPECT_FALSE(asked("open buffer"));
    EXPECT_FALSE(asked("open gmbuf"));
}
