// The cutter's two-axis flying (process mode 2) over the program's twelve
// managers, the flying-scan library and the simulated card with physical
// timing: the library's records from the settings, the coordinate switch,
// the run of the planned plans and what ends it.

#include "VarnokTest.h"
#include "tests/process/CutterFixture.h"
#include "tests/process/CutterRunSupport.h"

#include "common/KWait.h"
#include "flycut/CFlyScan2DMgr.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/KFly2DManagersImp.h"
#include "flyscan/CDrill.h"
#include "flyscan/TArcInfo.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/CDataModelManger.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "process/KFly2DManagers.h"

#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <functional>
#include <array>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

// Rewrites one entry of a per-layer list: the whole list is read through the getter, padded to at
// least 16 entries, changed at the index and written back, so the other layers keep their values.
// The value has its own template type, which lets a call pass the literal 60 to a list of another
// number type; T(value) converts it.
template <class T, class V>
void setLayer(QList<T> (LayerParameter::*get)() const, void (LayerParameter::*set)(const QList<T> &), V value,
              int layer = 1)
{
    LayerParameter *p = LayerParameter::instance();
    QList<T> list = (p->*get)();
    while (list.size() < 16)
        list << T();
    list[layer] = T(value);
    (p->*set)(list);
}

// Gives a closed outline of five vertices, the last repeating the first, with zeroed arc data at
// each. The drill comes from a bare new, so the caller must pass it on to something that takes it
// over.
CDrill *square(double x, double y, double side)
{
    auto *d = new CDrill;
    for (const auto &p : std::initializer_list<std::pair<double, double>>{
             {x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}}) {
        const double xy[2] = {p.first, p.second};
        d->AddVertex(xy, TArcInfo{0, 0, 0});
    }
    return d;
}

// Managers that keep the drills handed to them.
class RecordingManagers : public KFly2DManagers
{
public:
    // What settings() hands to the cutter. A test edits these values before it plans or runs,
    // since they are copied out at the time of the call.
    Settings values;
    // One list per plan. The unique pointers own the drills the cutter passes in raw, so a
    // reference taken from here is dead once that plan is cleared, which happens at the start of
    // the next planning.
    std::array<std::vector<std::unique_ptr<CDrill>>, planCount> drills;
    int cleared = 0;

    Settings settings() const override { return values; }
    void create(const TFlyScanPara &, const TLayersPara &, const TDevicePara &) override {}
    void destroy() override {}
    int count() const override { return planCount; }
    // Counts calls and not drills, so one planning over twelve plans adds 12 even when all the
    // lists were empty.
    void clearDrills(int p) override { drills[std::size_t(p)].clear(), ++cleared; }
    void addDrill(int p, CDrill *drill) override { drills[std::size_t(p)].emplace_back(drill); }
    void setZero(int p, double x, double y) override { note(QStringLiteral("zero %1 %2,%3").arg(p).arg(x).arg(y)); }
    void enableUserCoordTrans(int p, bool enable) override
    {
        note(QStringLiteral("transform %1 %2").arg(p).arg(enable ? "on" : "off"));
    }
    void setCsltCallback(int p, ICoordTrans *trans) override
    {
        note(QStringLiteral("callback %1 %2").arg(p).arg(trans ? "set" : "none"));
    }
    // The note puts the index and the send flag ahead of the text, unlike the parameters: plan 1,
    // index 2, send 1 reads "csol 1 2 1 " and then the text. Tests can thus match the numbers as a
    // prefix without knowing the text.
    void transCsol(int p, const char *text, int index, int send) override
    {
        note(QStringLiteral("csol %1 %2 %3 %4").arg(p).arg(index).arg(send).arg(QString::fromLatin1(text)));
    }
    // A flight ends at once unless the test keeps it running.
    int start(int p, int mode) override
    {
        note(QStringLiteral("start %1 %2").arg(p).arg(mode));
        // Set before the callback runs, because a callback may end its own flight by clearing the
        // flag. Set afterwards, it would overwrite that and the flight would go on.
        running = keepRunning;
        if (onStart)
            onStart(p);
        return 1;
    }
    void stop(int p, int way) override
    {
        note(QStringLiteral("stop %1 %2").arg(p).arg(way));
        // One flag serves all plans, so a stop ends whichever flight is running; state() then goes
        // from 1 to 3.
        running = false;
    }
    bool planned(int p) const override { return plans.contains(p); }
    // 1 is a flight under way, 3 one that has ended and 2 a refused plan, which takes precedence
    // over the flag. With keepRunning off, the state is already 3 when start returns.
    int state(int p) const override { return refused.contains(p) ? 2 : running ? 1 : 3; }
    // Kept apart from state(): a plan listed as failed still ends its flight in state 3, and the 0
    // here is what tells the cutter that it went wrong.
    int lastResult(int p) const override { return failed.contains(p) ? 0 : 1; }

    // The prefix is escaped and anchored, so it matches literally from the start of the call. A
    // prefix that ends in a plan number also takes in longer numbers: "zero 1" would match plans
    // 10 and 11 as well.
    QStringList callsStartingWith(const QString &prefix) const
    {
        QMutexLocker lock(&mutex);
        return calls.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix)));
    }

    QList<int> plans, failed, refused;
    bool keepRunning = false;
    // Atomic because a flight may be polled on one thread while it is ended from another.
    std::atomic<bool> running{false};
    // Called from inside start, before it returns and with the mutex released, so the cutter is
    // held up for as long as the callback takes.
    std::function<void(int)> onStart;
    // Guards calls while a run is going on. The tests clear the list directly, without the lock,
    // and do so after runCutter has returned.
    mutable QMutex mutex;
    QStringList calls;

    // The provider lambda captures nothing, so it finds the test's instance through this pointer.
    static RecordingManagers *plugged;

private:
    void note(const QString &call)
    {
        QMutexLocker lock(&mutex);
        calls << call;
    }
};
RecordingManagers *RecordingManagers::plugged = nullptr;

// Sets the cutter up for process mode 2 with the real managers behind it and the simulated card
// below. Settings, cutter and entity lists are singletons that outlive a test, so SetUp writes the
// values the expectations rest on and TearDown puts the modes back and empties the lists.
class FlyCutterTwoAxis : public CutterFixture
{
protected:
    void SetUp() override
    {
        CutterFixture::SetUp();
        // Makes KFly2DManagers::current() return the real managers, on which the cast in imp()
        // depends.
        KFly2DManagersImp::connectSeams();
        KWait::setTimeScale(0.05);
        // The card moves in simulated time here, and its scale differs from that of the waits: a
        // nominal second is 50 ms for a wait and 20 ms for the card.
        sim->setPhysicalTiming(true);
        sim->setTimeScale(0.02);
        sim->setIVariable(10, 100);
        fastMotors();
        CutterRunSupport::configureGalvoRun(0);
        // Runs go without focus moves by default; a test that checks heights has to turn the axis
        // on again.
        CGlobalParameter::instance()->setNoUseAxisZ(true);
        hw->setAxisCtrlMode(0);
        hw->setUseDoubleHeadCut(false);
        hw->setUseDoubleLaser(false);
        LaserSettingParameter::instance()->setLaserType(2);
        MotorSettingParameter *m = MotorSettingParameter::instance();
        // With 1000 counts per millimetre on these axes, a motor position divided by 1000 is in
        // millimetres.
        m->setMeasurePrecisionX(1000);
        m->setMeasurePrecisionY(1000);
        m->setMeasurePrecisionZ(1000);
        m->setMeasurePrecisionW(1000);
        GalvoSettingParameter *g = GalvoSettingParameter::instance();
        g->setCalibFactor(1000);
        g->setCorFile(QString());
        g->setCorFile2(QString());
        // The work mode 3 run of the library's tests.
        Fly2DCutPara *f = Fly2DCutPara::instance();
        // Setting 1 becomes nWorkMode 3 in the library's record and flies at the process velocity,
        // 1000 here, and not at the jump velocity of 300.
        f->setFlyScanWorkMode(1);
        f->setBlockSize(60);
        f->setScannerSize(30);
        f->setGalvoFollowTimeUs(250);
        f->setFillDist(0.5);
        f->setFillLength(0.2);
        f->setFlyProcDesVel(1000);
        f->setFlyJumpDesVel(300);
        f->setFlyMaxInterpAcc(20000);
        f->setFlyPathType(2);
        // These go to layer 1, which belongs to plan 0. Frequency 20000 and power 30 come back in
        // the expected SPWM request, and the speeds and the mark delay in the expected drill
        // program.
        setLayer(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, 2000.0);
        setLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 500);
        setLayer(&LayerParameter::jumpDelay, &LayerParameter::setJumpDelay, 100);
        setLayer(&LayerParameter::markDelay, &LayerParameter::setMarkDelay, 40);
        setLayer(&LayerParameter::freq, &LayerParameter::setFreq, 20000);
        setLayer(&LayerParameter::power, &LayerParameter::setPower, 30);
        setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 1);
        setLayer(&LayerParameter::enableSpwmFps, &LayerParameter::setEnableSpwmFps, false);
        CDataModelManger *data = CDataModelManger::instance();
        // Entities left by an earlier test would make a plan count as filled.
        for (auto &list : data->fly2DLayerLists)
            list.clear();
        KCutter::instance()->setProcessMode(2);
        KCutter::instance()->switchPlatform(1, false);
        // Installed last, so that boxes and messages raised by the set-up itself stay out of what
        // the tests compare.
        dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
        log = std::make_unique<VarnokTest::MessageCapture>();
    }
    void TearDown() override
    {
        // The managers go first, while the card and the settings they were built on are still in
        // place.
        managers()->destroy();
        for (auto &list : CDataModelManger::instance()->fly2DLayerLists)
            list.clear();
        KCutter::instance()->setProcessMode(0);
        CGlobalParameter::instance()->setMixCut(false);
        CGlobalParameter::instance()->setNoUseAxisZ(false);
        log.reset();
        dialogs.reset();
        CutterFixture::TearDown();
    }

    static KFly2DManagers *managers() { return KFly2DManagers::current(); }
    // Valid only while the real managers are plugged in. In FlyCutterPlans current() returns a
    // RecordingManagers, so neither this nor planPlan may be used there.
    static KFly2DManagersImp *imp() { return static_cast<KFly2DManagersImp *>(managers()); }

    // The managers as start-up builds them.
    void buildManagers() { KCutter::instance()->init(); }
    // Plan p planned with two squares 40 mm apart, an entity on its list.
    void planPlan(int p)
    {
        // Takes the same path as the program: the cutter fills the records for plan p, the manager
        // is initialised with them, given its drills and started in planning mode. The managers
        // must have been built before. A failed assertion leaves only this helper, so callers wrap
        // it in ASSERT_NO_FATAL_FAILURE.
        TFlyScanPara scan;
        TLayersPara layers;
        TDevicePara device;
        KCutter::instance()->Set2DFlyScanPara(scan, layers, device, p);
        CFlyScan2DMgr *m = imp()->manager(p);
        ASSERT_TRUE(m);
        ASSERT_TRUE(m->Init(scan, layers, device, nullptr));
        m->ClearDrills();
        // Together the squares reach from 0 to 48 in X, more than the scanner size of 30 set in
        // SetUp.
        m->AddDrill(square(0, 0, 8));
        m->AddDrill(square(40, 0, 8));
        // Mode 0 plans without flying; the cutter's own runs start with mode 1. The call returns
        // while the worker is still busy, hence the wait for its state to leave 1 before planned
        // is read.
        ASSERT_EQ(m->Start(0), 1);
        ASSERT_TRUE(VarnokTest::waitUntil([m] { return m->worker.state != 1; }));
        ASSERT_TRUE(m->planned);
        // The cutter flies a plan only if it is planned and its list holds an entity as well, so a
        // planned manager with an empty list would be passed over. The line itself is not what
        // gets cut; the squares are.
        KEntityHandle e(new KEntityLine(0, 0, 8, 8));
        e->setLayer(p + 1);
        CDataModelManger::instance()->fly2DLayerLists[std::size_t(p)] << e;
    }
    int runCutter() { return CutterRunSupport::run(*KCutter::instance()); }
    // Reads the current ScriptedDialogs, so boxes pile up over several runs of one test until
    // dialogs is replaced.
    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto &m : dialogs->messages())
            out << m.text;
        return out;
    }

    std::unique_ptr<VarnokTest::ScriptedDialogs> dialogs;
    std::unique_ptr<VarnokTest::MessageCapture> log;
};

} // namespace

// Plan 2 takes its flight values from Fly2DCutPara, or from layer 3 when mixed cutting is on.
// Power, frequency and repeat count come from layer 3 either way.
TEST_F(FlyCutterTwoAxis, TheRecordsComeFromTheSettings)
{
    struct Case
    {
        const char *name;
        bool mix;
        int workMode; // of the source in use
        int laserType;
        int nWorkMode;
        double procVel;
    };
    // Each flight value of layer 3 differs from its counterpart in SetUp, such as fill distance
    // 0.3 against 0.5, so a field read from the wrong source shows up.
    setLayer(&LayerParameter::flyScanWorkMode, &LayerParameter::setFlyScanWorkMode, 3, 3);
    setLayer(&LayerParameter::flyFillDist, &LayerParameter::setFlyFillDist, 0.3, 3);
    setLayer(&LayerParameter::flyFillLength, &LayerParameter::setFlyFillLength, 0.4, 3);
    setLayer(&LayerParameter::flyProcDesVel, &LayerParameter::setFlyProcDesVel, 700.0, 3);
    setLayer(&LayerParameter::flyJumpDesVel, &LayerParameter::setFlyJumpDesVel, 250.0, 3);
    setLayer(&LayerParameter::flyMaxInterpAcc, &LayerParameter::setFlyMaxInterpAcc, 9000.0, 3);
    setLayer(&LayerParameter::flyPathType, &LayerParameter::setFlyPathType, 1, 3);
    setLayer(&LayerParameter::power, &LayerParameter::setPower, 55, 3);
    setLayer(&LayerParameter::freq, &LayerParameter::setFreq, 40000, 3);
    setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 4, 3);
    // The record holds a whole number and the fraction is cut off: 1234.9 must arrive as 1234,
    // where rounding would give 1235.
    GalvoSettingParameter::instance()->setCalibFactor(1234.9);
    GalvoSettingParameter::instance()->setLinearTransXO(1.5);
    GalvoSettingParameter::instance()->setLinearTransY1(-2.5);
    // Modes 1, 2 and 3 map to nWorkMode 3, 4 and 5. Mode 0 also gives 3, but with the jump
    // velocity in place of the process velocity, and the unknown mode 9 is treated the same way.
    const Case cases[] = {
        {"settings, mode 1", false, 1, 2, 3, 1000},
        {"settings, mode 0 at the jump speed", false, 0, 5, 3, 300},
        {"settings, fill mode 2", false, 2, 0, 4, 1000},
        {"layer 3, mode 3", true, 3, 2, 5, 700},
        {"layer 3, mode 0", true, 0, 2, 3, 250},
        {"an unknown mode flies as mode 3", false, 9, 2, 3, 300},
    };
    for (const Case &c : cases) {
        CGlobalParameter::instance()->setMixCut(c.mix);
        // In the mixed cases the settings hold mode 1 while the layer holds the case's own mode.
        // Reading the wrong one would give nWorkMode 3 where "layer 3, mode 3" expects 5.
        Fly2DCutPara::instance()->setFlyScanWorkMode(c.mix ? 1 : c.workMode);
        setLayer(&LayerParameter::flyScanWorkMode, &LayerParameter::setFlyScanWorkMode, c.workMode, 3);
        LaserSettingParameter::instance()->setLaserType(c.laserType);
        TFlyScanPara scan;
        TLayersPara layers;
        TDevicePara device;
        KCutter::instance()->Set2DFlyScanPara(scan, layers, device, 2);
        EXPECT_EQ(scan.nWorkMode, c.nWorkMode) << c.name;
        EXPECT_EQ(scan.fFlyProcDesVel, c.procVel) << c.name;
        EXPECT_EQ(scan.nLaserType, c.laserType == 5 ? 1 : 0) << c.name;
        EXPECT_EQ(scan.fFillDist, c.mix ? 0.3 : 0.5) << c.name;
        EXPECT_EQ(scan.fFillLength, c.mix ? 0.4 : 0.2) << c.name;
        EXPECT_EQ(scan.fFlyJumpDesVel, c.mix ? 250 : 300) << c.name;
        EXPECT_EQ(scan.fFlyMaxInterpAcc, c.mix ? 9000 : 20000) << c.name;
        EXPECT_EQ(scan.nPathType, c.mix ? 1 : 2) << c.name;
        EXPECT_EQ(scan.fBlockSizeX, 60);
        EXPECT_EQ(scan.fScannerSizeY, 30);
        EXPECT_EQ(scan.nGalvoFollowTimeUs, 250);
        EXPECT_EQ(scan.fClusterDistance, 1.0);
        EXPECT_EQ(layers.Layers[0].fPower, 55) << "layer p + 1";
        EXPECT_EQ(layers.Layers[0].nFreq, 40000);
        EXPECT_EQ(layers.Layers[0].nRepeatCnt, 4);
        EXPECT_EQ(device.nCaliFactor, 1234);
        EXPECT_EQ(device.fLinearTransM11, 1);
        EXPECT_EQ(device.fLinearTransM12, 0);
        EXPECT_EQ(device.fLinearTransXO, 1.5);
        EXPECT_EQ(device.f2LinearTransYO, -2.5);
        EXPECT_EQ(device.fInPosTol, 0.01);
    }
}

TEST_F(FlyCutterTwoAxis, ACorrectionPathTooLongForItsFieldStaysOut)
{
    // Three characters of prefix and 257 letters make 260 bytes, a length that must still go in
    // whole with its terminator; the other path has 300 and must be dropped entirely, not cut
    // short.
    const QString fits = QStringLiteral("/c/") + QString(257, QLatin1Char('a')); // 260 bytes
    const QString tooLong = QStringLiteral("/c/") + QString(297, QLatin1Char('b'));
    GalvoSettingParameter::instance()->setCorFile(tooLong);
    GalvoSettingParameter::instance()->setCorFile2(fits);
    TFlyScanPara scan;
    TLayersPara layers;
    TDevicePara device;
    // The non-zero pattern exposes bytes the call leaves unwritten: the first path field must be
    // zero throughout, and the second must end in zero.
    std::memset(&device, 0x5a, sizeof device);
    // Cleared again so that the 0.01 expected below can only have been written by the call. A path
    // running past its field would damage this value.
    device.fInPosTol = 0;
    KCutter::instance()->Set2DFlyScanPara(scan, layers, device, 0);
    EXPECT_EQ(device.szCorFile[0], 0);
    for (char c : device.szCorFile)
        ASSERT_EQ(c, 0) << "nothing of the long path";
    EXPECT_EQ(QByteArray(device.szCorFile2), fits.toUtf8());
    EXPECT_EQ(device.szCorFile2[TDevicePara::CorFileSize - 1], 0);
    EXPECT_EQ(device.fInPosTol, 0.01) << "the field after the paths is its own";
    EXPECT_TRUE(log->contains(QStringLiteral("振镜校正文件路径过长：") + tooLong));
}

TEST_F(FlyCutterTwoAxis, TheCoordinateSwitchOfEachPlatform)
{
    MotorSettingParameter *m = MotorSettingParameter::instance();
    // The fractions check that the command carries whole counts: 1000.7 is sent as 1000 and, on
    // platform 2, 2000.9 as 2000.
    m->setMeasurePrecisionX(1000.7);
    m->setMeasurePrecisionY(1000.2);
    m->setMeasurePrecisionZ(1000);
    m->setMeasurePrecisionW(2000.9);
    std::atomic<bool> stop{false};
    sim->clearLog();
    EXPECT_TRUE(KCutter::instance()->switchFly2DCoordSys(stop));
    EXPECT_EQ(count("CSD1X1000#1Y1000#2Z1000#3"), 1);
    EXPECT_EQ(sim->flyCoordinateSystem(), QByteArray("CSD1X1000#1Y1000#2Z1000#3"));

    KCutter::instance()->switchPlatform(2, false);
    sim->clearLog();
    EXPECT_TRUE(KCutter::instance()->switchFly2DCoordSys(stop));
    // Platform 2 keeps motor 1 for X, but its Y is motor 4 with the precision of W, and its Z is
    // motor 7.
    EXPECT_EQ(count("CSD1X1000#1Y2000#4Z1000#7"), 1);
    KCutter::instance()->switchPlatform(1, false);

    // The card answers the switch with an error. The cutter must then return false and tell the
    // operator, since flying in the wrong coordinate system would misplace the cut.
    sim->addFault(CardSimFault::answer("CSD1X", "[ERR]", -1));
    EXPECT_FALSE(KCutter::instance()->switchFly2DCoordSys(stop));
    EXPECT_EQ(boxTexts(), QStringList{"二维飞行切换坐标系失败，不能加工！"});
}

TEST_F(FlyCutterTwoAxis, StartUpBuildsTwelveManagersAndShutdownDeletesThem)
{
    buildManagers();
    EXPECT_EQ(managers()->count(), 12);
    for (int p = 0; p < 12; ++p)
        EXPECT_TRUE(imp()->manager(p)) << p;
    // Release has to delete the managers and not just stop them, which is why the count falls to
    // 0.
    KCutter::instance()->release();
    EXPECT_EQ(managers()->count(), 0);
}

TEST_F(FlyCutterTwoAxis, APlannedPlanFliesAndCompletes)
{
    buildManagers();
    ASSERT_NO_FATAL_FAILURE(planPlan(0));
    QSignalSpy power(KCutter::instance(), &KCutter::setPowerFreq);
    // Drops what planning sent, so the counts below cover the run alone.
    sim->clearLog();
    EXPECT_EQ(runCutter(), KCutter::RunCompleted) << qPrintable(boxTexts().join(' '));
    EXPECT_TRUE(log->contains(QStringLiteral("切割完成")));
    EXPECT_EQ(count("I5250=0"), 1);
    EXPECT_EQ(count("SPWM 20000,30"), 1);
    ASSERT_EQ(power.size(), 1);
    EXPECT_NE(imp()->manager(0)->lastResult(), 0);
    EXPECT_FALSE(sim->markedPaths().isEmpty()) << "the library flew the squares";
}

TEST_F(FlyCutterTwoAxis, RunsWithoutAPlanOrWithAFailedStartFail)
{
    buildManagers();
    QSignalSpy notReady(KCutter::instance(), &KCutter::notReadyFlyData);
    // The managers exist at this point but none is planned, which brings both the box and the
    // signal.
    EXPECT_EQ(runCutter(), KCutter::RunFailed);
    EXPECT_EQ(boxTexts(), QStringList{"没有进行数据规划,不能加工!"});
    EXPECT_EQ(notReady.size(), 1);
    EXPECT_FALSE(log->contains(QStringLiteral("切割完成")));

    // The worker refused by the system: the manager's box, the cutter's log.
    ASSERT_NO_FATAL_FAILURE(planPlan(0));
    // Reset first, because assigning the result of make_unique directly would build the new object
    // before the old one is destroyed. The fresh object also forgets the boxes of the previous
    // run.
    dialogs.reset();
    dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
    const CFlyThread::CreateThread create = CFlyThread::createThread;
    // Stands in for thread creation and returns an error number as pthread_create does. The
    // original is put back right after the run, ahead of the expectations, so later flights get
    // their worker.
    CFlyThread::createThread = [](void *, void *(*)(void *), void *) { return EAGAIN; };
    const int result = runCutter();
    CFlyThread::createThread = create;
    EXPECT_EQ(result, KCutter::RunFailed);
    EXPECT_TRUE(log->contains(QStringLiteral("启动二维飞行失败！")));
    EXPECT_FALSE(log->contains(QStringLiteral("切割完成")));

    // A failed coordinate switch of the two-platform machine.
    dialogs.reset();
    dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
    // Plan 0 is still planned from above, so the failure can only come from the coordinate switch.
    hw->setAxisCtrlMode(1);
    sim->addFault(CardSimFault::answer("CSD1X", "[ERR]", -1));
    EXPECT_EQ(runCutter(), KCutter::RunFailed);
    EXPECT_EQ(boxTexts(), QStringList{"二维飞行切换坐标系失败，不能加工！"});
    hw->setAxisCtrlMode(0);
}

namespace {

// Swaps the real managers for the recording ones, so that the drills the cutter builds and the
// order of its calls can be checked without the library flying anything.
class FlyCutterPlans : public FlyCutterTwoAxis
{
protected:
    void SetUp() override
    {
        FlyCutterTwoAxis::SetUp();
        // Must follow the base SetUp, which plugs in the real managers and would otherwise replace
        // this provider.
        RecordingManagers::plugged = &recording;
        KFly2DManagers::setProvider([]() -> KFly2DManagers * { return RecordingManagers::plugged; });
        // The length of 1 becomes the drill program's line from -0.5 to 0.5, the distance of 0.2
        // is the limit shapes are checked against in fill mode, and work mode 1 is not a fill
        // mode.
        recording.values.fillLength = 1;
        recording.values.fillDist = 0.2;
        recording.values.workMode = 1;
        setLayer(&LayerParameter::laserOnDelay, &LayerParameter::setLaserOnDelay, 7);
        setLayer(&LayerParameter::laserOffDelay, &LayerParameter::setLaserOffDelay, 9);
    }
    void TearDown() override
    {
        // The real managers return before the pointer is cleared, because the base TearDown calls
        // destroy() through current() and would meet a null pointer.
        KFly2DManagersImp::connectSeams();
        RecordingManagers::plugged = nullptr;
        FlyCutterTwoAxis::TearDown();
    }
    // The handle takes over the entity, so callers pass a fresh new. Plan p belongs to layer p +
    // 1.
    static void addToPlan(int p, KEntity *entity)
    {
        KEntityHandle h(entity);
        h->setLayer(p + 1);
        CDataModelManger::instance()->fly2DLayerLists[std::size_t(p)] << h;
    }
    RecordingManagers recording;
};

} // namespace

TEST_F(FlyCutterPlans, OneProgramFromLayerOneAndTheDrillsOfEachPlan)
{
    QString error;
    // An empty job is refused, yet the old drills of all twelve plans are cleared first, so
    // nothing stale can be flown.
    EXPECT_FALSE(KCutter::instance()->planFly2DFill(error)) << "no plan holds entities";
    EXPECT_EQ(recording.cleared, 12);

    // Plan 2 (layer 3) repeats 3 times; its own speeds do not reach the program.
    setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 3, 3);
    setLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 77, 3);
    addToPlan(2, new KEntityCircle(5, 5, 1, 0, false));
    addToPlan(2, new KEntityPolyline({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}}));
    EXPECT_TRUE(KCutter::instance()->planFly2DFill(error)) << qPrintable(error);
    EXPECT_EQ(recording.cleared, 24) << "every planning clears all twelve";
    const auto &drills = recording.drills[2];
    // Two primitives times three repeats, stored primitive by primitive: drills 0 to 2 are the
    // circle and 3 to 5 the polyline.
    ASSERT_EQ(drills.size(), 6u) << "three drills per primitive";
    const CDrillProgram &program = *drills.front()->pProgram;
    struct Command
    {
        int kind;
        float p1, p2;
    };
    // The values trace back to layer 1: jump speed 2000, frequency 20000 with power 30, mark speed
    // 500, laser delays 7 and 9, mark delay 40. The two points at Y -0.5 and 0.5 are the ends of
    // the fill length of 1. The 77 of layer 3 must not appear.
    const Command expected[] = {{0, 2000, 0}, {1, 0, -0.5f}, {6, 2000, 0}, {7, 20000, 30}, {0, 500, 0},
                                {8, 7, 0},    {1, 0, 0.5f},  {9, 9, 0},    {6, 40, 0}};
    ASSERT_EQ(program.vecCmds.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(program.vecCmds[i].nKind, expected[i].kind) << i;
        EXPECT_EQ(program.vecCmds[i].p1, expected[i].p1) << i;
        EXPECT_EQ(program.vecCmds[i].p2, expected[i].p2) << i;
    }
    // The extent is that of the program's own line, with no width in X and the fill length in Y;
    // it does not depend on the shape being cut.
    EXPECT_EQ(program.fMinX, 0);
    EXPECT_EQ(program.fMaxX, 0);
    EXPECT_EQ(program.fMinY, -0.5);
    EXPECT_EQ(program.fMaxY, 0.5);
    for (const auto &d : drills) {
        EXPECT_EQ(d->bUseProgram, 1);
        EXPECT_EQ(d->pProgram.get(), &program) << "one program shared";
        // Curves reach the drills as sampled points, so no vertex carries arc data, not even those
        // of the circle.
        for (const auto &v : d->vertices)
            ASSERT_EQ(v->arc.nKind, 0);
    }
    // The circle's drills start where its cut path starts, all alike.
    EXPECT_NEAR(drills[0]->vertices.front()->x, 6, 1e-9);
    EXPECT_NEAR(drills[0]->vertices.front()->y, 5, 1e-9);
    EXPECT_EQ(drills[0]->vertices.size(), KEntityCircle(5, 5, 1, 0, false).toPoints(0.001).size())
        << "sampled at 0.001";
    for (int k = 1; k < 3; ++k)
        EXPECT_EQ(drills[std::size_t(k)]->vertices.size(), drills[0]->vertices.size());
    EXPECT_EQ(drills[3]->vertices.size(), 3u);
    EXPECT_EQ(drills[3]->vertices.back()->y, 1);
}

TEST_F(FlyCutterPlans, FillModesCheckTheShapeAgainstTheFillDistance)
{
    recording.values.workMode = 2;
    struct Case
    {
        const char *name;
        KEntity *entity;
        // The limits are the fill distance of 0.2 against the bounding size: 0.15 wide or 0.1 high
        // is too small. A vertical or horizontal line has no extent at all in one direction and
        // gets a text of its own.
        const char *error;
    } cases[] = {
        {"narrower than the fill distance", new KEntityPolyline({{0, 0, 0}, {0.15, 0, 0}, {0.15, 1, 0}, {0, 1, 0}, {0, 0, 0}}),
         "二维飞行填充间距(0.200)不能大于图形宽度(0.150)"},
        {"lower than the fill distance", new KEntityPolyline({{0, 0, 0}, {1, 0, 0}, {1, 0.1, 0}, {0, 0.1, 0}, {0, 0, 0}}),
         "二维飞行填充间距(0.200)不能大于图形高度(0.100)"},
        {"no width", new KEntityLine(3, 0, 3, 4), "图形宽度小于0，不能进行飞行填充规划"},
        {"no height", new KEntityLine(0, 3, 4, 3), "图形高度小于0，不能进行飞行填充规划"},
    };
    for (const Case &c : cases) {
        // The shape of the previous case has to go, or its error would be reported again in place
        // of this one.
        for (auto &list : CDataModelManger::instance()->fly2DLayerLists)
            list.clear();
        addToPlan(0, c.entity);
        QString error;
        EXPECT_FALSE(KCutter::instance()->planFly2DFill(error)) << c.name;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.name;
    }
    // A shape wide enough: one drill in a fill mode, whatever the repeat count.
    for (auto &list : CDataModelManger::instance()->fly2DLayerLists)
        list.clear();
    setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 3, 1);
    addToPlan(0, new KEntityCircle(5, 5, 1, 0, false));
    QString error;
    EXPECT_TRUE(KCutter::instance()->planFly2DFill(error)) << qPrintable(error);
    // In a fill mode the repeats are flown as separate passes, so three repeats do not multiply
    // the drills as they do in work mode 1.
    EXPECT_EQ(recording.drills[0].size(), 1u);
}

TEST_F(FlyCutterPlans, EveryPlannedPlanFliesInAscendingOrder)
{
    // Listed out of order on purpose of the check: plans 1 and 3 must fly in that sequence. Plan 5
    // is planned but holds no entity, and plan 2 holds one but is not planned, so neither starts.
    recording.plans = {3, 1, 5};
    addToPlan(3, new KEntityLine(0, 0, 1, 1));
    addToPlan(1, new KEntityLine(0, 0, 1, 1));
    addToPlan(2, new KEntityLine(0, 0, 1, 1)); // not planned
    card.SetZero(12, 34);
    EXPECT_EQ(runCutter(), KCutter::RunCompleted) << qPrintable(boxTexts().join(' '));
    EXPECT_TRUE(log->contains(QStringLiteral("切割完成")));
    EXPECT_EQ(recording.callsStartingWith(QStringLiteral("start")), (QStringList{"start 1 1", "start 3 1"}));
    EXPECT_EQ(recording.callsStartingWith(QStringLiteral("transform")), (QStringList{"transform 1 on", "transform 3 on"}));
    EXPECT_EQ(recording.callsStartingWith(QStringLiteral("zero 1")), QStringList{"zero 1 12,34"});
    EXPECT_EQ(count("SPWM FPS OPEN"), 2) << "each plan its pulse set-up";

    // Two heads: the coordinate-system texts of each plan, the transform off.
    hw->setUseDoubleHeadCut(true);
    recording.calls.clear();
    EXPECT_EQ(runCutter(), KCutter::RunCompleted);
    const QStringList csol = recording.callsStartingWith(QStringLiteral("csol 1"));
    ASSERT_EQ(csol.size(), 2);
    // The prefix is 11 characters long, so a greater size means that the coordinate text is not
    // empty.
    EXPECT_TRUE(csol[0].startsWith(QStringLiteral("csol 1 1 1 ")) && csol[0].size() > 11) << qPrintable(csol[0]);
    EXPECT_TRUE(csol[1].startsWith(QStringLiteral("csol 1 2 1 "))) << qPrintable(csol[1]);
    EXPECT_EQ(recording.callsStartingWith(QStringLiteral("transform")),
              (QStringList{"transform 1 off", "transform 3 off"}));
    hw->setUseDoubleHeadCut(false);

    // Mixed cutting flies the plan of the cutter's index only.
    CGlobalParameter::instance()->setMixCut(true);
    KCutter::instance()->setFly2DPlanIndex(3);
    recording.calls.clear();
    EXPECT_EQ(runCutter(), KCutter::RunCompleted);
    EXPECT_EQ(recording.callsStartingWith(QStringLiteral("start")), QStringList{"start 3 1"});
    // Plan 2 holds an entity but is not planned. The run fails without a box, unlike an ordinary
    // run with nothing planned, which reports it.
    KCutter::instance()->setFly2DPlanIndex(2);
    recording.calls.clear();
    EXPECT_EQ(runCutter(), KCutter::RunFailed) << "an unplanned plan cuts nothing";
    EXPECT_TRUE(recording.callsStartingWith(QStringLiteral("start")).isEmpty());
    EXPECT_TRUE(boxTexts().isEmpty()) << "nothing reported for a missing plan";
    // The index stays in the cutter singleton, so it is put back for later tests.
    KCutter::instance()->setFly2DPlanIndex(0);
}

TEST_F(FlyCutterPlans, AFailedFlightEndsTheRunBeforeTheNextPlan)
{
    recording.plans = {1, 3};
    // The flight of plan 1 ends in the normal state but with result 0. The cutter must look at the
    // result before going on, or plan 3 would start.
    recording.failed = {1};
    addToPlan(1, new KEntityLine(0, 0, 1, 1));
    addToPlan(3, new KEntityLine(0, 0, 1, 1));
    EXPECT_EQ(runCutter(), KCutter::RunFailed);
    EXPECT_EQ(recording.callsStartingWith(QStringLiteral("start")), QStringList{"start 1 1"});
    EXPECT_FALSE(log->contains(QStringLiteral("切割完成")));
}

TEST_F(FlyCutterPlans, FillPassesStepTheFocusAndALimitStopsOnlyThatPass)
{
    // Fill mode, three passes, a focus step before passes 0 and 2.
    recording.values.workMode = 2;
    recording.plans = {0};
    addToPlan(0, new KEntityLine(0, 0, 1, 1));
    // Undoes the setting from SetUp, so that the run moves the focus.
    CGlobalParameter::instance()->setNoUseAxisZ(false);
    hw->setHaveAxisZ(true);
    CameraSettingParameter::instance()->setHeadHeight(5);
    setLayer(&LayerParameter::headHeight, &LayerParameter::setHeadHeight, 1.0);
    setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 3);
    setLayer(&LayerParameter::enablePlatformMove, &LayerParameter::setEnablePlatformMove, true);
    // A step of 0.5 after every two passes gives 5 + 1 = 6 for passes 0 and 1 and 6.5 for pass 2.
    setLayer(&LayerParameter::countForPlatformMove, &LayerParameter::setCountForPlatformMove, 2);
    setLayer(&LayerParameter::platformMovZDis, &LayerParameter::setPlatformMovZDis, 0.5);
    QList<double> heights;
    int starts = 0;
    // Keeps the first flight in state 1 until the cutter notices the limit and stops it. The
    // callback ends the later ones itself.
    recording.keepRunning = true;
    recording.onStart = [&](int) {
        // Read at the moment of the start, so the height is right only if the focus move has
        // finished before the flight begins.
        heights << sim->motorPosition(3) / 1000.0;
        // Pass 1 runs into the X limit; the others end at once.
        if (++starts == 1)
            sim->setMotorStatusBits(1, 0x1, true);
        else
            recording.running = false;
    };
    QSignalSpy limit(KCutter::instance(), &KCutter::fly2DHitsLimit);
    runCutter();
    sim->setMotorStatusBits(1, 0x1, false);
    ASSERT_EQ(heights.size(), 3) << "pass 2 starts after the limit";
    EXPECT_NEAR(heights[0], 6, 1e-3);
    EXPECT_NEAR(heights[1], 6, 1e-3);
    EXPECT_NEAR(heights[2], 6.5, 1e-3) << "the second step";
    EXPECT_EQ(recording.callsStartingWith(QStringLiteral("stop")), QStringList{"stop 0 1"});
    EXPECT_EQ(limit.size(), 1);
    EXPECT_TRUE(log->contains(QStringLiteral("二维飞行轴触碰到了极限，停止飞行")));
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("二维飞行触碰到了极限，停止飞行")));
}

TEST_F(FlyCutterPlans, AStopDuringAFlightStopsTheManager)
{
    recording.plans = {0};
    addToPlan(0, new KEntityLine(0, 0, 1, 1));
    recording.keepRunning = true;
    QElapsedTimer stoppedAt;
    std::thread stopper;
    recording.onStart = [&](int) {
        // The stop comes from another thread after 30 ms, to let start return and the cutter begin
        // waiting for the flight. Called straight from the callback, it would arrive before the
        // flight had properly begun.
        stopper = std::thread([&] {
            QThread::msleep(30);
            stoppedAt.start();
            KCutter::instance()->stop();
        });
    };
    EXPECT_EQ(runCutter(), KCutter::RunStopped);
    // A std::thread that is still joinable when destroyed terminates the program, so the join
    // comes before the end of the test.
    stopper.join();
    EXPECT_EQ(recording.callsStartingWith(QStringLiteral("stop")), QStringList{"stop 0 1"});
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(FlyCutterTwoAxis, AnOverflowingFlightFailsTheRunAndTheNextPlanStays)
{
    buildManagers();
    ASSERT_NO_FATAL_FAILURE(planPlan(0));
    ASSERT_NO_FATAL_FAILURE(planPlan(1));
    // The galvo's field far smaller than the squares: the first flight overflows.
    sim->setGalvoHalfField(0.5);
    sim->clearLog();
    EXPECT_EQ(runCutter(), KCutter::RunFailed);
    EXPECT_EQ(imp()->manager(0)->lastResult(), 0) << qPrintable(boxTexts().join(' '));
    EXPECT_FALSE(boxTexts().isEmpty()) << "the manager shows the library's text";
    // The pulse set-up is sent once per flown plan, so a count of 1 shows that the run ended with
    // plan 0.
    EXPECT_EQ(count("SPWM FPS OPEN"), 1) << "plan 1 never set up";
    EXPECT_FALSE(log->contains(QStringLiteral("切割完成")));
    sim->setGalvoHalfField(0);
}

// The program's shutdown during a two-axis flight: the flight is stopped, the
// run waited for and the managers deleted before main returns.
TEST(FlyCutterExit, ReleaseDuringAFlightEndsTheProgramCleanly)
{
    // Set in this process because the probe inherits its environment.
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
    QProcess probe;
    // Keeps error output apart from standard output, which is compared byte for byte below.
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QStringLiteral(FLY_CUTTER_EXIT_PROBE_PATH), QStringList());
    // A shutdown that hangs becomes a failed test here and does not block the whole suite.
    ASSERT_TRUE(probe.waitForFinished(kHangBoundMs));
    const QByteArray out = probe.readAllStandardOutput();
    // A crash while the program is exiting shows up here, which is why the check needs a process
    // of its own.
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << probe.readAllStandardError().constData();
    EXPECT_EQ(probe.exitCode(), 0) << out.constData() << probe.readAllStandardError().constData();
    EXPECT_EQ(out, QByteArray("running 0\nmanagers 0\n"));
}
