// The facade and its implementation: set-up, files, stop fields, the frame of
// Prepare and Fly, the servo period, the stretches of an IFOV plan and the
// plan drawing.

#include "DrillFixtures.h"
#include "FlyEmissionFixture.h"
#include "FlyScanFiles.h"
#include "VarnokTest.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/CFlyThread.h"
#include "flyscan/COrvFlyScan2D.h"
#include "flyscan/ICadDraw.h"

#include "common/CLocaleFormat.h"

#include <QDir>
#include <cmath>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace NS_ORV_OFS2;
using Box = FlyMessageBoxes::Box;
using DrillFixtures::makeDrill;

namespace {

// Every drawing call as a line of text, in order.
class DrawRecorder : public ICadDraw
{
public:
    // Numbers are printed with "%g", which keeps six significant digits and drops trailing zeros,
    // so 255.0 is recorded as "255" and the expected lists stay short.
    void DrawPoint(const double point[2]) override { add("point %g %g", point[0], point[1]); }
    void DrawLine(const double from[2], const double to[2], int colour) override
    {
        add("line %g %g %g %g %d", from[0], from[1], to[0], to[1], colour);
    }
    // Records one line per polyline: the word for its shape, the vertices in the order given, then
    // the colour. A square-cornered window therefore reads "closed 0,0 10,0 10,20 0,20 16711935".
    void DrawPolyline(const std::vector<std::array<double, 2>> &points, bool closed, int colour) override
    {
        std::string text = closed ? "closed" : "open";
        for (const auto &p : points)
            text += formatC(" %g,%g", p[0], p[1]);
        calls.push_back(text + formatC(" %d", colour));
    }
    // Keeps the raw pointer on purpose. A stored shared_ptr would raise use_count and break the
    // ownership checks made while a recorder is still alive.
    void DrawDrill(const shared_ptr<CDrill> &drill) override { drills.push_back(drill.get()); }
    void DrawText(const char *text, double x, double y, int colour) override
    {
        calls.push_back(formatC("text %s %g %g %d", text, x, y, colour));
    }

    // Drills go to their own list, so a test that compares calls sees no entry for DrawDrill.
    std::vector<std::string> calls;
    std::vector<CDrill *> drills;

private:
    template <class... A>
    void add(const char *format, A... args)
    {
        calls.push_back(formatC(format, args...));
    }
};

// A drill whose outside rectangle has its centre at (x, y).
shared_ptr<CDrill> drillAt(double x, double y)
{
    // Two vertices at x - 1 and x + 1 on the same y: drillAt(3, 4) starts at (2, 4) and ends at
    // (4, 4), so its centre is (3, 4) while its first vertex in a file is X2 Y4.
    return makeDrill({{x - 1, y, 0, 0, 0}, {x + 1, y, 0, 0, 0}});
}

// VARNOK_APP_DIR for one test.
class AppDir
{
public:
    // Sets the variable for the lifetime of the object. The object has to outlive the calls that
    // look the folder up, so tests keep it as a named local.
    explicit AppDir(const std::string &path)
    {
        const char *old = std::getenv("VARNOK_APP_DIR");
        m_had = old != nullptr;
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the environment changes.
        m_old = old ? old : "";
        setenv("VARNOK_APP_DIR", path.c_str(), 1);
    }
    ~AppDir()
    {
        // A variable that was unset is removed again rather than set to an empty text; m_had keeps
        // the two cases apart.
        if (m_had)
            setenv("VARNOK_APP_DIR", m_old.c_str(), 1);
        else
            unsetenv("VARNOK_APP_DIR");
    }

private:
    bool m_had = false;
    std::string m_old;
};

// Prepare and Fly refuse a bad work mode with different texts and captions, so a comparison of the
// shown boxes also proves which of the two refused it.
const Box kBadMode{"规划错误：无效的二维飞行加工模式", "FlyScan2D", 1};
const Box kBadRunMode{"加工错误：无效的二维飞行加工模式！", "2Dfly", 1};

// Fills para with the worker and progress records but does not hand it to the facade. Tests change
// para first and then call SetInitPara themselves; later changes to para need another call.
class FlyFacadeTest : public FlyEmissionTest
{
protected:
    void SetUp() override
    {
        FlyEmissionTest::SetUp();
        // Clears the record byte by byte, padding included, which suits the later memcmp over the
        // whole structure. The cast tells the compiler that the raw write is intended.
        std::memset(static_cast<void *>(&state), 0, sizeof state);
        state.nTotalA = state.nTotalB = state.nTotalC = 1;
        para.pThread = &thread;
        para.pFlyState = &state;
    }

    // The facade keeps pointers to thread and state. Members are destroyed in reverse order, so
    // declaring these two before the facade keeps them alive until it is gone.
    CFlyThread thread;
    TFlyState state;
    COrvFlyScan2D facade;
};

// Gives the stack as text, with one "[source]-[message]" line per entry; an empty stack gives "".
std::string errorText(CErrInfoStack &errors)
{
    std::string text;
    errors.GetErrString(text);
    return text;
}

} // namespace

TEST_F(FlyFacadeTest, DrillsAreSharedUntilTheFacadeGoes)
{
    const auto a = drillAt(0, 0);
    const auto b = drillAt(5, 5);
    {
        COrvFlyScan2D local;
        local.SetInitPara(para);
        local.AddDrill(a);
        local.AddDrill(b);
        local.AddDrill(a);
        // The test's own pointer plus two entries in the store: adding the same drill twice keeps
        // two references and does not merge them.
        EXPECT_EQ(a.use_count(), 3);
        EXPECT_EQ(b.use_count(), 2);
        EXPECT_NE(local.GetScanner(), nullptr);

        DrawRecorder draw;
        local.ShowDrills(&draw);
        EXPECT_EQ(draw.drills, (std::vector<CDrill *>{a.get(), b.get(), a.get()}));
        // A null drawing target has to be accepted by both drawing calls, even with drills stored.
        local.ShowDrills(nullptr);
        local.ShowPathPlanResult(nullptr);

        local.ClearDrills();
        EXPECT_EQ(a.use_count(), 1);
        // Added again after the clear, so that the end of the scope has a reference to release and
        // the counts below test the destructor.
        local.AddDrill(a);
    }
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(b.use_count(), 1);
}

TEST_F(FlyFacadeTest, SetInitParaCopiesThePointersAndGivesBothHeadsHeadOnesTransform)
{
    para.DevicePara.fLinearTransM11 = 2;
    para.DevicePara.fLinearTransM22 = 0.5;
    para.DevicePara.fLinearTransXO = 1.5;
    // The 9s for head two are decoys: if they were used, they would show up in the "CSLT 2"
    // request below.
    para.DevicePara.f2LinearTransM11 = 9;
    para.DevicePara.f2LinearTransXO = 9;
    para.FlyScanPara.fBlockSizeX = 40;
    facade.SetInitPara(para);

    FlyScan2D &impl = *facade.Impl();
    EXPECT_EQ(impl.pMCC, card.get());
    EXPECT_EQ(impl.para.pThread, &thread);
    EXPECT_EQ(impl.para.pFlyState, &state);
    EXPECT_EQ(impl.drillStore.InitPara().fBlockSizeX, 40);

    // Drops what set-up has sent, so the requests examined next come from BeginBuffer.
    sim->clearLog();
    ASSERT_TRUE(facade.GetScanner()->BeginBuffer());
    const QList<QByteArray> seen = sim->requests();
    const QByteArray head = "2.0000000000000000,0.0000000000000000,0.0000000000000000,0.5000000000000000,1.5000,0.0000";
    EXPECT_TRUE(seen.contains("CSLT 1," + head)) << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.contains("CSLT 2," + head)) << seen.join('\n').toStdString();
}

TEST_F(FlyFacadeTest, ParameterAndDrillFilesGoThroughTheImplementation)
{
    const std::string folder = VarnokTest::workDir().toStdString();
    const std::string ini = folder + "/facade-para.ini";
    para.FlyScanPara.fBlockSizeX = 40;
    facade.SetInitPara(para);

    TFlyPara stored = para;
    // The file says 77 while SetInitPara was given 40, so the checks can tell which copy a value
    // came from.
    stored.FlyScanPara.fBlockSizeX = 77;
    stored.LayersPara.Layers[2].fMarkSpeed = 1234;
    ASSERT_TRUE(stored.SaveToIni(ini.c_str()));
    EXPECT_EQ(facade.LoadParasFromFile(ini.c_str()), 1);
    EXPECT_EQ(facade.Impl()->para.FlyScanPara.fBlockSizeX, 77);
    EXPECT_EQ(facade.Impl()->para.LayersPara.Layers[2].fMarkSpeed, 1234);
    EXPECT_EQ(facade.Impl()->drillStore.InitPara().fBlockSizeX, 40) << "the ordering keeps SetInitPara's copy";
    EXPECT_EQ(facade.Impl()->para.pThread, &thread);
    EXPECT_EQ(facade.LoadParasFromFile((folder + "/missing/none.ini").c_str()), 0);
    EXPECT_EQ(facade.SaveParasToFile((folder + "/missing/none.ini").c_str()), 0);
    EXPECT_EQ(facade.SaveParasToFile((folder + "/facade-saved.ini").c_str()), 1);
    // Saving writes the implementation's current parameters: 77 came in through the load, not
    // through SetInitPara.
    EXPECT_NE(FlyScanFiles::read(folder + "/facade-saved.ini").find("77"), std::string::npos);

    const std::string drills = folder + "/facade.stc";
    facade.AddDrill(drillAt(3, 4));
    facade.AddDrill(drillAt(10, -2));
    EXPECT_EQ(facade.SaveDrillsToFile(drills.c_str()), 1);
    COrvFlyScan2D other;
    EXPECT_EQ(other.AddDrillsFromFile(drills.c_str()), 1);
    ASSERT_EQ(other.Impl()->drillStore.vecEntries.size(), 2u);
    // The centre is worked out again from the vertices read back: (9 + 11) / 2 = 10. Index 1 also
    // shows that the file keeps the order of adding.
    EXPECT_EQ(other.Impl()->drillStore.vecEntries[1].fCenterX, 10);
    EXPECT_EQ(other.AddDrillsFromFile((folder + "/none.stc").c_str()), 0);
    EXPECT_EQ(other.SaveDrillsToFile((folder + "/missing/none.stc").c_str()), 0);
}

TEST_F(FlyFacadeTest, StopWritesTheWorkerRecordFromAnotherThread)
{
    // Before SetInitPara there is no record to write.
    facade.Stop(STOP_FORCE);
    // The fixture's record is still untouched because SetUp put its address in para, which the
    // facade has not received yet.
    EXPECT_EQ(thread.stopRequest.load(), 0);

    struct Row
    {
        EStopWay way;
        int request, now;
    };
    for (const Row row : {Row{STOP_NORMAL, 1, 0}, Row{STOP_FORCE, 1, 1}}) {
        SCOPED_TRACE(int(row.way));
        CFlyThread worker;
        worker.stopNow = 7; // a stop way is always written
        para.pThread = &worker;
        facade.SetInitPara(para);

        // Starts at -1, a value neither stop way writes, so a poller that stored nothing cannot
        // pass as a normal stop.
        std::atomic<int> seenNow{-1};
        std::thread poller([&] {
            const double start = VarnokTest::threadCpuMs();
            // Plays the worker: it waits for stopRequest and then reads stopNow. Stop must
            // therefore write stopNow before stopRequest; in the other order the poller could
            // still see the 7. The time bound turns a Stop that writes nothing into a failure
            // instead of a hang.
            while (worker.stopRequest.load() == 0 && VarnokTest::threadCpuMs() - start < kHangBoundMs)
                std::this_thread::yield();
            seenNow = worker.stopNow.load();
        });
        std::thread stopper([&] { facade.Stop(row.way); });
        stopper.join();
        poller.join();
        EXPECT_EQ(worker.stopRequest.load(), row.request);
        EXPECT_EQ(seenNow.load(), row.now);
    }

    // The facade still points at the last loop's worker, which no longer exists. This replaces the
    // pointer before Stop is called again, and shows that Stop, Pause and Resume accept a null
    // worker.
    para.pThread = nullptr;
    facade.SetInitPara(para);
    facade.Stop(STOP_FORCE);
    facade.Pause();
    facade.Resume();
}

TEST_F(FlyFacadeTest, TransCsolKeepsTheTextsOfHeadsOneAndTwo)
{
    FlyScan2D &impl = *facade.Impl();
    facade.TransCsol("CSLT 1,1,0,0,1,0,0", 1, true);
    EXPECT_EQ(impl.strCsol1, "CSLT 1,1,0,0,1,0,0");
    EXPECT_TRUE(impl.bSendCsol);
    // A head other than 1 or 2 is ignored as a whole: neither text changes, and the false passed
    // here does not reach bSendCsol.
    facade.TransCsol("CSLT 3", 3, false);
    EXPECT_EQ(impl.strCsol1, "CSLT 1,1,0,0,1,0,0");
    EXPECT_EQ(impl.strCsol2, "");
    EXPECT_TRUE(impl.bSendCsol);
    facade.TransCsol("CSLT 2,1,0,0,1,5,5", 2, false);
    EXPECT_EQ(impl.strCsol2, "CSLT 2,1,0,0,1,5,5");
    EXPECT_FALSE(impl.bSendCsol);

    // The affine values and the callback are stored for the run.
    facade.SetCsltPara(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(facade.SetCsltCallback(nullptr), 1);
    facade.EnableUserCoordTrans(true);
    double x = 0, y = 0;
    // With a null callback the affine values apply: x = 1·1 + 2·1 + 5 = 8 and y = 3·1 + 4·1 + 6 =
    // 13.
    impl.TransformPoint(1, 1, &x, &y);
    EXPECT_EQ(x, 1 + 2 + 5);
    EXPECT_EQ(y, 3 + 4 + 6);
}

TEST_F(FlyFacadeTest, PrepareAndFlyWriteTheDebugDumpsBesideTheProgram)
{
    const QString folder = VarnokTest::workDir() + "/app";
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string dir = folder.toStdString();
    // The two old files are treated differently: the parameter file is updated in place and keeps
    // foreign sections, while the drill file is replaced.
    FlyScanFiles::write(dir + "/OFS2D_CUR.ini", "[Foreign]\nkept=1\n");
    FlyScanFiles::write(dir + "/OFS2D_CUR.stc", "old contents\n");
    AppDir app(dir);

    para.FlyScanPara.bWriteDebugData = 1;
    // An invalid mode ends Prepare with 0 soon after the dumps, so the test needs no real plan.
    para.FlyScanPara.nWorkMode = -1;
    para.FlyScanPara.fBlockSizeX = 33;
    facade.SetInitPara(para);
    facade.AddDrill(drillAt(3, 4));
    CErrInfoStack errors;
    EXPECT_EQ(facade.Prepare(errors), 0);
    const std::string ini = FlyScanFiles::read(dir + "/OFS2D_CUR.ini");
    EXPECT_NE(ini.find("[Foreign]"), std::string::npos);
    EXPECT_NE(ini.find("[FlyScanPara]"), std::string::npos) << ini;
    const std::string drills = FlyScanFiles::read(dir + "/OFS2D_CUR.stc");
    EXPECT_EQ(drills.find("old contents"), std::string::npos);
    // rfind with position 0 is a "starts with" test. X2.000 is the first vertex of the drill
    // centred at x = 3.
    EXPECT_EQ(drills.rfind("G00X2.000Y4.000", 0), 0u) << drills;
    EXPECT_EQ(FlyMessageBoxes::shown(), (std::vector<Box>{kBadMode}));

    // Removed so that the file found after Fly can only be Fly's own dump.
    std::remove((dir + "/OFS2D_CUR.stc").c_str());
    FlyMessageBoxes::clear();
    para.FlyScanPara.nWorkMode = 12;
    facade.SetInitPara(para);
    EXPECT_EQ(facade.Fly(errors), 0);
    EXPECT_TRUE(FlyScanFiles::exists(dir + "/OFS2D_CUR.stc"));
    EXPECT_EQ(FlyMessageBoxes::shown(), (std::vector<Box>{kBadRunMode}));
    EXPECT_EQ(errorText(errors), "");
}

TEST_F(FlyFacadeTest, DumpsThatCannotBeWrittenWarnAndTheOperationGoesOn)
{
    // A folder below a plain file cannot exist, whoever runs the test.
    const std::string file = VarnokTest::workDir().toStdString() + "/plain-file";
    FlyScanFiles::write(file, "x");
    AppDir app(file + "/app");
    para.FlyScanPara.bWriteDebugData = 1;
    para.FlyScanPara.nWorkMode = 99;
    facade.SetInitPara(para);
    facade.AddDrill(drillAt(3, 4));

    const Box ini{"记录调试数据：保存二维飞行参数文件失败！", "2Dfly", 1};
    const Box stc{"记录调试数据：保存二维飞行数据文件失败！", "2Dfly", 1};
    CErrInfoStack errors;
    EXPECT_EQ(facade.Prepare(errors), 0);
    // The order matters: both dump warnings come first, and the mode box after them proves that
    // the operation went on. None of the three reaches the error stack.
    EXPECT_EQ(FlyMessageBoxes::shown(), (std::vector<Box>{ini, stc, kBadMode}));
    FlyMessageBoxes::clear();
    EXPECT_EQ(facade.Fly(errors), 0);
    EXPECT_EQ(FlyMessageBoxes::shown(), (std::vector<Box>{ini, stc, kBadRunMode}));
    EXPECT_EQ(errorText(errors), "");
}

TEST_F(FlyFacadeTest, InvalidModesOrderTheDrillsFirstAndPushNothing)
{
    para.FlyScanPara.nWorkMode = -1;
    facade.SetInitPara(para);
    for (double x : {0.0, 50.0, 10.0})
        facade.AddDrill(drillAt(x, 0));
    CErrInfoStack errors;
    // Adding drills does not order them, so the three entries found afterwards come from Prepare,
    // which orders before it looks at the mode.
    ASSERT_TRUE(facade.Impl()->drillStore.vecOrder.empty());
    EXPECT_EQ(facade.Prepare(errors), 0);
    EXPECT_EQ(facade.Impl()->drillStore.vecOrder.size(), 3u);
    EXPECT_EQ(FlyMessageBoxes::shown(), (std::vector<Box>{kBadMode}));
    EXPECT_EQ(errorText(errors), "");
}

TEST_F(FlyFacadeTest, FlyOpensAndClosesTheProgressRecordOnlyWhenTheScannerTakesItsParameters)
{
    para.FlyScanPara.nWorkMode = 12;
    // A calibration factor of 0 makes the scanner refuse its parameters, which ends Fly before the
    // progress record is opened.
    para.DevicePara.nCaliFactor = 0;
    facade.SetInitPara(para);
    // Values other than 0, so that a reset shows: the refused run must leave 7 and 5 alone, and
    // the accepted run must turn both into 0.
    state.nRunCountA = 7;
    state.nRunningReserved = 5;
    const TFlyState before = state;
    CErrInfoStack errors;
    EXPECT_EQ(facade.Fly(errors), 0);
    EXPECT_EQ(errorText(errors), "[FlyScan2D::Fly]-[初始化振镜对象失败！]\n");
    EXPECT_EQ(std::memcmp(&state, &before, sizeof state), 0);
    EXPECT_TRUE(FlyMessageBoxes::shown().empty());

    para.DevicePara.nCaliFactor = 1000;
    facade.SetInitPara(para);
    // Entries stay on the stack between runs; without this the first run's message would still be
    // there.
    errors.Clear();
    EXPECT_EQ(facade.Fly(errors), 0);
    EXPECT_EQ(errorText(errors), "");
    EXPECT_EQ(FlyMessageBoxes::shown(), (std::vector<Box>{kBadRunMode}));
    EXPECT_NE(state.dwStartTick, 0u);
    EXPECT_GE(state.dwEndTick - state.dwStartTick, 0u);
    // The difference is unsigned, so an end tick 5 below the start gives 4294967291 and fails this
    // bound.
    EXPECT_LT(state.dwEndTick - state.dwStartTick, uint32_t(kHangBoundMs));
    EXPECT_EQ(state.bRunning, 0);
    EXPECT_EQ(state.nRunningReserved, 0);
    EXPECT_EQ(state.bFlyStarted, 1);
    EXPECT_EQ(state.nRunCountA, 0);
    EXPECT_EQ(state.nDoneA, 1);
    EXPECT_EQ(state.nDoneB, 1);
    EXPECT_EQ(state.nDoneC, 1);
}

TEST_F(FlyFacadeTest, ServoPeriodFallsBackTo100WhenTheCardCannotGiveAUsableOne)
{
    // An object without a card: the query warns with a box and still returns a usable period.
    FlyScan2D bare;
    EXPECT_EQ(bare.QueryServoPeriod(), 100);
    EXPECT_EQ(FlyMessageBoxes::shown(), (std::vector<Box>{{"MCC未初始化!", "2Dfly", 1}}));

    sim->setIVariable(10, 250);
    EXPECT_EQ(fly.QueryServoPeriod(), 250);

    struct Row
    {
        const char *reply;
        int period;
        bool warned;
    };
    // Zero, text, negative and overflowing replies fall back to 100 with a warning on standard
    // output. A large value that fits is taken as it is, and " 62.5" shows that a leading blank is
    // skipped and the fraction cut off.
    for (const Row row : {Row{"0.0000", 100, true}, Row{"abc", 100, true}, Row{"-5", 100, true},
                          Row{"99999999999999999999", 100, true}, Row{"100000", 100000, false},
                          Row{" 62.5", 62, false}}) {
        SCOPED_TRACE(row.reply);
        sim->addFault(CardSimFault::answer("I10", row.reply));
        FlyScanFiles::StdoutCapture out(VarnokTest::workDir().toStdString() + "/servo.out");
        EXPECT_EQ(fly.QueryServoPeriod(), row.period);
        const bool warned = out.text().find("Invalid servo period reply, using 100 us") != std::string::npos;
        EXPECT_EQ(warned, row.warned);
    }

    // Removes the box left by the object without a card, so the comparison below sees the failed
    // reply's box alone.
    FlyMessageBoxes::clear();
    CardSimFault drop;
    drop.kind = CardSimFault::Drop;
    drop.match = "I10";
    drop.times = -1;
    sim->addFault(drop);
    EXPECT_EQ(fly.QueryServoPeriod(), 100);
    EXPECT_EQ(FlyMessageBoxes::shown(), (std::vector<Box>{{"GetResponse调用失败!", "2Dfly", 1}}));
}

TEST_F(FlyFacadeTest, SegmentInfoAlternatesProcessingAndJumpsAfterTheFirstJump)
{
    sim->setIVariable(10, 100);
    // Point i stands at platform (i, 10·i) with a fixed galvo offset, so the position of a stretch
    // reveals the index it starts at.
    const auto planOf = [](const std::vector<int> &commands) {
        std::vector<TPlanPoint> points;
        for (size_t i = 0; i < commands.size(); ++i) {
            TPlanPoint p;
            p.fPlatX = double(i);
            p.fPlatY = 10.0 * double(i);
            p.fGalvoX = 0.5;
            p.fGalvoY = -0.25;
            p.nLaserCmd = commands[i];
            points.push_back(p);
        }
        return points;
    };
    FlyScan2D &impl = *facade.Impl();
    facade.SetInitPara(para);

    // A stretch runs from one non-zero command to the next, 1 opening processing and 2 a jump.
    // Commands sit at 1, 4, 6 and 8, giving 3, 2 and 2 periods of 100 µs. The points before index
    // 1 are left out, and the last command opens nothing because the plan ends there.
    impl.vecPlanPoints = planOf({0, 1, 0, 0, 2, 0, 1, 0, 2});
    const auto stretches = facade.getAllSegmentInfo();
    ASSERT_EQ(stretches.size(), 3u);
    const struct
    {
        // Positions are platform plus galvo: the first stretch starts at point 1, so x = 1 + 0.5
        // and y = 10 - 0.25.
        bool jump;
        double x, y, seconds;
    } expected[] = {{false, 1.5, 9.75, 3e-4}, {true, 4.5, 39.75, 2e-4}, {false, 6.5, 59.75, 2e-4}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stretches[i].bJump, expected[i].jump);
        EXPECT_EQ(stretches[i].fX, expected[i].x);
        EXPECT_EQ(stretches[i].fY, expected[i].y);
        EXPECT_NEAR(stretches[i].fTime, expected[i].seconds, 1e-15);
    }

    impl.vecPlanPoints.clear();
    EXPECT_TRUE(facade.getAllSegmentInfo().empty());
    // A lone command leaves no pair to measure, so the result is the jump leading to it: 2
    // periods, or 2e-4 s. Its x is 0, without the galvo offset of 0.5.
    impl.vecPlanPoints = planOf({0, 0, 1, 0});
    const auto single = facade.getAllSegmentInfo();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_TRUE(single[0].bJump);
    EXPECT_EQ(single[0].fX, 0);
    EXPECT_NEAR(single[0].fTime, 2e-4, 1e-15);
}

TEST_F(FlyFacadeTest, PlanDrawingShowsTheBlockGridTheWindowsThePathAndTheLengths)
{
    para.FlyScanPara.fBlockSizeX = 255;
    para.FlyScanPara.fBlockSizeY = 255;
    facade.SetInitPara(para);
    DrawRecorder empty;
    facade.ShowPathPlanResult(&empty);
    EXPECT_TRUE(empty.calls.empty()) << "no drills, no grid";

    facade.AddDrill(drillAt(0, 0));
    facade.AddDrill(drillAt(600, 100));
    DrawRecorder grid;
    facade.ShowPathPlanResult(&grid);
    // The drills reach from x = -1 to 601 and from y = 0 to 100, which takes 3 columns and 1 row
    // of 255. That makes 4 upright and 2 level lines, starting at 0. No length text appears
    // because the drills are not ordered yet.
    EXPECT_EQ(grid.calls, (std::vector<std::string>{
                              "line 0 0 0 255 255", "line 255 0 255 255 255", "line 510 0 510 255 255",
                              "line 765 0 765 255 255", "line 0 0 765 0 255", "line 0 255 765 255 255"}));

    // Block sizes that give no grid, or one nobody could draw.
    for (double block : {0.0, -5.0, 1e-9, std::nan("")}) {
        SCOPED_TRACE(block);
        facade.Impl()->para.FlyScanPara.fBlockSizeY = block;
        DrawRecorder none;
        const double start = VarnokTest::threadCpuMs();
        facade.ShowPathPlanResult(&none);
        EXPECT_LT(VarnokTest::threadCpuMs() - start, kHangBoundMs);
        EXPECT_TRUE(none.calls.empty());
    }
    // Keeps the grid out of the next drawing, so the expected list holds just windows, path and
    // text.
    facade.Impl()->para.FlyScanPara.fBlockSizeX = 0;

    // Windows, the preview path, and the lengths once the drills are ordered.
    TSplitPlan &plan = facade.Impl()->drillStore.splitPlan;
    TSplitWindow window;
    window.fMinX = 0;
    window.fMinY = 0;
    window.fMaxX = 10;
    window.fMaxY = 20;
    window.entry.fCenterX = 1;
    window.entry.fCenterY = 2;
    window.exit.fCenterX = 3;
    window.exit.fCenterY = 4;
    plan.windows = {window};
    plan.positions = {{1, 1}, {2, 2}, {3, 3}};
    // Set by hand in place of an ordering run; the length text depends on it.
    facade.Impl()->drillStore.vecOrder = {1, 0};
    DrawRecorder full;
    facade.ShowPathPlanResult(&full);
    // The window gives its entry, its exit and its middle (5, 10), then its outline. The drill
    // length is √(600² + 100²) = 608.276, and the platform length stays 0 although three preview
    // positions are drawn.
    EXPECT_EQ(full.calls, (std::vector<std::string>{
                              "point 1 2", "point 3 4", "point 5 10", "closed 0,0 10,0 10,20 0,20 16711935",
                              "point 1 1", "point 2 2", "point 3 3", "open 1,1 2,2 3,3 65535",
                              "text DrillPathLen:608.276 mm, PlatformPathLen:0.000 mm 0 0 5263560"}));

    // Drills on one spot have no length to show.
    facade.ClearDrills();
    facade.AddDrill(drillAt(7, 7));
    facade.AddDrill(drillAt(7, 7));
    // plan refers to the store inside the facade, so clearing it here empties what the drawing
    // reads and leaves the length as the one thing that could still appear.
    plan.windows.clear();
    plan.positions.clear();
    DrawRecorder spot;
    facade.ShowPathPlanResult(&spot);
    EXPECT_TRUE(spot.calls.empty());
}
