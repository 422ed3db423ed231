// The two-axis flying-cut manager over the flying-scan library, its card
#include "tests/flyscan/support/IfovRunPara.h"
// object and the card simulator: connecting, planning and flying on its
// worker, the failure texts, the library's boxes and the exit.

#include "VarnokTest.h"
#include "tests/motion/CardFixture.h"

#include "flycut/CFlyScan2DMgr.h"
#include "flyscan/CDrill.h"
#include "flyscan/TArcInfo.h"
#include "jobedit/CDataModelManger.h"
#include "machineparams/CGlobalParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/KCardLink.h"

#include <QProcess>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <functional>
#include <initializer_list>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

using VarnokTest::waitUntil;

const QString kPlanFailed = QStringLiteral("数据规划失败,请降低'飞行加工速度'\n或增加'平台最大速度'！");
const QString kStartFailed = QStringLiteral("启动二维飞行切割失败");

// Builds an outline from points exactly as given. Callers repeat the first point at the end to
// close it, and pass the result straight to AddDrill without touching it again.
CDrill *drill(std::initializer_list<std::pair<double, double>> points)
{
    auto *d = new CDrill;
    for (const auto &p : points) {
        const double xy[2] = {p.first, p.second};
        d->AddVertex(xy, TArcInfo{0, 0, 0});
    }
    return d;
}

} // namespace

class FlyScan2DManager : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        KCardLink::instance()->reset();
        ASSERT_TRUE(open());
        CMotionControlManager::instance()->setCard(&card);
        sim->setPhysicalTiming(true);
#if defined(__SANITIZE_ADDRESS__)
        // The scale multiplies simulated durations: 0.02 runs fifty times faster than real time.
        // Builds with the address sanitizer are slower themselves, so they get ten times more
        // time.
        sim->setTimeScale(0.2);
#else
        sim->setTimeScale(0.02);
#endif
        // A servo period of 100 us and the work zero the card object reads.
        sim->setIVariable(10, 100);
        // These two values are the work zero (100, 50). Init reads them back from the card, which
        // is why ToMachineX(0) is expected to be 100.
        sim->setPVariable(110, 100);
        sim->setPVariable(210, 50);
        fillRecords();
        // The flag lives in a shared instance. Starting from false makes a later true the result
        // of this test's own planning.
        CDataModelManger::instance()->prepareOk = false;
        mgr = std::make_unique<CFlyScan2DMgr>();
    }
    void TearDown() override
    {
        // The manager goes first, while the card, the simulator and the message captures still
        // exist: its destructor stops a running worker, which may still be talking to the card.
        mgr.reset();
        CMotionControlManager::instance()->setCard(nullptr);
        CGlobalParameter::instance()->setMixCut(false);
        KCardLink::instance()->reset();
        CardFixture::TearDown();
    }

    // Work mode 3 with a marking layer, 1000 counts per mm.
    void fillRecords()
    {
        device.nCaliFactor = 1000;
        device.fAxisScaleX = 1000;
        device.fAxisScaleY = 1000;
        device.fAxisScaleZ = 1000;
        TFlyScanPara &s = scan;
        setIfovRunPara(s);
        TLayerPara &l = layers.Layers[0];
        l.fJumpSpeed = 2000;
        l.fMarkSpeed = 500;
        l.nJumpDelay = 100;
        l.nMarkDelay = 40;
        l.nLaserOnDelay = 0;
        l.nLaserOffDelay = 0;
        l.nFreq = 20000;
        l.fPower = 30;
        l.fPower2 = 40;
        l.nRepeatCnt = 1;
    }
    // The records are handed over here, so a test that needs another speed or work mode must
    // change scan before calling this.
    bool init() { return mgr->Init(scan, layers, device, nullptr); }
    // Two squares 40 mm apart: the platform has to move between them.
    void addDrills()
    {
        // Both outlines end on their starting point. At 40 mm apart they give the planner a
        // platform move as well as mirror work.
        mgr->AddDrill(drill({{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}}));
        mgr->AddDrill(drill({{40, 0}, {48, 0}, {48, 8}, {40, 8}, {40, 0}}));
    }
    // Starts the worker and waits for it to end.
    void runWorker(int mode)
    {
        EXPECT_EQ(mgr->Start(mode), 1);
        ASSERT_TRUE(waitUntil([this] { return mgr->worker.state != 1; }));
    }
    // Plans the drills, then starts their flight in real time, slow enough
    // to be caught running: returns once the card's program buffer is open.
    void startSlowFlight()
    {
        // The speed must be lowered before init, which takes the record.
        scan.fFlyProcDesVel = 50;
        ASSERT_TRUE(init());
        addDrills();
        runWorker(0);
        ASSERT_TRUE(mgr->planned);
        // Planning still ran at the fast scale. Only the flight is slowed to real time, so that a
        // stop or a destruction surely meets it under way.
        sim->setTimeScale(1);
        EXPECT_EQ(mgr->Start(1), 1);
        ASSERT_TRUE(waitUntil([this] { return sim->bufferOpen(); }));
    }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const KInteraction::MessageRequest &m : dialogs.messages())
            out << m.text;
        return out;
    }

    TFlyScanPara scan;
    TLayersPara layers;
    TDevicePara device{};
    // TearDown resets this before the members are destroyed, so boxes and log lines from the
    // manager's destruction still reach the two captures below.
    std::unique_ptr<CFlyScan2DMgr> mgr;
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
};

TEST_F(FlyScan2DManager, InitConnectsWhenTheCardAnswers)
{
    ASSERT_TRUE(init());
    EXPECT_TRUE(mgr->mcc.configured);
    EXPECT_TRUE(mgr->mcc.opened);
    const QList<QByteArray> sent = requests();
    const int ver = sent.indexOf("ver");
    // A missing request gives index -1, and the slice after it would then compare unrelated
    // requests.
    ASSERT_GE(ver, 0);
    // The version answer comes first, then the work zero and the other pair of variables are read,
    // in this order and with nothing in between.
    EXPECT_EQ(sent.mid(ver + 1, 4), (QList<QByteArray>{"P110", "P210", "P120", "P220"}));
    EXPECT_DOUBLE_EQ(mgr->mcc.ToMachineX(0), 100);
    EXPECT_EQ(mgr->mcc.GetScaleX(), 1000);
    EXPECT_EQ(mgr->mcc.port, port);
    EXPECT_STREQ(mgr->mcc.address, "127.0.0.1");
    // Init gives the flying library pointers to the manager's own members, so they are valid only
    // as long as the manager lives. This is why its destruction has to wait for the worker.
    EXPECT_EQ(mgr->para.pThread, &mgr->worker);
    EXPECT_EQ(mgr->para.pFlyState, &mgr->flyStatus);
    EXPECT_EQ(mgr->para.pMCC, &mgr->mcc);
    EXPECT_EQ(mgr->para.FlyScanPara.nWorkMode, 3);
    EXPECT_EQ(mgr->flyStatus.nTotalA, 1);
    EXPECT_EQ(mgr->flyStatus.nDoneA, 0);
    EXPECT_EQ(mgr->flyStatus.szText1[0], '\0');

    // SetZero writes the card's zero and the card object's.
    mgr->SetZero(12.5, -4);
    EXPECT_DOUBLE_EQ(sim->pVariable(110), 12.5);
    EXPECT_DOUBLE_EQ(mgr->mcc.ToMachineY(0), -4);
}

TEST_F(FlyScan2DManager, InitWithASilentCardConnectsLater)
{
    // The short limit keeps the unanswered version request from holding up the test. It is needed
    // only during Init and is removed straight after, so that later tests get the normal one.
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "200");
    CardSimFault silence;
    silence.kind = CardSimFault::Silence;
    silence.match = "ver";
    sim->addFault(silence);
    // A silent card is not a refusal: Init still succeeds and installs its pointers, leaving the
    // connection to the first call that needs it.
    ASSERT_TRUE(init());
    qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
    EXPECT_FALSE(mgr->mcc.configured);
    EXPECT_FALSE(mgr->mcc.opened);
    EXPECT_EQ(mgr->para.pMCC, &mgr->mcc);
    // With the log cleared, the list below holds only what OpenBuffer sends: the four variables
    // the connection still lacks, then its own command.
    sim->clearLog();
    EXPECT_TRUE(mgr->mcc.OpenBuffer());
    EXPECT_TRUE(mgr->mcc.configured);
    EXPECT_TRUE(mgr->mcc.opened);
    EXPECT_EQ(requests(), (QList<QByteArray>{"P110", "P210", "P120", "P220", "open buffer"}));
}

TEST_F(FlyScan2DManager, InitRefusedInstallsNothing)
{
    // Without automatic connection Init fails, and none of the library's pointers may be set,
    // unlike the case of the silent card.
    mgr->mcc.autoConnect = 0;
    EXPECT_FALSE(init());
    EXPECT_EQ(mgr->para.pThread, nullptr);
    EXPECT_EQ(mgr->para.pFlyState, nullptr);
    EXPECT_EQ(mgr->para.pMCC, nullptr);
    EXPECT_FALSE(mgr->mcc.opened);

    // A card-link address that does not fit falls back to the factory one.
    ::TMCCPara::setCardLinkSettings(QStringLiteral("a-card-name-far-too-long.example"), 70000);
    CFlyScan2DMgr other;
    other.mcc.autoConnect = 0;
    EXPECT_FALSE(other.Init(scan, layers, device, nullptr));
    EXPECT_STREQ(other.mcc.address, "127.0.0.1");
    EXPECT_EQ(other.mcc.port, 5000);
}

TEST_F(FlyScan2DManager, PlansAndFliesOnItsWorker)
{
    ASSERT_TRUE(init());
    addDrills();
    runWorker(0);
    EXPECT_EQ(mgr->worker.state, 3);
    EXPECT_EQ(mgr->lastResult(), 1) << boxTexts().join('\n').toStdString();
    EXPECT_TRUE(mgr->planned);
    EXPECT_TRUE(CDataModelManger::instance()->prepareOk);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << boxTexts().join('\n').toStdString();

    // Clearing the log after planning makes the laser count below belong to the flight alone.
    sim->clearExecutionLog();
    runWorker(1);
    EXPECT_EQ(mgr->worker.state, 3);
    EXPECT_EQ(mgr->lastResult(), 1) << boxTexts().join('\n').toStdString();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << boxTexts().join('\n').toStdString();
    int laserOn = 0;
    for (const CardSimExecution &e : sim->executionLog())
        laserOn += e.laserOn;
    EXPECT_GT(laserOn, 0);
    const TFlyState &st = mgr->flyStatus;
    EXPECT_EQ(st.bRunning, 0);
    EXPECT_EQ(st.nDoneA, st.nTotalA);
    EXPECT_EQ(st.nDoneB, st.nTotalB);
    EXPECT_EQ(st.nDoneC, st.nTotalC);
    EXPECT_FALSE(sim->bufferOpen());
    // The simulator and the card object each keep their own view of the program buffer. Both must
    // see it closed, or the next flight would start from a wrong state.
    EXPECT_FALSE(mgr->mcc.IsBufferOpen());
}

TEST_F(FlyScan2DManager, ForcedStopEndsAFlight)
{
    ASSERT_NO_FATAL_FAILURE(startSlowFlight());
    mgr->Stop(STOP_FORCE);
    // A forced stop sets both flags: the request to stop and the one that asks for it at once.
    EXPECT_EQ(mgr->worker.stopRequest, 1);
    EXPECT_EQ(mgr->worker.stopNow, 1);
    ASSERT_TRUE(waitUntil([this] { return mgr->worker.state != 1; }));
    // The thread ended in the ordinary way, state 3, while the result 0 tells that the flight
    // itself did not succeed.
    EXPECT_EQ(mgr->worker.state, 3);
    EXPECT_EQ(mgr->lastResult(), 0);
    EXPECT_FALSE(sim->bufferOpen());
    // The library's text of the stop is shown, then logged.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().text.contains(QStringLiteral("用户强制退出")))
        << dialogs.messages().first().text.toStdString();
    // The box text can end in a line break, so it is trimmed before it is looked up in the log.
    EXPECT_TRUE(log.contains(dialogs.messages().first().text.trimmed()));
}

TEST_F(FlyScan2DManager, PlanningFailureTexts)
{
    ASSERT_TRUE(init());
    struct Case
    {
        bool mixCut;
        const char *pushed;
        QString shown;
    };
    // A text pushed by the library wins over the built-in one, with or without mixed cutting. When
    // nothing was pushed, mixed cutting puts the layer number in front, here the 3 set below.
    const Case cases[] = {
        {false, nullptr, kPlanFailed},
        {true, nullptr, QStringLiteral("图层3数据规划失败,请降低'飞行加工速度'\n或增加'平台最大速度'！")},
        {true, "x", QStringLiteral("[place]-[x]\n")},
        {false, "速度过低", QStringLiteral("[place]-[速度过低]\n")},
    };
    CDataModelManger::instance()->fly2DLayerIndex = 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        CGlobalParameter::instance()->setMixCut(c.mixCut);
        mgr->setFacadeHook([&c](int call, CErrInfoStack &errors) {
            EXPECT_EQ(call, 0);
            // The stack must be empty at the start of each planning. The last case checks this for
            // real, since the case before it has pushed an entry.
            EXPECT_TRUE(errors.Entries().empty());
            if (c.pushed)
                errors.PushErr("place", c.pushed);
            return 0;
        });
        // Both flags start as true, so finding them false afterwards proves that the failed
        // planning cleared them.
        mgr->planned = true;
        CDataModelManger::instance()->prepareOk = true;
        log.clear();
        // The capture keeps the boxes of earlier cases, so each case is checked as an increase of
        // one.
        const int before = dialogs.messages().size();
        runWorker(0);
        EXPECT_EQ(mgr->lastResult(), 0);
        EXPECT_FALSE(mgr->planned);
        EXPECT_FALSE(CDataModelManger::instance()->prepareOk);
        ASSERT_EQ(dialogs.messages().size(), before + 1);
        const KInteraction::MessageRequest box = dialogs.messages().last();
        EXPECT_EQ(box.text, c.shown);
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_TRUE(box.title.isEmpty());
        EXPECT_EQ(log.count(c.shown.trimmed()), 1);
    }
    // Prepare on the calling thread answers the same way.
    mgr->setFacadeHook([](int, CErrInfoStack &) { return 1; });
    // Prepare runs the planning without a worker, and success must set the same two flags that the
    // failures above cleared.
    EXPECT_EQ(mgr->Prepare(), 1);
    EXPECT_TRUE(mgr->planned);
    EXPECT_TRUE(CDataModelManger::instance()->prepareOk);
}

TEST_F(FlyScan2DManager, RunModesAndStartFailures)
{
    std::atomic<int> calls{0};
    std::atomic<bool> release{false};
    // The hook stands in for the library: call 0 is planning and blocks until released, any other
    // call is a flight that always fails. For a flight, release decides only whether the failure
    // carries a text.
    mgr->setFacadeHook([&](int call, CErrInfoStack &errors) {
        ++calls;
        if (call == 0) {
            waitUntil([&] { return release.load(); });
            return 1;
        }
        if (release)
            errors.PushErr("FlyScan2D::Fly", "飞行失败");
        return 0;
    });

    // Mode 2 calls nothing.
    runWorker(2);
    EXPECT_EQ(mgr->worker.state, 3);
    EXPECT_EQ(mgr->lastResult(), 0);
    mgr->mode = 2;
    EXPECT_EQ(mgr->Run(&mgr->worker), 0);
    EXPECT_EQ(calls, 0);

    // A flight asked for while the planning runs is refused, and said so.
    EXPECT_EQ(mgr->Start(0), 1);
    // One counted call means that the worker is inside the planning hook, so the next Start surely
    // meets a running worker.
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    // Start answers 1 even when it refuses, so the return value says nothing about success. The
    // box is the only sign, and the running planning is not disturbed.
    EXPECT_EQ(mgr->Start(1), 1);
    EXPECT_EQ(boxTexts(), QStringList{kStartFailed});
    release = true;
    ASSERT_TRUE(waitUntil([this] { return mgr->worker.state != 1; }));
    EXPECT_TRUE(mgr->planned);

    // A flight failure without a text shows nothing; with one it is shown,
    // and logged only after the box.
    release = false;
    runWorker(1);
    EXPECT_EQ(mgr->lastResult(), 0);
    EXPECT_EQ(dialogs.messages().size(), 1);
    release = true;
    // Starting from true makes the check fail also when the handler is never called. It reads the
    // log at the moment the box is shown, which a check after the run could not tell apart.
    bool loggedBeforeBox = true;
    auto previous = KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &m) {
        loggedBeforeBox = log.contains(m.text);
        return QMessageBox::Ok;
    });
    log.clear();
    runWorker(1);
    KInteraction::setMessageHandler(previous);
    EXPECT_FALSE(loggedBeforeBox);
    EXPECT_EQ(log.count(QStringLiteral("[FlyScan2D::Fly]-[飞行失败]")), 1);

    // A planning that cannot start drops the plan of other data.
    ASSERT_TRUE(mgr->planned);
    CDataModelManger::instance()->prepareOk = true;
    const CFlyThread::CreateThread create = CFlyThread::createThread;
    // The replacement answers like a failing pthread_create. State 2 then marks a worker that
    // never ran, as against 3 for one that has ended.
    CFlyThread::createThread = [](void *, void *(*)(void *), void *) { return EAGAIN; };
    EXPECT_EQ(mgr->Start(0), 1);
    CFlyThread::createThread = create;
    EXPECT_EQ(mgr->worker.state, 2);
    EXPECT_FALSE(mgr->planned);
    EXPECT_FALSE(CDataModelManger::instance()->prepareOk);
    EXPECT_EQ(boxTexts().last(), kStartFailed);
}

TEST_F(FlyScan2DManager, LibraryBoxesReachTheOperator)
{
    using BoxFunction = int (*)(const char *, const char *, int);
    // The function is looked up by its plain name at run time, so it must be exported from the
    // running program without C++ name mangling.
    const auto box = reinterpret_cast<BoxFunction>(dlsym(RTLD_DEFAULT, "OrvFlyScan2DMessageBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box("提示", "2Dfly", 0), 1);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().icon, QMessageBox::Information);

    // No such work mode exists, so the real planning fails inside the library and raises its own
    // box, with no hook involved.
    scan.nWorkMode = 99;
    ASSERT_TRUE(init());
    addDrills();
    VarnokTest::StreamCapture err(2);
    runWorker(0);
    EXPECT_EQ(mgr->lastResult(), 0);
    bool found = false;
    for (const KInteraction::MessageRequest &m : dialogs.messages())
        if (m.text == QStringLiteral("规划错误：无效的二维飞行加工模式")) {
            found = true;
            EXPECT_EQ(m.icon, QMessageBox::Warning);
        }
    EXPECT_TRUE(found) << boxTexts().join('\n').toStdString();
    // The text must go to the operator's box instead of the error stream, which is captured only
    // for this check.
    EXPECT_FALSE(err.text().contains("无效的二维飞行加工模式")) << err.text().constData();
}

#ifdef VARNOK_PROGRAM_FILE
// The lookup by name in the test above searches the test program. This one asks nm for the dynamic
// symbols of the program file named at build time, where T marks an exported function.
TEST(FlyScan2DMessageBox, ProgramExportsTheBoxFunction)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral(VARNOK_PROGRAM_FILE)});
    ASSERT_TRUE(nm.waitForFinished(60000));
    EXPECT_TRUE(nm.readAllStandardOutput().contains(" T OrvFlyScan2DMessageBox\n"));
}
#endif

TEST_F(FlyScan2DManager, DestroyingDuringAFlightWaitsForTheWorker)
{
    // Counted before the worker starts, so that a return to this number shows the worker's thread
    // is gone.
    const int threads = threadCount();
    ASSERT_NO_FATAL_FAILURE(startSlowFlight());
    // At full scale the destructor has its whole deadline to stop a flight running in real time. A
    // shortened one could run out and leave the worker behind.
    KWait::setTimeScale(1.0);
    mgr.reset();
    // The flight was stopped and ended before the library's objects went.
    EXPECT_FALSE(sim->bufferOpen());
    EXPECT_FALSE(log.contains(QStringLiteral("二维飞行切割线程未结束")));
    EXPECT_TRUE(waitUntil([threads] { return threadCount() <= threads; }));
}

TEST_F(FlyScan2DManager, ABodyThatNeverReturnsIsLeftItsObjects)
{
    // Shared with the body for good: it may outlive the test.
    static std::atomic<bool> release{false};
    static std::atomic<bool> inside{false};
    // The hook captures nothing and uses only the static flags, because the body can go on after
    // this function's locals are gone.
    mgr->setFacadeHook([](int, CErrInfoStack &) {
        inside = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    });
    const int threads = threadCount();
    EXPECT_EQ(mgr->Start(1), 1);
    ASSERT_TRUE(waitUntil([] { return inside.load(); }));
    KWait::setTimeScale(0.001); // a 10 ms deadline
    mgr.reset();
    // When the deadline passes, the destructor returns, logs this once and leaves the objects the
    // body uses alive, since freeing them would pull them from under a running thread.
    EXPECT_EQ(log.count(QStringLiteral("二维飞行切割线程未结束")), 1);
    if (qEnvironmentVariableIsSet("VARNOK_FLY_EXIT_PROBE"))
        return; // the program ends with the body still blocked
    // Released, the body ends on the objects it was left.
    release = true;
    // The body must be able to finish on those objects after the manager is gone. The falling
    // thread count shows that it did.
    EXPECT_TRUE(waitUntil([threads] { return threadCount() <= threads; }));
}

TEST(FlyScan2DExit, ProgramWithABlockedBodyExitsCleanly)
{
    QProcess self;
    // The test program runs itself again with only the blocked-body test. The variable set below
    // makes that test return without releasing the body, so the process exit is tried with a
    // thread still inside it.
    QStringList args{QStringLiteral("--gtest_filter=FlyScan2DManager.ABodyThatNeverReturnsIsLeftItsObjects")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNOK_FLY_EXIT_PROBE"), QStringLiteral("1"));
    self.setProcessEnvironment(env);
    self.start(QCoreApplication::applicationFilePath(), args);
    ASSERT_TRUE(self.waitForFinished(120000));
    // A crash during exit would show as an abnormal end, and a failed check in the child as a code
    // other than 0. The child's output is attached to the message.
    EXPECT_EQ(self.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(self.exitCode(), 0) << self.readAllStandardOutput().constData() << self.readAllStandardError().constData();
}

TEST_F(FlyScan2DManager, AffinityPinsTheRunningWorker)
{
    std::atomic<bool> release{false};
    std::atomic<bool> inside{false};
    // The hook holds the worker in place while its affinity is read. It refers to local flags, so
    // the test has to wait for the worker's end before it returns.
    mgr->setFacadeHook([&](int, CErrInfoStack &) {
        inside = true;
        waitUntil([&] { return release.load(); });
        return 1;
    });
    mgr->SetAffinity(0); // no worker: nothing to pin
    EXPECT_EQ(mgr->Start(0), 1);
    ASSERT_TRUE(waitUntil([&] { return inside.load(); }));
    log.clear();
    mgr->SetAffinity(0);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // The mask is checked only up to 32 processors. On larger machines the test asks no more than
    // that the call returns and the worker still ends.
    if (online <= 32) {
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(pthread_getaffinity_np(pthread_t(mgr->worker.handle.load()), sizeof set, &set), 0);
        EXPECT_EQ(CPU_COUNT(&set), 1);
        EXPECT_TRUE(CPU_ISSET(0, &set));
        EXPECT_TRUE(log.contains(QStringLiteral("CPU count: %1").arg(online)));
    }
    release = true;
    ASSERT_TRUE(waitUntil([this] { return mgr->worker.state != 1; }));
}
