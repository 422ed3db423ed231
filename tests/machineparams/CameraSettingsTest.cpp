// The camera settings back-end: lights, focus positions, offsets, pixel
// scale and the test-figure pass, over recording stand-ins of the card, the
// scanner and the vision view.

#include "common/KWait.h"
#include "machineparams/CCameraParaManager.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraLink.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/MotionControlLink.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Checks CameraSettingParameter by replacing the motion-control and camera links with recorders
// and comparing what it sends as text, with coordinates written to three decimals. Rig holds both
// the answers the links give and the lists of calls they receive. A test sets properties and
// answers, triggers an action or starts a pass, waits with waitForPass if there is one, and then
// reads the lists. Passes run beside the test's thread, so the lists are locked, and the answers
// may change only between passes. Links, time scale and hardware configuration are process-wide
// and are reset by destructors.
QString num(double v) { return QString::number(v, 'f', 3); }

// Records what the back-end asks of the layers above it.
struct Rig
{
    // Mutable so that the const reader take can lock it. It guards the call lists and the pixel
    // queue; the plain fields below are unguarded, so tests set them only while no pass runs.
    mutable QMutex mutex;
    QStringList commands; // card command lines
    QStringList galvo;    // scanner calls
    QStringList moves;    // platform and axis moves
    double x = 0.0, y = 0.0;
    // Position by axis number; an axis with no entry reads as 0.0.
    QMap<int, double> axes;
    int cutHead = 1, plat = 1;
    bool bufferOpens = true;
    // Each successful query uses up one entry, and an empty list means the figure was not found.
    QList<QPointF> pixels; // resultPixel answers in order
    // Returned by the result query, which fills in dx and dy either way, so a false answer still
    // delivers numbers the caller has to ignore.
    bool recognised = false;
    double dx = 0.0, dy = 0.0;
    MotionControlLink::Functions oldMotion;
    CameraLink::Functions oldCamera;

    // Called from the pass as well as from the test's own thread, hence the lock around the
    // append.
    void add(QStringList &list, const QString &line)
    {
        QMutexLocker lock(&mutex);
        list << line;
    }
    // Returns a copy made under the lock and leaves the list as it is, despite the name. Tests
    // clear a list themselves before the step they want to observe.
    QStringList take(const QStringList &list) const
    {
        QMutexLocker lock(&mutex);
        return list;
    }

    // Both sets of functions capture this, so the rig must outlive whatever calls them. The tests
    // declare it before their CameraSettingParameter, which is therefore destroyed first.
    Rig()
    {
        MotionControlLink::Functions m;
        m.sendCommand = [this](const QString &line) { add(commands, line); return true; };
        // Reads the same map as axisPos below, so a test cannot tell which of the two was used for
        // reading. Moves can be told apart by their "free" or "axis" prefix.
        m.positionFree = [this](int axis, double *p) { *p = axes.value(axis); return true; };
        m.relZero = [](double &zx, double &zy) { zx = 100.0; zy = 50.0; };
        oldMotion = MotionControlLink::plug(m);
        CameraLink::Functions c;
        c.position = [this](double *px, double *py) { *px = x; *py = y; return true; };
        // Camera 1 and the other camera get different zeros, 100 and 200, so a computed offset
        // reveals which zero went into it.
        c.cardZero = [](int camera, double &zx, double &zy) { zx = camera == 1 ? 100.0 : 200.0; zy = 0.0; };
        c.moveTo = [this](double mx, double my) { add(moves, "moveTo " + num(mx) + "," + num(my)); };
        c.moveToFree = [this](int axis, double p) { add(moves, QString("free %1 ").arg(axis) + num(p)); };
        c.moveAxis = [this](int axis, double p) { add(moves, QString("axis %1 ").arg(axis) + num(p)); };
        c.axisPos = [this](int axis, double *p) { *p = axes.value(axis); return true; };
        c.cutHeadNo = [this] { return cutHead; };
        c.platNo = [this] { return plat; };
        c.result = [this](double *rx, double *ry) { *rx = dx; *ry = dy; return recognised; };
        c.resultPixel = [this](double *px, double *py) {
            QMutexLocker lock(&mutex);
            if (pixels.isEmpty())
                return false;
            // Removing the entry lets two measurements in one pass see two different positions.
            const QPointF p = pixels.takeFirst();
            *px = p.x();
            *py = p.y();
            return true;
        };
        c.galvoSoftLimits = [this](double h) { add(galvo, "limits " + num(h)); };
        // The reply is written on refusal alone; a test later expects exactly this text in a
        // dialog.
        c.beginBuffer = [this](QString *reply) {
            if (bufferOpens)
                return true;
            *reply = QStringLiteral("open gmbuf: refused");
            return false;
        };
        c.jumpTo = [this](double jx, double jy) { add(galvo, "jump " + num(jx) + "," + num(jy)); };
        c.markTo = [this](double mx, double my) { add(galvo, "mark " + num(mx) + "," + num(my)); };
        // Only the angle is recorded. The radius of a circle shows in the jump that precedes the
        // arc.
        c.arcToAngle = [this](double, double, double a) { add(galvo, "arc " + num(a)); };
        oldCamera = CameraLink::plug(c);
        KWait::setTimeScale(0.01);
    }
    // Puts back the earlier functions before the members they would reach through this are gone.
    // The time scale returns to 1.0, not to a remembered value.
    ~Rig()
    {
        MotionControlLink::plug(oldMotion);
        CameraLink::plug(oldCamera);
        KWait::setTimeScale(1.0);
    }
    // The figure's calls only: jumps, marks and arcs.
    QStringList figure() const
    {
        QStringList out;
        for (const QString &line : take(galvo))
            if (!line.startsWith("limits"))
                out << line;
        return out;
    }
};

// Runs the GUI thread's events until the pass has ended.
bool waitForPass(CameraSettingParameter &p)
{
    QElapsedTimer timer;
    timer.start();
    while (!p.isFinished() && !p.isRunning() && timer.elapsed() < 200)
        QCoreApplication::processEvents();
    while (p.isRunning() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // One more round delivers events the pass queued just before it ended, such as signals the
    // caller is about to check.
    QCoreApplication::processEvents();
    return !p.isRunning();
}

// The configuration is a singleton, so settings would carry over into later tests. Using a
// destructor covers an early return from a failed ASSERT too. It writes fixed values instead of
// restoring earlier ones.
struct HardwareReset
{
    ~HardwareReset()
    {
        CHardwareConfig *c = CHardwareConfig::instance();
        c->setAxisCtrlMode(0);
        c->setHaveAxisZ(false);
        c->setHaveAxisZ2(false);
        c->setHaveCCDAxis(false);
        c->setUseDoubleHeadCut(false);
    }
};

} // namespace

TEST(CameraSettings, LightLevelsAndSwitches)
{
    Rig rig;
    CameraSettingParameter p;
    // Levels from 0 to 255 become whole percentages, cut off and not rounded: 30 * 100 / 255 is
    // 11.76 and is sent as 11, 100 gives 39.2 and is sent as 39.
    const QList<QPair<int, QString>> table = {{30, "11"}, {100, "39"}, {255, "100"}, {0, "0"}};
    for (const auto &row : table) {
        p.setPowerLight(row.first);
        p.setPowerLight2(row.first);
        EXPECT_TRUE(rig.take(rig.commands).isEmpty()) << "the property setter only stores";
        // The overload without an argument is the one that sends the stored level.
        p.setPowerLight();
        p.setPowerLight2();
        EXPECT_EQ(rig.take(rig.commands), QStringList({"EPWM 50000," + row.second, "EPWM2 50000," + row.second}));
        rig.commands.clear();
    }
    p.setPowerLight(30);
    p.setPowerLight2(255);
    // Init opens both outputs before sending the stored levels 30 and 255; the expected list fixes
    // this order.
    p.powerLightInit();
    p.powerLightDeInit();
    EXPECT_EQ(rig.take(rig.commands), QStringList({"EPWM OPEN", "EPWM2 OPEN", "EPWM 50000,11", "EPWM2 50000,100",
                                                   "EPWM CLOSE", "EPWM2 CLOSE"}));
}

TEST(CameraSettings, FocusPositionsFollowModeHeadAndPlatform)
{
    HardwareReset reset;
    Rig rig;
    CHardwareConfig *config = CHardwareConfig::instance();
    config->setHaveAxisZ(true);
    // Three distinct values, so a height that was read identifies its axis: 1.25 is axis 3, 2.5
    // axis 4 and 3.75 axis 7.
    rig.axes = {{3, 1.25}, {4, 2.5}, {7, 3.75}};
    struct Row
    {
        int mode;
        int head;
        int plat;
        bool doubleHead;
        const char *headMove; // moveToHeadHeight
        // The height that is not read is expected to keep the 0.0 set just before reading.
        double readHead1, readHead2;
    };
    // In mode 2 the cutting head picks axis and height: head 2 drives axis 6 to 20 but reads axis
    // 4. In mode 0 the platform picks the height, and the axis is 3 unless a double-head machine
    // uses head 2, which drives axis 7. Reading in modes 0 and 1 takes axis 3 and stores it for
    // the current platform.
    const Row rows[] = {
        {2, 1, 1, false, "axis 5 10.000", 1.25, 0.0},
        {2, 2, 1, false, "axis 6 20.000", 0.0, 2.5},
        {0, 2, 1, false, "axis 3 10.000", 1.25, 0.0},
        {0, 1, 2, false, "axis 3 20.000", 0.0, 1.25},
        {0, 2, 2, true, "axis 7 20.000", 0.0, 1.25},
        {1, 1, 2, true, "axis 3 10.000", 0.0, 1.25},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " head " << row.head << " plat " << row.plat);
        CameraSettingParameter p;
        config->setAxisCtrlMode(row.mode);
        config->setUseDoubleHeadCut(row.doubleHead);
        // The head number is answered by the link, while the platform is a property of the object
        // itself.
        rig.cutHead = row.head;
        p.setCurPlatNo(row.plat);
        p.setHeadHeight(10.0);
        p.setHeadHeight2(20.0);
        rig.moves.clear();
        p.moveToHeadHeight();
        EXPECT_EQ(rig.take(rig.moves), QStringList({row.headMove}));
        // Clears the 10 and 20 used for the move, so that they cannot pass for values that were
        // read.
        p.setHeadHeight(0.0);
        p.setHeadHeight2(0.0);
        p.readHeadHeight();
        EXPECT_DOUBLE_EQ(p.headHeight(), row.readHead1);
        EXPECT_DOUBLE_EQ(p.headHeight2(), row.readHead2);
    }

    // The camera-axis machine reads and drives the camera focus on axis 7.
    CameraSettingParameter p;
    config->setAxisCtrlMode(1);
    config->setHaveCCDAxis(true);
    config->setHaveAxisZ2(true);
    p.setCurPlatNo(2);
    p.readZFCC();
    EXPECT_DOUBLE_EQ(p.ZFCC2(), 3.75);
    // Changes the value of the other platform. The move still goes to 3.750, which shows that
    // platform 2 uses ZFCC2.
    p.setZFCC(4.0);
    rig.moves.clear();
    p.moveToZFCC();
    EXPECT_EQ(rig.take(rig.moves), QStringList({"axis 7 3.750"}));

    // Without a Z axis nothing moves, outside the axis-7 case.
    config->setHaveAxisZ2(false);
    config->setHaveAxisZ(false);
    rig.moves.clear();
    p.moveToHeadHeight();
    p.moveToZFCC();
    EXPECT_TRUE(rig.take(rig.moves).isEmpty());
}

TEST(CameraSettings, PixelScaleFromPositionRefusesZero)
{
    Rig rig;
    CameraSettingParameter p;
    p.setImageWidth(1280);
    p.setImageHeight(960);
    // The scale is the full image size divided by the absolute position: 1280 / 6.4 and 960 / 4.8
    // both give 200. A negative coordinate must therefore still yield a positive scale.
    rig.x = -6.4;
    rig.y = 4.8;
    p.curPosX();
    EXPECT_DOUBLE_EQ(p.kcr(), 200.0);
    rig.x = -3.2;
    p.curPosX();
    EXPECT_DOUBLE_EQ(p.kcr(), 400.0);
    // Platform 2 stores its scale in kcr2 and leaves kcr alone.
    p.setCurPlatNo(2);
    p.curPosY();
    EXPECT_DOUBLE_EQ(p.kcr2(), 200.0);

    VarnokTest::MessageCapture log;
    rig.x = 0.0;
    // Not exactly zero, so the refusal has to cover tiny distances too. Dividing by 1e-9 would
    // give a finite but useless scale.
    rig.y = 1e-9;
    p.setCurPlatNo(1);
    p.curPosX();
    p.curPosY();
    EXPECT_DOUBLE_EQ(p.kcr(), 400.0);
    EXPECT_EQ(log.count(QStringLiteral("标定距离为0，无法计算")), 2);
}

TEST(CameraSettings, OffsetsFromPositionAndCameraMoves)
{
    HardwareReset reset;
    Rig rig;
    VarnokTest::ScriptedDialogs dialogs;
    CameraSettingParameter p;
    rig.x = 40.0;
    rig.y = 30.0;
    p.setRepeatCnt(1);
    p.setUseFill(false);
    p.startTest(); // the test position is taken at the start of the pass
    ASSERT_TRUE(waitForPass(p));
    rig.x = 27.5;
    rig.y = 33.25;
    // The offset is the test position minus the current one: 40 - 27.5 = 12.5 and 30 - 33.25 =
    // -3.25. moveToCCD subtracts it again and so returns to 27.5, 33.25.
    p.getObscXY();
    EXPECT_DOUBLE_EQ(p.OBSC_X(), 12.5);
    EXPECT_DOUBLE_EQ(p.OBSC_Y(), -3.25);
    rig.moves.clear();
    p.moveToCCD();
    EXPECT_EQ(rig.take(rig.moves), QStringList({"moveTo 27.500,33.250"}));

    // Recognised 0.5 mm right and 0.25 mm below the image centre.
    rig.recognised = true;
    rig.dx = 0.5;
    rig.dy = -0.25;
    // The recognised deviation is added to the position first: 40 - (27.5 + 0.5) = 12 and 30 -
    // (33.25 - 0.25) = -3.
    p.readIR2();
    EXPECT_DOUBLE_EQ(p.OBSC_X2(), 12.0);
    EXPECT_DOUBLE_EQ(p.OBSC_Y2(), -3.0);

    // With the camera axis, X comes from the camera axis and the card's zero.
    CHardwareConfig::instance()->setHaveCCDAxis(true);
    // Axis 8 carries the camera here. The second camera's offset becomes 200 + 40 - 130 = 110; the
    // first one's, with the deviation of 0.5, 100 + 40 - 130.5 = 9.5.
    rig.axes = {{8, 130.0}};
    p.getObscXY2();
    EXPECT_DOUBLE_EQ(p.OBSC_X2(), 200.0 + 40.0 - 130.0);
    p.readIR();
    EXPECT_DOUBLE_EQ(p.OBSC_X(), 100.0 + 40.0 - (0.5 + 130.0));
    rig.moves.clear();
    p.setOBSC_X2(10.0);
    p.setOBSC_Y2(5.0);
    // Solves the same relation for the axes: axis 8 goes to 200 + 40 - 10 = 230 and axis 6 to 30 -
    // 5 = 25, Y before X.
    p.moveToCCD2();
    EXPECT_EQ(rig.take(rig.moves), QStringList({"free 6 25.000", "free 8 230.000"}));

    // Not recognised: logged, shown, nothing changes.
    VarnokTest::MessageCapture log;
    // The deviation still holds 0.5 and -0.25, so an unchanged offset shows that the numbers of a
    // failed recognition are dropped.
    rig.recognised = false;
    p.setMaxRecognizeDelay(100);
    p.readIR();
    EXPECT_DOUBLE_EQ(p.OBSC_X(), 100.0 + 40.0 - (0.5 + 130.0));
    EXPECT_TRUE(log.contains(QStringLiteral("识别失败！")));
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("识别失败！"));
}

TEST(CameraSettings, TestFigures)
{
    Rig rig;
    VarnokTest::ScriptedDialogs dialogs;
    struct Row
    {
        const char *name;
        int shape;
        double size, distance;
        bool fill;
        QStringList figure;
    };
    // Size 10 gives corners at plus and minus 5. The outline is one jump to the upper left corner
    // and four marks, ending where it began.
    QStringList square = {"jump -5.000,5.000", "mark 5.000,5.000", "mark 5.000,-5.000", "mark -5.000,-5.000",
                          "mark -5.000,5.000"};
    QStringList filled = square;
    for (int i = 0; i < 9; ++i) {
        const double yy = 4.0 - i;
        const bool right = i % 2 == 0;
        filled << "jump " + num(right ? -5 : 5) + "," + num(yy) << "mark " + num(right ? 5 : -5) + "," + num(yy);
    }
    QStringList rings;
    // Size 1 means an outer radius of 0.5, reached in five steps of 0.1. The last ring is the
    // outline, so a filled circle has no separate one.
    for (const char *r : {"-0.100", "-0.200", "-0.300", "-0.400", "-0.500"})
        rings << QString("jump %1,0.000").arg(r) << "arc 360.000";
    const Row rows[] = {
        {"square filled", 0, 10, 1, true, filled},
        {"square outline", 0, 10, 1, false, square},
        {"circle filled", 1, 1, 0.1, true, rings},
        {"cross", 2, 10, 1, true, {"jump -5.000,0.000", "mark 5.000,0.000", "jump 0.000,5.000", "mark 0.000,-5.000"}},
        // A spacing that never advances marks the outline only.
        {"square zero spacing", 0, 10, 0, true, square},
        {"square negative spacing", 0, 10, -1, true, square},
        {"circle zero spacing", 1, 1, 0, true, {"jump -0.500,0.000", "arc 360.000"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CameraSettingParameter p;
        p.setTestShape(row.shape);
        p.setDepictSize(row.size);
        p.setDistance(row.distance);
        p.setUseFill(row.fill);
        p.setRepeatCnt(1);
        rig.galvo.clear();
        VarnokTest::MessageCapture log;
        p.startTest();
        ASSERT_TRUE(waitForPass(p));
        EXPECT_EQ(rig.figure(), row.figure);
        // The warning is tied to a requested fill, so an outline-only figure must not log it. The
        // cross is run with fill on and still expects just its four calls.
        EXPECT_EQ(log.contains(QStringLiteral("填充间距无效，跳过填充")), row.fill && row.distance <= 0);
    }
}

TEST(CameraSettings, RepetitionsStartsAndShapesOfPassKinds)
{
    Rig rig;
    VarnokTest::ScriptedDialogs dialogs;
    CameraSettingParameter p;
    p.setTestShape(2);
    p.setDepictSize(2);
    // A count below 1 starts no pass at all, which is why this is checked without waiting.
    p.setRepeatCnt(0.5);
    p.startTest();
    EXPECT_FALSE(p.isRunning());
    EXPECT_TRUE(rig.figure().isEmpty());

    p.setRepeatCnt(1.5);
    p.startTest();
    ASSERT_TRUE(waitForPass(p));
    // A cross takes four calls, so eight mean that a count of 1.5 draws it twice.
    EXPECT_EQ(rig.figure().size(), 8);

    // oneKeyCali always marks a cross; autoGetObsc turns a square into a circle.
    rig.galvo.clear();
    p.setRepeatCnt(1);
    p.setTestShape(0);
    p.oneKeyCali();
    ASSERT_TRUE(waitForPass(p));
    // The shape is changed in the property itself and stays changed after the pass, so the test
    // sets it again before the next start.
    EXPECT_EQ(p.testShape(), 2);
    EXPECT_EQ(rig.figure().size(), 4);
    rig.galvo.clear();
    p.setTestShape(0);
    p.setUseFill(false);
    p.setRecognizeDelay(0);
    p.setMaxRecognizeDelay(0);
    p.autoGetObsc();
    ASSERT_TRUE(waitForPass(p));
    EXPECT_EQ(p.testShape(), 1);
    EXPECT_EQ(rig.figure(), QStringList({"jump -1.000,0.000", "arc 360.000"}));

    // A stop request does not outlive the next start.
    rig.galvo.clear();
    // Requested while nothing runs. If the request were kept, the following pass would draw fewer
    // than the four calls of a full cross.
    p.stopTest();
    p.oneKeyCali();
    ASSERT_TRUE(waitForPass(p));
    EXPECT_EQ(rig.figure().size(), 4);
}

TEST(CameraSettings, PassFrameAndRefusedBuffer)
{
    Rig rig;
    VarnokTest::ScriptedDialogs dialogs;
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    // The galvo settings are a singleton, so the file name is kept here and written back at the
    // end.
    const QString oldOwn = galvo->ownFile();
    galvo->setMaxBlockWidth(60);
    galvo->setMaxBlockHeight(40);
    CameraSettingParameter p;
    p.connectCameraTestSignals();
    p.setTestShape(2);
    p.setRepeatCnt(1);
    Qt::HANDLE finishedOn = nullptr;
    // Naming p as the context object makes the handler run in the thread p belongs to, even when
    // the signal comes from the pass.
    QObject::connect(&p, &CameraSettingParameter::finishTest, &p,
                     [&finishedOn] { finishedOn = QThread::currentThreadId(); });
    for (const QString &own : {QStringLiteral("/dev/StdCor.txt"), QStringLiteral("own.txt")}) {
        galvo->setOwnFile(own);
        rig.commands.clear();
        rig.galvo.clear();
        p.startTest();
        EXPECT_FALSE(p.startEnable());
        ASSERT_TRUE(waitForPass(p));
        const QString v = own.contains("StdCor") ? "-1" : "0";
        // The first two commands precede the figure and depend on the file name, -1 for a name
        // containing "StdCor" and 0 otherwise. The last two set both variables to 0 in either
        // case.
        EXPECT_EQ(rig.take(rig.commands), QStringList({"I905=" + v, "I1005=" + v, "I905=0", "I1005=0"}));
        const QStringList g = rig.take(rig.galvo);
        EXPECT_EQ(g.first(), "limits 0.000");
        // The limits are set to 0 for the pass and come back as 30, half of the block width of 60.
        EXPECT_EQ(g.last(), "limits 30.000");
        EXPECT_TRUE(p.startEnable());
    }
    // currentThreadId is static, so this expression yields the id of the thread running the test,
    // whatever object it is called on.
    EXPECT_EQ(finishedOn, QCoreApplication::instance()->thread()->currentThreadId());
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("Mark Finish"));

    // A refused buffer: the reply is shown, the limits restored, no finish.
    QSignalSpy finished(&p, &CameraSettingParameter::finishTest);
    rig.bufferOpens = false;
    rig.galvo.clear();
    p.startTest();
    ASSERT_TRUE(waitForPass(p));
    EXPECT_TRUE(rig.figure().isEmpty());
    EXPECT_EQ(rig.take(rig.galvo).last(), "limits 30.000");
    EXPECT_TRUE(p.startEnable());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("open gmbuf: refused"));
    galvo->setOwnFile(oldOwn);
}

TEST(CameraSettings, PixelScaleCalibration)
{
    Rig rig;
    VarnokTest::ScriptedDialogs dialogs;
    CameraSettingParameter p;
    p.setImageWidth(1280);
    p.setTestLeng(2);
    p.setTestShape(2);
    p.setRepeatCnt(1);
    rig.x = 10.0;
    rig.y = 20.0;
    p.setOBSC_X(1.0);
    p.setOBSC_Y(2.0);
    for (int plat : {1, 2}) {
        p.setCurPlatNo(plat);
        // One image position for each of the two moves. They lie 120 pixels apart, and the
        // platform has travelled 4, twice the test length, so the scale is 120 / 4 = 30.
        rig.pixels = {QPointF(700, 480), QPointF(580, 480)};
        rig.moves.clear();
        p.kcrCali();
        ASSERT_TRUE(waitForPass(p));
        // The stops are 2 to either side of the test position, less the camera offset: 10 + 2 - 1
        // = 11 and 10 - 2 - 1 = 7, with Y at 20 - 2 = 18.
        EXPECT_EQ(rig.take(rig.moves), QStringList({"moveTo 11.000,18.000", "moveTo 7.000,18.000"}));
    }
    EXPECT_DOUBLE_EQ(p.kcr(), 30.0);
    EXPECT_DOUBLE_EQ(p.kcr2(), 30.0);

    // Nothing marked: the figure under the camera at the test position.
    p.setNoCharacterCorrect(true);
    p.setCurPlatNo(1);
    rig.galvo.clear();
    rig.moves.clear();
    // 200 pixels over the same travel of 4 give 50. No camera offset is subtracted here, so the
    // stops are 12 and 8.
    rig.pixels = {QPointF(740, 0), QPointF(540, 0)};
    p.kcrCali();
    ASSERT_TRUE(waitForPass(p));
    EXPECT_TRUE(rig.figure().isEmpty());
    EXPECT_EQ(rig.take(rig.moves), QStringList({"moveTo 12.000,20.000", "moveTo 8.000,20.000"}));
    EXPECT_DOUBLE_EQ(p.kcr(), 50.0);

    // Not found: "Failed！" and the scale stays.
    rig.pixels.clear();
    p.kcrCali();
    ASSERT_TRUE(waitForPass(p));
    EXPECT_DOUBLE_EQ(p.kcr(), 50.0);
    bool failed = false;
    for (const auto &m : dialogs.messages())
        failed = failed || m.text == QStringLiteral("Failed！");
    EXPECT_TRUE(failed);

    // A length of 0 would store an infinite scale.
    VarnokTest::MessageCapture log;
    p.setTestLeng(0);
    // The pixels still differ by 120, so only the travel of 0 can stop the scale from being
    // replaced.
    rig.pixels = {QPointF(700, 0), QPointF(580, 0)};
    p.kcrCali();
    ASSERT_TRUE(waitForPass(p));
    EXPECT_DOUBLE_EQ(p.kcr(), 50.0);
    EXPECT_TRUE(log.contains(QStringLiteral("标定距离为0，无法计算")));
}

TEST(CameraSettings, StopAndJoinEndsARunningPass)
{
    Rig rig;
    VarnokTest::ScriptedDialogs dialogs;
    CameraSettingParameter p;
    p.setTestShape(1);
    p.setUseFill(true);
    // A radius of 500000 at a spacing of 0.001 means 500 million rings, repeated a billion times,
    // so the pass cannot end by itself within the test.
    p.setDepictSize(1e6);
    p.setDistance(0.001);
    p.setRepeatCnt(1e9);
    p.startTest();
    QElapsedTimer timer;
    timer.start();
    // Makes sure the stop meets a pass that is already drawing. Sleeping without handling events
    // is enough, since the pass records its calls from its own thread; the time limit prevents a
    // hang if it never draws.
    while (rig.figure().size() < 10 && timer.elapsed() < 10000)
        QThread::msleep(5);
    p.startTest(); // a start during the pass changes nothing
    p.stopAndJoin();
    EXPECT_FALSE(p.isRunning());
    // Delivers what the stopped pass left queued while the object and the rig still exist.
    QCoreApplication::processEvents();
}

TEST(CameraSettings, SaveSetupCopiesFromTheManagerAndStores)
{
    ParamTest::createStore();
    VarnokTest::ScriptedDialogs dialogs;
    CCameraParaManager *manager = CCameraParaManager::instance();
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    const double oldKcr = manager->kcr();
    // More than three decimals on purpose: the value reaches both the camera settings and the
    // store rounded to 123.457.
    manager->setKcr(123.4567);
    camera->saveSetup();
    EXPECT_DOUBLE_EQ(camera->kcr(), 123.457);
    EXPECT_EQ(ParamTest::storedTable("VarnokDeviceParaData").value("cameraParameter").toObject().value("kcr").toDouble(),
              123.457);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    EXPECT_EQ(dialogs.messages().at(0).timeoutMs, 1200);

    // The table dropped from outside: the lost save is reported.
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table VarnokDeviceParaData')\n"
                                     "c.commit()\n"));
    // The save now fails because its table is gone, and the user must see the failure message
    // instead of a second success.
    camera->saveSetup();
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(1).text, QStringLiteral("参数保存失败！"));
    // Both objects are singletons. The manager has to be restored first, because the camera
    // settings then copy their values from it.
    manager->setKcr(oldKcr);
    camera->syncFromParaManager();
}
