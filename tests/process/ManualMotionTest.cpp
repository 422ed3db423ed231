// The manual motion slots of process control against the card simulator:
// step jogs, limit runs, stop and abort, the relative zero, the camera and
// head moves, and the focus offset from the material thickness.

#include "CutterFixture.h"
#include "ProcessTestSupport.h"
#include "VarnokTest.h"

#include "editor/KDrawingView.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "process/CProcessAction.h"
#include "settings/KDeviceConfig.h"

#include <QSignalSpy>
#include <functional>

namespace {

// Calls the manual motion slots of CProcessAction and judges them by where the simulated motors
// end up or by the requests the card received. A test first picks the machine through openCard and
// the hardware flags, then the platform and cut head, places the motors and clears the log, so
// that only the slot's own requests are compared. Settings live in singletons shared by all the
// tests, which is why SetUp fixes a common start and TearDown puts values back. Positions pass
// between mm and motor counts at this scale.
constexpr double countsPerMm = 1000.0;

class ManualMotion : public CutterFixture
{
protected:
    void SetUp() override
    {
        // Runs first, so that the machine set below wins over whatever the base fixture
        // configured.
        CutterFixture::SetUp();
        fastMotors();
        hw->setHaveCCDAxis(false);
        hw->setHaveAxisZ(true);
        hw->setHaveAxisZ2(false);
        hw->setUseDoubleHeadCut(false);
        hw->setHighAndLowPowerMirror(false);
        KCutter::instance()->switchPlatform(1);
        KCutter::instance()->switchCutHead(1);
    }
    void TearDown() override
    {
        // The parameters belong to singletons that outlive the test. A negative scale or a
        // reversal left behind would turn the directions of the next one.
        for (int s = 0; s < 8; ++s) {
            setPrecision(s, 1000.0);
            setReverse(s, false);
        }
        action->setUseCcdZero(false);
        CameraSettingParameter *camera = CameraSettingParameter::instance();
        camera->setMultiCCDLocation(false);
        camera->setOBSC_X(0);
        camera->setOBSC_Y(0);
        camera->setOBSC_X2(0);
        camera->setOBSC_Y2(0);
        CGlobalParameter::instance()->setNoUseAxisZ(false);
        CUserParaConfig::instance()->setFocusOffset(0);
        KCutter::instance()->switchPlatform(1);
        KCutter::instance()->switchCutHead(1);
        // Comes last, so that the platform and head are switched back before the base fixture
        // takes its own set-up down.
        CutterFixture::TearDown();
    }

    // The suffix counts X, Y, Z, W, X2, Y2, Z2, W2 from 0, so it is the motor number less one: 7
    // is W2, motor 8. It indexes the table unchecked and must stay within 0 to 7.
    static void setPrecision(int suffix, double value)
    {
        MotorSettingParameter *m = MotorSettingParameter::instance();
        const std::function<void(double)> setters[8] = {
            [m](double v) { m->setMeasurePrecisionX(v); },  [m](double v) { m->setMeasurePrecisionY(v); },
            [m](double v) { m->setMeasurePrecisionZ(v); },  [m](double v) { m->setMeasurePrecisionW(v); },
            [m](double v) { m->setMeasurePrecisionX2(v); }, [m](double v) { m->setMeasurePrecisionY2(v); },
            [m](double v) { m->setMeasurePrecisionZ2(v); }, [m](double v) { m->setMeasurePrecisionW2(v); },
        };
        setters[suffix](value);
    }
    // Keeps the same order as setPrecision, so one suffix reaches both settings of an axis.
    static void setReverse(int suffix, bool value)
    {
        MotorSettingParameter *m = MotorSettingParameter::instance();
        const std::function<void(bool)> setters[8] = {
            [m](bool v) { m->setJogDirectReverseX(v); },  [m](bool v) { m->setJogDirectReverseY(v); },
            [m](bool v) { m->setJogDirectReverseZ(v); },  [m](bool v) { m->setJogDirectReverseW(v); },
            [m](bool v) { m->setJogDirectReverseX2(v); }, [m](bool v) { m->setJogDirectReverseY2(v); },
            [m](bool v) { m->setJogDirectReverseZ2(v); }, [m](bool v) { m->setJogDirectReverseW2(v); },
        };
        setters[suffix](value);
    }

    // The motor's position in mm once it stands.
    double mm(int motor)
    {
        // A motor that never stands fails the test here, but the position is still returned and
        // the caller's comparison goes on.
        EXPECT_TRUE(waitStill(motor));
        return sim->motorPosition(motor) / countsPerMm;
    }
    // The motor moves of the log: "#<n>j..." requests, stops excluded.
    QList<QByteArray> moves() const
    {
        QList<QByteArray> out;
        // A limit run such as "#1j-" and a jog such as "#2j:3000.0000" both pass; the stop "#3j/"
        // is dropped by its ending and a position query such as "#3P" for want of a "j".
        for (const QByteArray &r : requests())
            if (r.startsWith('#') && r.contains('j') && !r.endsWith("j/"))
                out << r;
        return out;
    }
    // Defines the camera axis (motor 8), which the card leaves undefined
    // outside the two-platform set-up, and stands it at mm.
    void cameraAxisAt(double mm)
    {
        reply(QStringLiteral("#8->1000W2"));
        // The parameter hides the method mm here. 120 mm is set as 120000 counts.
        sim->setMotorPosition(8, mm * countsPerMm);
        hw->setHaveCCDAxis(true);
    }

    // The card's link drops at the next request starting with prefix.
    void dropReply(const QByteArray &prefix)
    {
        CardSimFault drop;
        drop.kind = CardSimFault::Drop;
        drop.match = prefix;
        sim->addFault(drop);
    }

    CProcessAction *action = CProcessAction::instance();
};

TEST_F(ManualMotion, StepJogsMoveTheirAxisByTheStepReversedWhereAsked)
{
    action->moveToStepX(2);
    EXPECT_DOUBLE_EQ(mm(1), 2.0);

    // With suffix 7 reversed, a step of +1 mm takes motor 8 from 5000 counts, 5 mm, down to 4 mm.
    setReverse(7, true);
    reply(QStringLiteral("#8->1000W2"));
    sim->setMotorPosition(8, 5000);
    action->moveToStepW2(1.0);
    EXPECT_DOUBLE_EQ(mm(8), 4.0);

    // Z2 is not reversed, so the sign of the step is kept.
    action->moveToStepZ2(-0.5);
    EXPECT_DOUBLE_EQ(mm(7), -0.5);

    // Y drives axis 2, or axis 4 on platform 2 of a two-platform machine
    // without a camera axis.
    struct Case
    {
        int mode;
        bool ccdAxis;
        int platform;
        int motor;
    };
    // The last two rows each change one condition of the first, the camera axis or the mode, and
    // either is enough to bring Y back to axis 2.
    const Case cases[] = {
        {1, false, 2, 4},
        {1, false, 1, 2},
        {1, true, 2, 2},
        {0, false, 2, 2},
    };
    for (const Case &c : cases) {
        // The log is not cleared in this loop, so the single expected jog relies on openCard
        // leaving none of the previous case's requests behind.
        openCard(c.mode);
        hw->setHaveCCDAxis(c.ccdAxis);
        KCutter::instance()->switchPlatform(c.platform);
        sim->setMotorPosition(2, 0);
        sim->setMotorPosition(4, 0);
        action->moveToStepY(3);
        // The "j:" request carries the distance and not a target: 3 mm times 1000 counts is 3000.
        EXPECT_EQ(moves(), (QList<QByteArray>{QByteArray("#") + QByteArray::number(c.motor) + "j:3000.0000"}))
            << "mode " << c.mode << " ccd " << c.ccdAxis << " platform " << c.platform;
    }
}

TEST_F(ManualMotion, LimitRunsTakeTheirDirectionFromScaleAndReversalAndLogIt)
{
    struct Case
    {
        std::function<void()> run;
        int suffix;
        double precision;
        bool reverse;
        bool ccdAxis;
        QByteArray request;
        QString log;
    };
    // A lambda cannot capture a member by name, so the pointer is copied into a local that each
    // case keeps by value.
    CProcessAction *a = action;
    // The direction asked for flips once for a negative scale and once for a reversal. Towards the
    // positive limit, -1000 alone gives "-"; towards the negative limit, -1000 with reversal flips
    // twice and gives "-" again. The camera axis changes only the name in the log: motor 4 is then
    // Y2 instead of W, and motor 8 is X2 instead of W2.
    const Case cases[] = {
        {[a] { a->moveToPosLimitX(); }, 0, -1000, false, false, "#1j-", "X轴往负方向移动"},
        {[a] { a->moveToPosLimitX(); }, 0, 1000, false, false, "#1j+", "X轴往正方向移动"},
        {[a] { a->moveToPosLimitX(); }, 0, 1000, true, false, "#1j-", "X轴往负方向移动"},
        {[a] { a->moveToNegLimitX(); }, 0, 1000, false, false, "#1j-", "X轴往负方向移动"},
        {[a] { a->moveToNegLimitX(); }, 0, -1000, true, false, "#1j-", "X轴往负方向移动"},
        {[a] { a->moveToNegLimitZ(); }, 2, -1000, false, false, "#3j+", "Z轴往正方向移动"},
        {[a] { a->moveToNegLimitW(); }, 3, 1000, false, true, "#4j-", "Y2轴往负方向移动"},
        {[a] { a->moveToNegLimitW(); }, 3, 1000, false, false, "#4j-", "W轴往负方向移动"},
        {[a] { a->moveToPosLimitW2(); }, 7, 1000, false, true, "#8j+", "X2轴往正方向移动"},
        {[a] { a->moveToPosLimitW2(); }, 7, 1000, false, false, "#8j+", "W2轴往正方向移动"},
        {[a] { a->moveToPosLimitY2(); }, 5, 1000, false, false, "#6j+", "Y2轴往正方向移动"},
        {[a] { a->moveToNegLimitZ2(); }, 6, 1000, false, false, "#7j-", "Z2轴往负方向移动"},
        {[a] { a->moveToPosLimitX2(); }, 4, 1000, false, false, "#5j+", "X2轴往正方向移动"},
    };
    for (const Case &c : cases) {
        setPrecision(c.suffix, c.precision);
        setReverse(c.suffix, c.reverse);
        hw->setHaveCCDAxis(c.ccdAxis);
        sim->clearLog();
        // A fresh capture for each case, so that exactly one message is expected below.
        VarnokTest::MessageCapture log;
        c.run();
        EXPECT_EQ(moves(), QList<QByteArray>{c.request}) << c.log.toStdString();
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_EQ(log.messages()[0].type, QtInfoMsg);
        EXPECT_EQ(log.messages()[0].text, c.log);
        setPrecision(c.suffix, 1000);
        setReverse(c.suffix, false);
        // A limit run goes on until it is stopped, so the axis is halted before the next case:
        // "#1j-" loses its last character and becomes "#1j/".
        reply(QString::fromLatin1(c.request.left(c.request.size() - 1) + "/"));
    }

    // Platform 2's Y of a two-platform machine without a camera axis runs on axis 4.
    openCard(1);
    KCutter::instance()->switchPlatform(2);
    VarnokTest::MessageCapture log;
    action->moveToNegLimitY();
    // The motor and the logged name change together: Y on platform 2 is motor 4 and is announced
    // as Y2.
    EXPECT_EQ(moves(), QList<QByteArray>{"#4j-"});
    EXPECT_TRUE(log.contains(QStringLiteral("Y2轴往负方向移动")));
}

TEST_F(ManualMotion, StopMoveStopsTheAxisAndAbortStopsEverything)
{
    // Two axes are set running so that stopMove can be seen to halt motor 3 and leave motor 1
    // moving. That one is then still there for abort to stop.
    action->moveToPosLimitZ();
    action->moveToPosLimitX();
    ASSERT_TRUE(sim->isMotorMoving(3));
    action->stopMove(3);
    EXPECT_EQ(count("#3j/"), 1);
    EXPECT_FALSE(sim->isMotorMoving(3));
    EXPECT_TRUE(sim->isMotorMoving(1));

    action->abort();
    EXPECT_EQ(count("a"), 1);
    EXPECT_FALSE(sim->isMotorMoving(1));
}

TEST_F(ManualMotion, SetZeroMakesTheCurrentPositionTheZeroAndMovesTheShownRange)
{
    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    // The platform range is counted from the machine's origin, and the device's shown range from
    // the relative zero. With the zero at (100, 50), left and right become 0 - 100 = -100 and 600
    // - 100 = 500, bottom and top 0 - 50 = -50 and 400 - 50 = 350.
    platform->setCutRangeLeft(0);
    platform->setCutRangeRight(600);
    platform->setCutRangeBottom(0);
    platform->setCutRangeTop(400);
    KDeviceConfig *device = KDeviceConfig::instance();
    device->setCutRangeLeft(0);
    device->setCutRangeRight(600);
    device->setCutRangeBottom(-50);
    device->setCutRangeTop(350);
    sim->setMotorPosition(1, 100000);
    sim->setMotorPosition(2, 50000);

    QSignalSpy left(device, &KDeviceConfig::cutRangeLeftChanged);
    QSignalSpy right(device, &KDeviceConfig::cutRangeRightChanged);
    QSignalSpy bottom(device, &KDeviceConfig::cutRangeBottomChanged);
    QSignalSpy top(device, &KDeviceConfig::cutRangeTopChanged);
    QList<double> rangeAtRepaint;
    QObject scope; // ends the connection before the list it writes
    // The range is read inside the slot because the view must find the new values when it is told
    // to repaint. Updating the range after the notification would leave the old numbers in this
    // list.
    QObject::connect(KDrawingView::instance(), &KDrawingView::notifyUpdate, &scope, [&] {
        rangeAtRepaint = {device->cutRangeLeft(), device->cutRangeRight(), device->cutRangeBottom(),
                          device->cutRangeTop()};
    });
    VarnokTest::MessageCapture log;
    action->setZero();

    EXPECT_TRUE(log.contains(QStringLiteral("设置平台的相对零点")));
    EXPECT_EQ(count("P110=100.0000"), 1);
    EXPECT_EQ(count("P210=50.0000"), 1);
    // The zero has to change in the program as well as on the card, so both are compared.
    EXPECT_EQ(manager->getRelZero(), QPointF(100, 50));
    EXPECT_EQ(rangeAtRepaint, (QList<double>{-100, 500, -50, 350}));
    // Bottom and top were already where the zero puts them: no signal.
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(right.count(), 1);
    EXPECT_EQ(bottom.count(), 0);
    EXPECT_EQ(top.count(), 0);
}

TEST_F(ManualMotion, SetZeroUnderTheCameraCentreTakesTheOffsetsOfThePlatform)
{
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    // The two cameras get offsets ten times apart, so the result shows which one was used.
    camera->setOBSC_X(2);
    camera->setOBSC_Y(3);
    camera->setOBSC_X2(20);
    camera->setOBSC_Y2(30);
    action->setUseCcdZero(true);

    // Platform 1 with a camera axis at 120, y 30 from the zero (10, 5).
    manager->setRelZeroByCoord(10, 5);
    sim->setMotorPosition(2, 35000);
    cameraAxisAt(120);
    VarnokTest::MessageCapture log;
    sim->clearLog();
    action->setZero();
    // X is taken from the camera axis and not from motor 1: 120 + 2 = 122. Y comes from motor 2:
    // 35 + 3 = 38.
    EXPECT_EQ(count("P110=122.0000"), 1);
    EXPECT_EQ(count("P210=38.0000"), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("以相机中心设置平台零点")));
    EXPECT_FALSE(log.contains(QStringLiteral("设置平台的相对零点")));

    // Platform 2 without a camera axis (x 40, y 30 from the zero (10, 5)):
    // the second camera's offsets, or the first camera's on a two-platform
    // machine that locates with one camera.
    struct Case
    {
        int mode;
        bool multiCCD;
        QByteArray zeroX, zeroY;
    };
    // The motors stand at 50 and 35 mm. The second camera's offsets give 50 + 20 = 70 and 35 + 30
    // = 65, the first camera's 50 + 2 = 52 and 35 + 3 = 38. Platform 2's zero is written to P120
    // and P220 instead of P110 and P210.
    const Case cases[] = {
        {0, false, "P120=70.0000", "P220=65.0000"},
        {1, true, "P120=70.0000", "P220=65.0000"},
        {1, false, "P120=52.0000", "P220=38.0000"},
    };
    for (const Case &c : cases) {
        openCard(c.mode);
        hw->setHaveCCDAxis(false);
        camera->setMultiCCDLocation(c.multiCCD);
        KCutter::instance()->switchPlatform(2);
        // Set after the platform switch, and again in each case, because the setZero of the case
        // before has moved the zero.
        manager->setRelZeroByCoord(10, 5);
        // Platform 2 stands on motors 5 and 6 in mode 0, but in mode 1 it shares motor 1 for X and
        // has only its Y apart, on motor 4.
        const int motorX = c.mode == 0 ? 5 : 1;
        const int motorY = c.mode == 0 ? 6 : 4;
        sim->setMotorPosition(motorX, 50000);
        sim->setMotorPosition(motorY, 35000);
        sim->clearLog();
        action->setZero();
        EXPECT_EQ(count(c.zeroX), 1) << "mode " << c.mode << " multi " << c.multiCCD;
        EXPECT_EQ(count(c.zeroY), 1) << "mode " << c.mode << " multi " << c.multiCCD;
    }
}

TEST_F(ManualMotion, SetZeroWithAnUnreadablePositionMovesNoZero)
{
    action->setUseCcdZero(true);
    manager->setRelZeroByCoord(10, 5);
    // The link fails when the position of motor 1 is asked for, so setZero has no X to work from.
    dropReply("#1P");
    sim->clearLog();
    action->setZero();
    EXPECT_EQ(countPrefix("P110="), 0);
    // The zero kept by the program must stay as it was too, otherwise it would no longer agree
    // with the card.
    EXPECT_EQ(manager->getRelZero(), QPointF(10, 5));
}

TEST_F(ManualMotion, CameraAndScannerMovesUseTheCameraInUse)
{
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    camera->setOBSC_X(2);
    camera->setOBSC_Y(3);
    camera->setOBSC_X2(20);
    camera->setOBSC_Y2(30);
    // The right camera is already marked as the one in use, yet that has no effect until the two
    // magnifications are switched on further down.
    camera->setRightCCDID(1);
    camera->setUsingCCDID(1);
    manager->setRelZeroByCoord(10, 5);
    sim->setMotorPosition(1, 50000); // x 40
    sim->setMotorPosition(2, 35000); // y 30

    // Without a camera axis the platform carries the camera.
    action->scannerMoveToCamera();
    // Going out adds the first camera's offsets: 40 + 2 = 42 and 30 + 3 = 33 from the zero. Coming
    // back subtracts them again.
    EXPECT_DOUBLE_EQ(mm(1), 10 + 42.0);
    EXPECT_DOUBLE_EQ(mm(2), 5 + 33.0);
    action->cameraMoveToScanner();
    EXPECT_DOUBLE_EQ(mm(1), 10 + 40.0);
    EXPECT_DOUBLE_EQ(mm(2), 5 + 30.0);

    // The second camera: high and low magnification with the right camera in
    // use, or several cameras locating on cut head 2.
    hw->setHighAndLowPowerMirror(true);
    action->scannerMoveToCamera();
    // Now 40 + 20 = 60 and 30 + 30 = 60. The moves of this part build on each other, so each
    // expected value starts from where the last move ended.
    EXPECT_DOUBLE_EQ(mm(1), 10 + 60.0);
    EXPECT_DOUBLE_EQ(mm(2), 5 + 60.0);
    hw->setHighAndLowPowerMirror(false);
    action->cameraMoveToScanner();
    // Back to the first camera, whose offsets come off the 60 reached before: 58 and 57.
    EXPECT_DOUBLE_EQ(mm(1), 10 + 58.0);
    EXPECT_DOUBLE_EQ(mm(2), 5 + 57.0);
    KCutter::instance()->switchCutHead(2);
    action->scannerMoveToCamera();
    EXPECT_DOUBLE_EQ(mm(1), 10 + 60.0); // multiCCDLocation off: the first camera
    camera->setMultiCCDLocation(true);
    action->scannerMoveToCamera();
    // The second camera's 20 is added to the 60 of the move before.
    EXPECT_DOUBLE_EQ(mm(1), 10 + 80.0);
    KCutter::instance()->switchCutHead(1);
    camera->setMultiCCDLocation(false);

    // With a camera axis (at 120): the camera axis gives x going out; coming
    // back Y goes to y minus the offset and the camera axis to zx + x minus it.
    cameraAxisAt(120);
    sim->setMotorPosition(1, 50000);
    sim->setMotorPosition(2, 35000);
    action->scannerMoveToCamera();
    // The camera axis stands at 120, which is 110 from the zero. With the offset that makes 112,
    // or 122 on the motor, wherever X stood before.
    EXPECT_DOUBLE_EQ(mm(1), 10 + 2 + 120 - 10.0);
    EXPECT_DOUBLE_EQ(mm(2), 5 + 33.0);
    // The move above has shifted both motors, so the start is put back to x 40, y 30.
    sim->setMotorPosition(1, 50000);
    sim->setMotorPosition(2, 35000);
    sim->clearLog();
    action->cameraMoveToScanner();
    EXPECT_DOUBLE_EQ(mm(2), 5 + 27.0);
    // Here the camera axis makes the X part of the move: 10 + 40 - 2 = 48 mm, sent below as an
    // absolute target of 48000 counts.
    EXPECT_DOUBLE_EQ(mm(8), 10 + 40 - 2.0);
    EXPECT_DOUBLE_EQ(mm(1), 50.0); // X stays
    EXPECT_EQ(count("#8j=48000.0000"), 1);
}

TEST_F(ManualMotion, CameraMoveBackOnPlatformTwoDrivesY2)
{
    openCard(0);
    reply(QStringLiteral("#8->1000W2"));
    hw->setHaveCCDAxis(true);
    KCutter::instance()->switchPlatform(2);
    CameraSettingParameter::instance()->setMultiCCDLocation(true);
    CameraSettingParameter::instance()->setOBSC_Y2(3);
    sim->setMotorPosition(6, 35000);
    sim->clearLog();
    action->cameraMoveToScanner();
    // Platform 2's Y is motor 6, which goes from 35 to 35 - 3 = 32 mm. The X part still goes to
    // the camera axis, as the request to motor 8 shows.
    EXPECT_DOUBLE_EQ(mm(6), 32.0);
    EXPECT_EQ(countPrefix("#8j="), 1);
}

TEST_F(ManualMotion, MarkLocatePositionOfTheCurrentPlatform)
{
    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    platform->setLocPosAbsX(100);
    platform->setLocPosAbsY(80);
    platform->setLocPosAbsX2(300);
    platform->setLocPosAbsY2(280);
    // A zero away from the origin makes the conversion visible: if it were not taken off, the
    // motors would end at 110 and 85.
    manager->setRelZeroByCoord(10, 5);
    action->moveToMarkLocatePos();
    // The absolute position: the zero is taken off, the card adds it back.
    EXPECT_DOUBLE_EQ(mm(1), 100.0);
    EXPECT_DOUBLE_EQ(mm(2), 80.0);

    KCutter::instance()->switchPlatform(2);
    // Set after the switch so that it applies to platform 2.
    manager->setRelZeroByCoord(10, 5);
    action->moveToMarkLocatePos();
    EXPECT_DOUBLE_EQ(mm(5), 300.0);
    EXPECT_DOUBLE_EQ(mm(6), 280.0);
}

TEST_F(ManualMotion, HeadHeightAndCameraFocusMovesByMachine)
{
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    camera->setHeadHeight(10);
    camera->setHeadHeight2(20);
    camera->setZFCC(4);
    camera->setZFCC2(6);
    // The focus offset is added to the head heights, 10 + 1.5 giving 11500 counts and 20 + 1.5
    // giving 21500. The camera focus heights go out without it, as 4000 and 6000.
    CUserParaConfig::instance()->setFocusOffset(1.5);

    struct Case
    {
        const char *name;
        int mode;
        bool doubleHead, haveZ, ccdAxis, haveZ2;
        int platform, head;
        std::function<void()> run;
        QList<QByteArray> requests;
    };
    CProcessAction *a = action;
    // Returns a closure that holds the pointer and the flag by value, so it can still be run from
    // the table after this call has ended.
    const auto headHeight = [a](bool isZero) { return [a, isZero] { a->moveToHeadHeight(isZero); }; };
    const auto zfcc = [a] { a->moveToZFCC(); };
    // With the flag true, machines with two heads send both to their heights and a single head
    // sends nothing; with false, only the current head moves. A single head takes its height by
    // platform, two heads by head. With a camera axis and Z2 the focus move goes to motor 7, even
    // where there is no Z axis.
    const Case cases[] = {
        {"single head, zero", 0, false, true, false, false, 1, 1, headHeight(true), {}},
        {"single head, platform 1", 0, false, true, false, false, 1, 1, headHeight(false), {"#3j=11500"}},
        {"single head, platform 2", 0, false, true, false, false, 2, 1, headHeight(false), {"#3j=21500"}},
        {"no Z axis", 0, true, false, false, false, 1, 1, headHeight(true), {}},
        {"double head, zero", 0, true, true, false, false, 1, 1, headHeight(true), {"#3j=11500", "#7j=21500"}},
        {"double head, head 2", 0, true, true, false, false, 1, 2, headHeight(false), {"#7j=21500"}},
        {"two heads on X2 Y2, zero", 2, false, true, false, false, 1, 1, headHeight(true),
         {"#5j=11500", "#6j=21500"}},
        {"two heads on X2 Y2, head 1", 2, false, true, false, false, 1, 1, headHeight(false), {"#5j=11500"}},
        {"focus, single head platform 2", 0, false, true, false, false, 2, 1, zfcc, {"#3j=6000"}},
        {"focus, double head, head 2", 0, true, true, false, false, 1, 2, zfcc, {"#7j=6000"}},
        {"focus, two heads on X2 Y2, head 1", 2, false, true, false, false, 1, 1, zfcc, {"#5j=4000"}},
        {"focus, camera axis and Z2, platform 1", 1, false, true, true, true, 1, 1, zfcc, {"#7j=4000"}},
        {"focus, camera axis and Z2, platform 2", 1, false, false, true, true, 2, 1, zfcc, {"#7j=6000"}},
        {"focus, camera axis without Z2", 1, false, true, true, false, 1, 1, zfcc, {"#3j=4000"}},
        {"focus without Z axis", 0, false, false, false, false, 1, 1, zfcc, {}},
    };
    for (const Case &c : cases) {
        openCard(c.mode);
        hw->setUseDoubleHeadCut(c.doubleHead);
        hw->setHaveAxisZ(c.haveZ);
        hw->setHaveCCDAxis(c.ccdAxis);
        hw->setHaveAxisZ2(c.haveZ2);
        KCutter::instance()->switchPlatform(c.platform);
        KCutter::instance()->switchCutHead(c.head);
        // Cleared after the set-up, so that moves() holds only what the slot sent. An empty list
        // in the table means that no motor may move.
        sim->clearLog();
        c.run();
        EXPECT_EQ(moves(), c.requests) << c.name;
    }
}

TEST_F(ManualMotion, ThicknessBecomesTheFocusOffsetAndTheHeadMovesToIt)
{
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    camera->setHeadHeight(10);
    camera->setHeadHeight2(20);
    CUserParaConfig *user = CUserParaConfig::instance();
    QSignalSpy changed(user, &CUserParaConfig::focusOffsetChanged);

    sim->setMotorPosition(3, 12500);
    action->getThicknessFocusOffset();
    // The offset is the axis position less the head height: 12.5 - 10 = 2.5.
    EXPECT_DOUBLE_EQ(user->focusOffset(), 2.5);
    EXPECT_EQ(changed.count(), 1);
    action->getThicknessFocusOffset();
    // Measuring the same thickness again gives the same value and no second signal.
    EXPECT_EQ(changed.count(), 1);

    KCutter::instance()->switchPlatform(2);
    action->getThicknessFocusOffset();
    // The axis has not moved, but platform 2 compares it with the second height: 12.5 - 20 = -7.5.
    // A negative offset is stored as it is.
    EXPECT_DOUBLE_EQ(user->focusOffset(), -7.5);

    // Two heads on X2 and Y2: head 2 measures on Y2 against its own height.
    openCard(2);
    KCutter::instance()->switchPlatform(1);
    KCutter::instance()->switchCutHead(2);
    sim->setMotorPosition(6, 23000);
    action->getThicknessFocusOffset();
    // Motor 6 stands at 23 mm, and 23 - 20 = 3.
    EXPECT_DOUBLE_EQ(user->focusOffset(), 3.0);

    sim->clearLog();
    action->moveThicknessFocusOffse();
    // The move is the reverse of the measurement: 20 + 3 = 23 mm for head 2, and 10 + 3 = 13 mm
    // for head 1 below.
    EXPECT_EQ(moves(), QList<QByteArray>{"#6j=23000"});
    KCutter::instance()->switchCutHead(1);
    sim->clearLog();
    action->moveThicknessFocusOffse();
    EXPECT_EQ(moves(), QList<QByteArray>{"#5j=13000"});

    openCard(0);
    KCutter::instance()->switchPlatform(2);
    sim->clearLog();
    action->moveThicknessFocusOffse();
    // The offset of 3 outlasts the change of machine. A single head on platform 2 applies it to Z
    // with the second height.
    EXPECT_EQ(moves(), QList<QByteArray>{"#3j=23000"});

    // A machine that does not use its Z axis, or has none, moves nothing.
    CGlobalParameter::instance()->setNoUseAxisZ(true);
    sim->clearLog();
    action->moveThicknessFocusOffse();
    // Allowed again before the axis is taken away, so that each of the two calls is held back by
    // one reason alone. The log is not cleared in between, and the check at the end covers both.
    CGlobalParameter::instance()->setNoUseAxisZ(false);
    hw->setHaveAxisZ(false);
    action->moveThicknessFocusOffse();
    EXPECT_TRUE(moves().isEmpty());
}

TEST_F(ManualMotion, ThicknessFromAnUnreadableAxisKeepsTheOffset)
{
    // A value other than the default 0, so an offset that was reset would show as well as one
    // computed from a failed read.
    CUserParaConfig::instance()->setFocusOffset(1.25);
    dropReply("#3P");
    action->getThicknessFocusOffset();
    EXPECT_DOUBLE_EQ(CUserParaConfig::instance()->focusOffset(), 1.25);
}

} // namespace
