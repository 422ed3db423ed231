// Work mode 11 run through Fly against the card simulator with physical
// timing: the platform steps from field to field of each path while the galvo
// marks it, and the library's waits come from the card's own move model.

#include "DrillFixtures.h"
#include "FlyRunFixture.h"
#include "flyscan/IFOV3Profiler.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QVector>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;
using DrillFixtures::V;
using Lines = QList<QByteArray>;

namespace {

// Lines as one text, one line each, so that a difference reads as text.
std::string text(const Lines &lines)
{
    return lines.join('\n').toStdString();
}

constexpr double kPi = 3.14159265358979323846;

// A straight path of three vertices over three fields of 30 mm: a platform
// item, a galvo item, two partial platform items at the borders x = 30 and
// x = 60, and the last vertex as a galvo item.
const std::vector<V> kStraight = {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {70, 0, 0, 0, 0}};

// A circle of radius 40 about (0, 0) drawn as two counter-clockwise halves:
// its arcs cross field borders several times.
const std::vector<V> kCircle = {{40, 0, 0, 0, 0}, {-40, 0, 2, 0, 0}, {40, 0, 2, 0, 0}};

// The card answers of the set-up below: acceleration 2000 mm/s², process
// speed 100 mm/s, mark speed 50 mm/s.
//   L = 100² / (2 · 2000) = 2.5 mm; T = 2 √(2.5 / 2000) s = 70.7107 ms;
//   D = 70.7107 · 50 / 1000 − 2.5 = 1.035535 mm; A = 20.7107 ms; W = 3 ms.
// Straight path: G = 15 / 2000 s + 100 µs (the jump) + 10 / 50 s = 207.6 ms.
//   First wait: 20 / 50 s + 207.6 − 0 − 23.7107 = 583.889 ms; the move 15 → 45
//   takes 30 / 100 + 100 / 2000 s = 350 ms.
//   Second wait: 30 / 50 s + 0 − 350 − 23.7107 = 226.289 ms.

class FlyIfov3RunTest : public FlyRunTest
{
protected:
    void SetUp() override
    {
        FlyRunTest::SetUp();
        sim->setIVariable(5190, 2);
        sim->setIVariable(5291, 3);
        card->zeroX1 = 100;
        card->zeroY1 = 50;
        TFlyScanPara &scan = para.FlyScanPara;
        scan.nWorkMode = 11;
        scan.fScannerSizeX = 30;
        scan.fScannerSizeY = 30;
        scan.fFlyProcDesVel = 100;
        scan.fFlyMaxInterpAcc = 2000;
        layer0().fMarkSpeed = 50;
        layer0().nRepeatCnt = 1;
    }


    // Plans the paths as Prepare does after ordering, stands the platform on
    // the first field and flies; a run that hangs is stopped and fails.
    int flyPaths(const std::vector<std::vector<V>> &paths)
    {
        init();
        fly.ifov3Plan.vecPaths.clear();
        for (const auto &path : paths)
            fly.ifov3Plan.vecPaths.push_back(makeDrill(path));
        CErrInfoStack planErrors;
        EXPECT_TRUE(IFOV3Profiler::Profile(fly.ifov3Plan.vecPaths, fly.para, fly.ifov3Plan.vecItems, planErrors));
        if (!fly.ifov3Plan.vecItems.empty() && !fly.ifov3Plan.vecItems[0].empty()) {
            const TIfov3Item &first = fly.ifov3Plan.vecItems[0][0];
            // The platform of physical timing starts where axes 1 and 2 stand.
            sim->setPhysicalTiming(false);
            sim->setMotorPosition(1, (first.fPlatX + 100) * 1000);
            sim->setMotorPosition(2, (first.fPlatY + 50) * 1000);
            sim->setPhysicalTiming(true);
        }
        sim->clearLog();
        sim->clearProgram();
        sim->clearGalvoLines();
        sim->clearFlightTrace();
        auto result = std::async(std::launch::async, [this] { return run(); });
        if (result.wait_for(std::chrono::milliseconds(3 * kHangBoundMs)) != std::future_status::ready) {
            ADD_FAILURE() << "the run did not end";
            fly.Stop(STOP_FORCE);
        }
        return result.get();
    }

    // The run's buffer commands, side selections, starts and queries; the
    // scanner's own set-up requests and polls are left out.
    Lines runCommands() const
    {
        static const QSet<QByteArray> kept = {"open buffer", "close buffer", "open gmbuf", "close gmbuf",
                                              "RE",          "R",            "BSM",        "BSG"};
        Lines out;
        for (const QByteArray &r : sim->requests())
            if (kept.contains(r) || r.startsWith("FG ") || r.startsWith("I5") || r.startsWith("SCP")
                || r.startsWith("CSA"))
                out << r;
        return out;
    }

    // Galvo lines with the pulse setting "G12X…" folded into one word: its
    // values are the scanner's.
    Lines galvo() const
    {
        Lines out;
        for (const QByteArray &l : sim->galvoLines())
            out << (l.startsWith("G12X") ? QByteArray("G12") : l);
        return out;
    }
};

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

TEST_F(FlyIfov3RunTest, StraightPathProgramsAndMarks)
{
    sim->setGalvoHalfField(para.FlyScanPara.fScannerSizeX);
    ASSERT_EQ(flyPaths({kStraight}), 1) << errorText();

    EXPECT_EQ(text(runCommands()), text(Lines({"open buffer",
                                 "FG Z100.0000,50.0000",
                                 "FG T100",
                                 "close gmbuf",
                                 "open gmbuf",
                                 "R",
                                 "BSG",
                                 "RE",
                                 "BSM",
                                 "RE",
                                 "I5190",
                                 "SCPL 2000.000,100.000FF2.000",
                                 "SCPT 2.500,100.000,2000.000FF2.000",
                                 "I5291",
                                 "BSM",
                                 "BSG",
                                 "BSM",
                                 "SCPT 30.000,100.000,2000.000FF2.000",
                                 "BSG",
                                 "BSM",
                                 "SCPT 10.000,100.000,2000.000FF2.000",
                                 "BSG",
                                 "BSM",
                                 "BSG",
                                 "R",
                                 "BSM",
                                 "R",
                                 "BSG",
                                 "close gmbuf",
                                 "close buffer"})));
    EXPECT_EQ(text(sim->programLines()), text(Lines({"G08X0Y0Z0.005I2", "G07X2000.000Y2000.000", "G06D200.000",
                                          "G01X115.000Y50.000", "G86", "G85D2", "G04D583.889", "G06D100.000",
                                          "G01X145.000Y50.000", "G04D226.289", "G06D100.000", "G01X155.000Y50.000",
                                          "G04D1"})));
    // The partial items at the borders send nothing.
    // The galvo starts following once the platform stands over the first
    // field.
    EXPECT_EQ(text(galvo()), text(Lines({"M13D3.00", "G86", "G85D2", "G81", "G06D2000.000", "G01X0.000Y0.000", "G04D100", "G06D50.000",
                              "G12", "M1D7", "G01X10.000Y0.000", "G01X70.000Y0.000", "M2D3", "G04D40", "G82",
                              "G06D2000.000", "G01X0Y0",
                              // The scanner's own end of the list.
                              "M2D0", "G04D0", "G06D0", "G01X0.0000Y0.0000", "G04D0", "G06D0"})));

    const QList<QVector<QPointF>> marked = sim->markedPaths();
    ASSERT_EQ(marked.size(), 1);
    expectTraceIsMark(marked[0], {{0, 0}, {10, 0}, {70, 0}}, 0.001, "straight path");
    EXPECT_EQ(sim->overflowFlag(), 0);
}

TEST_F(FlyIfov3RunTest, WaitsFollowTheCardAnswers)
{
    struct Case
    {
        const char *name;
        double markSpeed;
        // The reply to every "SCPL" and "SCPT"; null: the card's own.
        const char *reply;
        Lines waits;
    } cases[] = {
        // The platform waits for the galvo's work in the field before.
        {"slow galvo", 50, nullptr, {"G04D583.889", "G04D226.289"}},
        // Fast marks leave no wait: the lead and the offset cover them.
        {"fast galvo", 500, nullptr, {}},
        // Answers that are no numbers read as 0: only the galvo time and W
        // remain (607.6 − 3 and 600 − 0 − 3).
        {"SCPL/SCPT refused", 50, "[ERR]", {"G04D604.600", "G04D597.000"}},
        {"SCPL/SCPT not finite", 50, "nan", {"G04D604.600", "G04D597.000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        layer0().fMarkSpeed = c.markSpeed;
        sim->clearFaults();
        for (const char *query : {"SCPL", "SCPT"}) {
            if (!c.reply)
                break;
            answer(query, c.reply);
        }
        errors.Clear();
        ASSERT_EQ(flyPaths({kStraight}), 1) << errorText();
        Lines waits;
        for (const QByteArray &line : sim->programLines())
            if (line.startsWith("G04D") && line != "G04D1")
                waits << line;
        EXPECT_EQ(text(waits), text(c.waits));
    }
}

TEST_F(FlyIfov3RunTest, CircleAcrossFieldsIsMarkedOnItsCircle)
{
    // Every arc resumed after a field border takes its centre offset from the
    // point the galvo really stands at, not from the border point; the crowns
    // the arcs only touch on the way keep the galvo within its field.
    sim->setGalvoHalfField(para.FlyScanPara.fScannerSizeX);
    ASSERT_EQ(flyPaths({kCircle}), 1) << errorText();
    int partial = 0;
    for (const TIfov3Item &item : fly.ifov3Plan.vecItems[0])
        partial += item.bPartial;
    EXPECT_GE(partial, 3);

    const QList<QVector<QPointF>> marked = sim->markedPaths();
    ASSERT_EQ(marked.size(), 1);
    const QVector<QPointF> &trace = marked[0];
    ASSERT_GE(trace.size(), 3);
    EXPECT_LE(distance(trace.first(), {40, 0}), 0.001);
    EXPECT_LE(distance(trace.last(), {40, 0}), 0.001);
    double swept = 0.0;
    double worst = 0.0;
    int backwards = 0;
    for (int i = 0; i < trace.size(); ++i) {
        worst = std::max(worst, std::fabs(std::hypot(trace[i].x(), trace[i].y()) - 40));
        if (i > 0) {
            const double step = std::remainder(
                std::atan2(trace[i].y(), trace[i].x()) - std::atan2(trace[i - 1].y(), trace[i - 1].x()), 2 * kPi);
            backwards += step < -1e-9;
            swept += step;
        }
    }
    EXPECT_LE(worst, 0.001);
    EXPECT_EQ(backwards, 0);
    EXPECT_NEAR(swept, 2 * kPi, 1e-6);
    EXPECT_EQ(sim->overflowFlag(), 0);
}

TEST_F(FlyIfov3RunTest, LongPathStartsBothSidesEarlyOnce)
{
    // More lines than the scanner's buffer limit: both sides start while the
    // path still streams, and the tail starts nothing again.
    layer0().fMarkSpeed = 500;
    std::vector<V> zigzag;
    for (int i = 0; i <= NS_ORV_OFS2::MCC_ORV_SCANSDG::kBufferLimit + 10; ++i)
        zigzag.push_back({(i % 2) * 0.01, 0, 0, 0, 0});
    ASSERT_EQ(flyPaths({zigzag}), 1) << errorText();
    Lines starts;
    for (const QByteArray &r : runCommands())
        if (r == "R" || r == "BSM" || r == "BSG")
            starts << r;
    // BeginBuffer's "R", the first item's sides, the early start, the tail's
    // "BSM" and the "BSG" before the galvo wait.
    EXPECT_EQ(text(starts), text(Lines({"R", "BSG", "BSM", "BSM", "BSG", "R", "BSM", "R", "BSG", "BSM", "BSG"})));
}

TEST_F(FlyIfov3RunTest, RepeatsAndStops)
{
    const std::vector<V> square = {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {10, 10, 0, 0, 0}};
    const std::vector<V> second = {{20, 0, 0, 0, 0}, {25, 0, 0, 0, 0}};
    struct Case
    {
        const char *name;
        int repeats;
        EStopWay stop;
        bool stopped;
        int result;
        int buffers;
        const char *entry;
    } cases[] = {
        {"three runs of each path", 3, STOP_NORMAL, false, 1, 6, ""},
        {"no runs at all", 0, STOP_NORMAL, false, 1, 0, ""},
        {"a normal stop ends after the first path", 1, STOP_NORMAL, true, 0, 1,
         "[FlyScan2D::FlyByIFOV3]-[正常停止IFOV3飞行加工过程！]\n"},
        {"a forced stop ends in the item loop", 1, STOP_FORCE, true, 0, 1,
         "[FlyScan2D::FlyByIFOV3ForOnePath]-[循环发送振镜CNC数据过程中用户强制退出！]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        layer0().nRepeatCnt = c.repeats;
        thread.stopRequest = c.stopped ? 1 : 0;
        thread.stopNow = c.stopped && c.stop == STOP_FORCE ? 1 : 0;
        errors.Clear();
        EXPECT_EQ(flyPaths({square, second}), c.result);
        EXPECT_EQ(errorText(), c.entry);
        const Lines sent = runCommands();
        EXPECT_EQ(sent.count("open gmbuf"), c.buffers);
        EXPECT_EQ(sent.count("open buffer"), 1);
        EXPECT_EQ(sent.count("close buffer"), 1);
        EXPECT_FALSE(sim->galvoBufferOpen());
        if (c.stop == STOP_FORCE && c.stopped) {
            // The galvo buffer is given up and the motor side paused.
            EXPECT_EQ(text(sent.mid(sent.size() - 3)), text(Lines({"close gmbuf", "RE", "close buffer"})));
            EXPECT_EQ(sim->markedPaths().size(), 0);
        }
    }
}

TEST_F(FlyIfov3RunTest, ForcedStopWhileThePlatformRuns)
{
    // Real time: the path takes seconds, so the stop comes in the motor wait.
    sim->setTimeScale(1);
    stopWhen([this] { return asked("G04D1"); });
    EXPECT_EQ(flyPaths({kStraight}), 0);
    EXPECT_EQ(errorText(), "[FlyScan2D::FlyByIFOV3ForOnePath]-[等待电机缓冲区执行完成过程中用户强制退出！]\n");
    const Lines sent = runCommands();
    EXPECT_EQ(text(sent.mid(sent.size() - 3)), text(Lines({"close gmbuf", "RE", "close buffer"})));
}

TEST_F(FlyIfov3RunTest, OverflowAdvisesTheFieldTheMarksNeed)
{
    // Deflections of 5 mm in x and y against a half field of 1 mm: the
    // advice is the planned 30 mm field plus the lead of 1.03554 mm the
    // galvo takes at either side.
    sim->setGalvoHalfField(1);
    EXPECT_EQ(flyPaths({{{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {10, 10, 0, 0, 0}}}), 0);
    EXPECT_EQ(errorText(), "[[FlyByIFOV3]]-[振镜飞行溢出！溢出标志：[ 3]\n你可以按如下方式进行参数调节：\n"
                           "1、尝试增大振镜视场（GFOV）到 32.0711 mm 以上；\n"
                           "2、尝试调整平台最大加速度参数（激光点快于平台时加大，慢于平台时减小）；\n"
                           "3、尝试适当减小振镜与平台运动速度；\n"
                           "4、尝试保持振镜与平台速度相近。]\n");
}

TEST_F(FlyIfov3RunTest, CoordinateTextsGoBeforeEveryPath)
{
    fly.TransCsol("CSA1", 1, true);
    fly.TransCsol("CSA2", 2, true);
    ASSERT_EQ(flyPaths({{{0, 0, 0, 0, 0}, {5, 0, 0, 0, 0}}, {{8, 0, 0, 0, 0}, {9, 1, 0, 0, 0}}}), 1) << errorText();
    const Lines sent = runCommands();
    Lines texts;
    for (const QByteArray &r : sent)
        if (r.startsWith("CSA") || r == "open gmbuf")
            texts << r;
    EXPECT_EQ(text(texts), text(Lines({"open gmbuf", "CSA1", "CSA2", "open gmbuf", "CSA1", "CSA2"})));
    EXPECT_TRUE(fly.bSendCsol);
}

TEST_F(FlyIfov3RunTest, FailuresEndTheRun)
{
    struct Case
    {
        const char *name;
        std::vector<V> path;
        const char *faultMatch;
        const char *faultReply;
        double markSpeed;
        const char *entry;
    } cases[] = {
        {"one vertex", {{0, 0, 0, 0, 0}}, "", "", 50,
         "[FlyScan2D::FlyByIFOV3ForOnePath]-[当前路径孔顶点数小于2个！]\n"},
        {"galvo buffer refused", kStraight, "open gmbuf", "[ERR]", 50,
         "[FlyScan2D::FlyByIFOV3ForOnePath]-[打开振镜缓冲区失败！]\n"},
        // A layer the emission refuses would run without one laser line.
        {"mark speed 0", kStraight, "", "", 0, "[FlyScan2D::FlyByIFOV3ForOnePath]-[单个孔加工失败！]\n"},
        // A card whose "PR" never reads again does not hold the run.
        {"PR unreadable for good", kStraight, "PR", "", 50,
         "[FlyScan2D::FlyByIFOV3ForOnePath]-[振镜缓冲区状态查询失败！]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        layer0().fMarkSpeed = c.markSpeed;
        sim->clearFaults();
        if (*c.faultMatch) {
            answer(c.faultMatch, c.faultReply);
        }
        card->CloseBuffer();
        errors.Clear();
        EXPECT_EQ(flyPaths({c.path}), 0);
        EXPECT_EQ(errorText(), c.entry);
        if (std::string(c.faultMatch) != "PR") {
            EXPECT_TRUE(sim->markedPaths().isEmpty());
        }
        if (c.markSpeed == 0) {
            EXPECT_TRUE(sim->programLines().isEmpty()) << "the platform moved for a path that cannot be marked";
        }
    }

    // A card that cannot be reached refuses the motor buffer.
    errors.Clear();
    card->opened = 0;
    card->autoConnect = 0;
    EXPECT_EQ(flyPaths({kStraight}), 0);
    EXPECT_EQ(errorText(), "[FlyScan2D::FlyByIFOV3]-[打开电机缓冲区失败！]\n");

    errors.Clear();
    para.pMCC = nullptr;
    EXPECT_EQ(flyPaths({kStraight}), 0);
    EXPECT_EQ(errorText(), "[FlyScan2D::FlyByIFOV3]-[MCC对象为空！]\n");
}
