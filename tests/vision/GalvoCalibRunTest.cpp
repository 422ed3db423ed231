// The galvo calibration on the simulated machine: the program's scanner
// driver marks the grid on the simulated card, the card burns it into the
// camera scene through the galvo's distortion, and the run measures every
// point with the vision view. Also the grid choice, the card check, the
// pause of a second execute, a failed point helped by hand, the strokes of
// the shapes and the stop.

#include "SceneFixture.h"
#include "SceneView.h"

#include "common/KWait.h"
#include "machineparams/CCameraParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CGalvoCorTable.h"
#include "motion/HIScanner.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/TScannerPara.h"
#include "process/KCutter.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "tests/process/CallRecordingScanner.h"
#include "tests/support/VarnokTest.h"
#include "vision/CGalvoCalib.h"
#include "vision/KVisionView.h"
#include "vision/PlatformCalibration.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

// The table cells of one role as the signals left them, by row.
QMap<int, QString> cells(const QSignalSpy &spy, int role)
{
    QMap<int, QString> out;
    for (const QList<QVariant> &args : spy)
        if (args.at(2).toInt() == role)
            out[args.at(0).toInt()] = args.at(1).toString();
    return out;
}

QPointF parsePoint(const QString &text)
{
    const QStringList parts = QString(text).remove('(').remove(')').split(',');
    return parts.size() == 2 ? QPointF(parts[0].toDouble(), parts[1].toDouble()) : QPointF(1e9, 1e9);
}

// The recording scanner, SetNoClamp recorded too.
class NoClampRecorder : public CallRecordingScanner
{
public:
    void SetNoClamp(bool on) override { calls << Call{QStringLiteral("SetNoClamp"), {double(on)}, QString()}; }
};

} // namespace

class GalvoCalibRun : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        qputenv("VARNOK_APP_DIR", dir.path().toUtf8());
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LIBRARY_PATH);
        CamSimEngine::instance()->setTimeScale(0);
        prepareSceneView(view);
        ASSERT_FALSE(view->cameraName().isEmpty());
        KCutter::instance()->switchPlatform(1);
        KCutter::instance()->switchCutHead(1);
        hw->setHaveCCDAxis(false);
        hw->setHaveAxisZ(false);
        hw->setUseDoubleLaser(false);
        LaserSettingParameter::instance()->setLaserType(0);
        galvo->setMaxBlockWidth(40);
        galvo->setMaxBlockHeight(30);
        for (CCameraParaManager *c : {CCameraParaManager::instance()}) {
            c->setOBSC_X(0);
            c->setOBSC_Y(0);
            c->setMultiCCDLocation(false);
            c->setRecognizeDelay(0);
            c->setMaxRecognizeDelay(20000);
        }
        CameraSettingParameter::instance()->setDistance(0.04);
        KWait::setTimeScale(0.05);

        holder = HIScanner::instance();
        saved = *holder;
        driver = std::make_unique<MCC_ORV_SCANSDG>();
        TOrvScanPara para;
        para.pMcc = &card;
        para.bPackLines = true;
        para.nCaliFactor = 1000;
        ASSERT_TRUE(driver->SetScanPara(para));
        ASSERT_TRUE(driver->Init());
        *holder = driver.get();
        sim->setGalvoDrainRate(1e7);

        sim->scene()->setBackground(200);
        sim->scene()->clearBurnedMarks();
        sim->scene()->setBurnWidth(0.06);
        sim->clearGalvoLines();
        CardSimSceneCamera camera;
        camera.pixelsPerMM = 100;
        ASSERT_TRUE(setCamera(0, camera));
        view->reconnect();
        view->setPixelsPerMM(100);
        view->setCmRadius(0.33);

        manager->setRelZeroByCoord(60, 60);
        cali->setRelZero(true);
        cali->setSkipScan(false);
        cali->setAutoCali(false);
        cali->setTestShape(2);
        cali->setTestShapeSize(0.6);
        cali->setFieldSize(40);
        cali->setCaliValue(0.03);
        cali->setArray(QStringLiteral("5 X 5"));
    }
    void TearDown() override
    {
        cali->stop();
        waitFor([this] { return !cali->QThread::isRunning(); });
        cali->wait(int(kHangBoundMs));
        view->stopLive();
        *holder = saved;
        driver.reset();
        sim->scene()->setGalvoDistortion({});
        sim->scene()->clearBurnedMarks();
        qunsetenv("VARNOK_MVS_LIBRARY");
        qunsetenv("VARNOK_APP_DIR");
        KWait::setTimeScale(0.0);
        SceneFixture::TearDown();
    }
    bool finished()
    {
        const bool ended = waitFor([this] { return !cali->QThread::isRunning(); });
        QCoreApplication::processEvents();
        return ended;
    }

    QTemporaryDir dir;
    CHardwareConfig *hw = CHardwareConfig::instance();
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    KVisionView *view = KVisionView::instance();
    CGalvoCalib *cali = CGalvoCalib::instance();
    HIScanner **holder = nullptr;
    HIScanner *saved = nullptr;
    std::unique_ptr<MCC_ORV_SCANSDG> driver;
    VarnokTest::ScriptedDialogs dialogs;
};

// The galvo lands (0.002 x, -0.001 y + 0.01) mm off: every offset cell of
// the 5 × 5 grid reads the distortion at its point, the rows over 0.03 are
// red, and the end lines name the largest deviations and the count over.
TEST_F(GalvoCalibRun, MeasuresTheGalvoDistortionOverTheGrid)
{
    sim->scene()->setGalvoDistortion(
        [](const QPointF &p) { return p + QPointF(0.002 * p.x(), -0.001 * p.y() + 0.01); });
    QSignalSpy info(cali, &CGalvoCalib::showStrInfo);
    QSignalSpy rows(cali, &CGalvoCalib::showTableData);
    QSignalSpy table(cali, &CGalvoCalib::setTableData);
    cali->execute();
    EXPECT_EQ(cali->nArrayX(), 5);
    EXPECT_DOUBLE_EQ(cali->step(), 10.0);
    ASSERT_TRUE(finished());
    EXPECT_FALSE(cali->isExecute());
    EXPECT_FALSE(cali->paused());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().first().text.toStdString();

    ASSERT_EQ(rows.size(), 25);
    EXPECT_EQ(rows[0].at(0).toString(), QStringLiteral("1"));
    EXPECT_EQ(rows[0].at(1).toString(), QStringLiteral("(-20.000,20.000)"));
    EXPECT_EQ(rows[5].at(1).toString(), QStringLiteral("(20.000,10.000)")) << "the second row runs right to left";
    const QMap<int, QString> offsets = cells(table, 260);
    const QMap<int, QString> colours = cells(table, 261);
    ASSERT_EQ(offsets.size(), 25);
    int over = 0;
    for (int k = 0; k < 25; ++k) {
        const QPointF t = parsePoint(rows[k].at(1).toString());
        const QPointF d(0.002 * t.x(), -0.001 * t.y() + 0.01);
        const QPointF o = parsePoint(offsets[k]);
        EXPECT_NEAR(o.x(), d.x(), 0.01) << k;
        EXPECT_NEAR(o.y(), d.y(), 0.01) << k;
        const bool red = std::fabs(o.x()) > 0.03 + 1e-6 || std::fabs(o.y()) > 0.03 + 1e-6;
        over += red;
        EXPECT_EQ(colours[k], red ? QStringLiteral("red") : QStringLiteral("black")) << k;
    }
    const QStringList lines = texts(info);
    EXPECT_TRUE(lines.startsWith(QStringLiteral("写入参数到振镜..."))) << lines.join('|').toStdString();
    const int maxLine = lines.indexOf(QRegularExpression(QStringLiteral("^最大偏差：X\\((1|5|21|25)\\)=.*")));
    ASSERT_GE(maxLine, 0) << lines.join('|').toStdString();
    EXPECT_EQ(lines.value(maxLine + 1), QStringLiteral("超过设定偏差的数量：%1").arg(over));
    EXPECT_GT(over, 0);
    EXPECT_FALSE(lines.contains(QStringLiteral("振镜扫描完成")));
    EXPECT_TRUE(cali->newPointsReady());
    // The soft limits are back at half the larger block.
    const QByteArray limit = "I914=" + QByteArray::number(int(std::trunc(20 * galvo->calibFactor())));
    EXPECT_TRUE(requests().contains(limit));

    // Without distortion nothing is over: "振镜扫描完成".
    sim->scene()->setGalvoDistortion({});
    sim->scene()->clearBurnedMarks();
    cali->setArray(QStringLiteral("3 X 3"));
    info.clear();
    cali->execute();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(texts(info).contains(QStringLiteral("振镜扫描完成"))) << texts(info).join('|').toStdString();
    EXPECT_TRUE(texts(info).contains(QStringLiteral("超过设定偏差的数量：0")));
}

// The simulated machine's scene (tools/simprofile): the window's defaults
// (3 × 3 circles of 0.6 mm over the 50 mm field), the relative zero on the
// scene's light plate and the vision view's circle (the pattern locator, as
// the program starts) set to the shape's diameter. The burned rings show dark on the plate, the run completes and
// its measurement is written as the next correction file.
TEST_F(GalvoCalibRun, TheWindowsDefaultsCompleteOnTheSimulatedPlateAndWriteTheFile)
{
    ASSERT_TRUE(loadSceneFile(QStringLiteral(VARNOK_SOURCE_ROOT "/tools/simprofile/scene/CameraScene.json")));
    sim->scene()->setBurnWidth(0.05);
    sim->scene()->setBurnGrey(10);
    view->reconnect();
    view->setPixelsPerMM(200);
    // The program's recogniser, its circle as wide as the shape (直径 0.6).
    view->setByHexsight(true);
    view->setCmRadius(0.3);
    galvo->setMaxBlockWidth(50);
    galvo->setMaxBlockHeight(50);
    CGalvoCalib defaults;
    cali->setTestShape(defaults.testShape());
    cali->setTestShapeSize(defaults.testShapeSize());
    cali->setCaliValue(defaults.caliValue());
    cali->setMarkSpeed(defaults.markSpeed());
    cali->setFieldSize(defaults.fieldSize());
    cali->setArray(QStringLiteral("3 X 3"));
    manager->setRelZeroByCoord(100, 100);
    ASSERT_TRUE(cali->initStdCorFile());
    galvo->setOwnFile(dir.path() + QStringLiteral("/StdCor.txt"));

    QSignalSpy info(cali, &CGalvoCalib::showStrInfo);
    QSignalSpy table(cali, &CGalvoCalib::setTableData);
    cali->execute();
    ASSERT_TRUE(waitFor([this] { return !cali->QThread::isRunning() || cali->paused(); }, 60000));
    ASSERT_FALSE(cali->paused()) << texts(info).join('|').toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().first().text.toStdString();
    EXPECT_TRUE(texts(info).contains(QStringLiteral("振镜扫描完成"))) << texts(info).join('|').toStdString();
    EXPECT_EQ(sim->scene()->burnedMarks().size(), 9);
    EXPECT_EQ(cells(table, 260).size(), 9);

    cali->makeCorFile();
    const QString written = dir.path() + QStringLiteral("/Auto_MyCor.txt");
    EXPECT_EQ(cali->newFilePath(), written);
    CGalvoCorTable measured;
    ASSERT_TRUE(measured.load(written));
    ASSERT_EQ(measured.points.size(), 9);
    for (const GalvoCorPoint &p : measured.points) {
        EXPECT_NEAR(p.actualX, p.theoryX, 0.01) << p.index;
        EXPECT_NEAR(p.actualY, p.theoryY, 0.01) << p.index;
    }
    EXPECT_EQ(measured.points.first().theoryX, -25.0);
    EXPECT_EQ(measured.points.first().theoryY, 25.0);
}

// A calibration whose moves would leave the platform's range is refused
// before it moves, naming the position and the range: the galvo defaults
// right after homing (camera to (-25, 25)), an automatic correction whose
// third pass lies beyond the right edge, and the 2D grid's defaults (its
// second row below Y 0). Nothing reaches the motors.
TEST_F(GalvoCalibRun, CalibrationsLeavingThePlatformsRangeAreRefusedBeforeTheyMove)
{
    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    platform->setCutRangeLeft(0);
    platform->setCutRangeBottom(0);
    platform->setCutRangeRight(300);
    platform->setCutRangeTop(400);
    PlatformCalibration *grid = PlatformCalibration::instance();
    PlatformCalibration defaults;
    struct Row
    {
        const char *what;
        std::function<void()> setUp;
        std::function<void()> start;
        QString refusal;
    };
    const Row rows[] = {
        {"galvo defaults after homing",
         [&] {
             manager->setRelZeroByCoord(0, 0);
             cali->setRelZero(false);
             cali->setFieldSize(50);
             cali->setArray(QStringLiteral("3 X 3"));
         },
         [&] { cali->execute(); },
         QStringLiteral("振镜校正超出平台范围：第1个点需移到(-25.000, 25.000)，平台范围X[0.000, 300.000] "
                        "Y[0.000, 400.000]，校正未开始")},
        {"third pass of the automatic correction",
         [&] {
             manager->setRelZeroByCoord(100, 100);
             cali->setRelZero(true);
             cali->setAutoCali(true);
             cali->setFieldSize(100);
         },
         [&] { cali->execute(); },
         QStringLiteral("振镜校正超出平台范围：第3遍振镜中心需移到(320.000, 100.000)，平台范围X[0.000, 300.000] "
                        "Y[0.000, 400.000]，校正未开始")},
        {"2D grid defaults",
         [&] {
             manager->setRelZeroByCoord(0, 0);
             grid->setCols(defaults.cols());
             grid->setRows(defaults.rows());
             grid->setBasePosX(defaults.basePosX());
             grid->setBasePosY(defaults.basePosY());
             grid->setStepX(defaults.stepX());
             grid->setStepY(defaults.stepY());
         },
         [&] { grid->execute(); },
         QStringLiteral("2D校正超出平台范围：第6个点需移到(40.000, -10.000)，平台范围X[0.000, 300.000] "
                        "Y[0.000, 400.000]，校正未开始")},
    };
    QSignalSpy galvoLines(cali, &CGalvoCalib::showStrInfo);
    QSignalSpy gridLines(grid, &PlatformCalibration::showStrInfo);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The poll reports the platform from the relative zero: it stands at
        // the machine's (0, 0) before a row moves that zero.
        manager->setRelZeroByCoord(0, 0);
        ASSERT_TRUE(standAt(0, 0));
        row.setUp();
        sim->clearLog();
        const int boxes = dialogs.messages().size();
        row.start();
        EXPECT_FALSE(cali->QThread::isRunning());
        EXPECT_FALSE(grid->QThread::isRunning());
        ASSERT_EQ(dialogs.messages().size(), boxes + 1);
        EXPECT_EQ(dialogs.messages().last().text, row.refusal);
        const QSignalSpy &lines = QString::fromLatin1(row.what).startsWith("2D") ? gridLines : galvoLines;
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last().at(0).toString(), row.refusal);
        EXPECT_EQ(lines.last().at(1).toString(), QStringLiteral("red"));
        for (const QByteArray &request : requests())
            EXPECT_FALSE(QRegularExpression(QStringLiteral("^#\\d+[jJ]")).match(QString::fromLatin1(request)).hasMatch())
                << request.constData();
    }
}

// The grid choice's two characters give the size; a card that does not
// answer refuses; 51 × 51 is within the limit and a second execute pauses.
TEST_F(GalvoCalibRun, GridChoiceCardCheckAndPause)
{
    // Before any run (ctest gives every test its own process).
    if (!cali->hasPoints()) {
        cali->moveToSel();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("没有选中的项目"));
    }
    const int before = dialogs.messages().size();
    for (const auto &row : {std::make_pair("3 X 3", 3), std::make_pair("11 X 11", 11), std::make_pair("51 X 51", 51),
                            std::make_pair("X", 0)}) {
        CardSimFault fault;
        fault.kind = CardSimFault::Drop;
        fault.match = "ver";
        sim->addFault(fault);
        cali->setArray(QString::fromLatin1(row.first));
        cali->execute();
        EXPECT_EQ(cali->nArrayX(), row.second) << row.first;
        EXPECT_EQ(cali->nArrayY(), row.second) << row.first;
        EXPECT_FALSE(cali->QThread::isRunning());
        sim->clearFaults();
    }
    EXPECT_EQ(dialogs.messages().size(), before + 4);
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("设备连接已断开,振镜校正结束"));
    // The card client reconnects.
    ASSERT_TRUE(waitFor([this] { return card.SendCommand(QStringLiteral("ver")); }));

    // Execute again during the run pauses it.
    cali->setArray(QStringLiteral("3 X 3"));
    VarnokTest::MessageCapture log;
    cali->execute();
    ASSERT_TRUE(cali->QThread::isRunning());
    EXPECT_TRUE(log.contains(QStringLiteral("启动振镜校正")));
    cali->execute();
    EXPECT_TRUE(cali->paused());
    EXPECT_TRUE(log.contains(QStringLiteral("正在执行振镜校正")));
    cali->stop();
    ASSERT_TRUE(finished());
    EXPECT_FALSE(cali->paused());
    EXPECT_FALSE(cali->pausedEnable());
}

// Marks of an earlier run in the scene (skipScan) without point 7: the run
// pauses there in red; the mark added, moveToSel and manualRecog fill the
// point, and continuing measures point 8 and 9.
TEST_F(GalvoCalibRun, AFailedPointPausesAndIsMeasuredByHand)
{
    cali->setSkipScan(true);
    cali->setArray(QStringLiteral("3 X 3"));
    cali->setCaliValue(0.0);
    const QList<QPointF> order = {{-20, 20}, {0, 20}, {20, 20}, {20, 0}, {0, 0}, {-20, 0}, {-20, -20}, {0, -20}, {20, -20}};
    for (int k = 0; k < order.size(); ++k)
        if (k != 6)
            ASSERT_TRUE(addMark(CardSimSceneMark::circle(60 + order[k].x(), 60 + order[k].y(), 0.6, 20)));
    KWait::setTimeScale(0.2);
    CCameraParaManager::instance()->setMaxRecognizeDelay(1500);
    QSignalSpy info(cali, &CGalvoCalib::showStrInfo);
    QSignalSpy table(cali, &CGalvoCalib::setTableData);
    sim->clearGalvoLines();
    cali->execute();
    ASSERT_TRUE(waitFor([this] { return cali->paused(); }));
    EXPECT_EQ(cali->currentIndex(), 6);
    EXPECT_FALSE(cali->isExecute());
    ASSERT_TRUE(waitFor([&] { return texts(info).contains(QStringLiteral("错误[No.7]:自动识别失败,尝试手动识别...")); }));
    EXPECT_TRUE(sim->scene()->burnedMarks().isEmpty()) << "skipScan marks nothing";

    ASSERT_TRUE(addMark(CardSimSceneMark::circle(60 - 20 + 0.02, 60 - 20, 0.6, 20)));
    cali->setSelectIndex(6);
    cali->moveToSel();
    ASSERT_TRUE(waitStill(1) && waitStill(2));
    cali->manualRecog();
    const QPointF offset = parsePoint(cells(table, 260).value(6));
    EXPECT_NEAR(offset.x(), 0.02, 0.01);
    EXPECT_NEAR(offset.y(), 0.0, 0.01);
    EXPECT_TRUE(std::any_of(info.begin(), info.end(), [](const QList<QVariant> &a) {
        return a.at(0).toString().startsWith(QStringLiteral("最大偏差：")) && a.at(1).toString() == "blue";
    }));
    cali->setPaused(false);
    cali->setIsExecute(true);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(cells(table, 260).contains(7));
    EXPECT_TRUE(cells(table, 260).contains(8));
    EXPECT_TRUE(texts(info).contains(QStringLiteral("振镜扫描失败,出错个数：1")));
}

// The shapes' strokes on a recording scanner, each laser-on stroke after
// SetNoClamp(true); skipScan sends the laser set-up and an empty buffer.
TEST_F(GalvoCalibRun, StrokesOfTheShapes)
{
    NoClampRecorder recorder;
    *holder = &recorder;
    cali->setArray(QStringLiteral("3 X 3"));
    cali->setFieldSize(40);
    CameraSettingParameter::instance()->setDistance(0.1);
    struct Row
    {
        int shape;
        bool skip;
        QStringList first;
    };
    const Row rows[] = {
        {0, false, {"J(-20.3,20)", "W(-20,20,360)", "J(-0.3,20)"}},
        {1, false, {"J(-20.3,20)", "M(-19.7,20)", "J(-20,20.3)", "M(-20,19.7)", "J(-0.3,20)"}},
        {2, false, {"J(-20.1,20)", "W(-20,20,360)", "J(-20.2,20)", "W(-20,20,360)", "J(-20.3,20)", "W(-20,20,360)",
                    "J(-0.1,20)"}},
        {0, true, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shape);
        recorder.calls.clear();
        cali->setTestShape(row.shape);
        cali->setSkipScan(row.skip);
        cali->setPaused(false);
        // The run measures nothing here: a stop once the buffer is done.
        recorder.onCall = [this](const QString &name) {
            if (name == QLatin1String("QueryBuffer"))
                cali->stop();
        };
        cali->execute();
        ASSERT_TRUE(finished());
        const QStringList motion = recorder.motion();
        EXPECT_EQ(motion.mid(0, row.first.size()), row.first) << motion.join(' ').toStdString();
        if (row.skip)
            EXPECT_TRUE(motion.isEmpty());
        EXPECT_EQ(recorder.count(QStringLiteral("BeginBuffer")), 1);
        EXPECT_EQ(recorder.count(QStringLiteral("FinishList")), 1);
        // Every mark or arc follows SetNoClamp(true).
        for (int i = 1; i < recorder.calls.size(); ++i) {
            const QString &name = recorder.calls[i].name;
            if (name == QLatin1String("MarkTo") || name == QLatin1String("ArcToAngle"))
                EXPECT_EQ(recorder.calls[i - 1].name, QStringLiteral("SetNoClamp")) << i;
        }
    }
    *holder = driver.get();
}

// Deviations that never fall within caliValue: exactly nine passes on fresh
// material, the field centres a 3 × 3 serpentine 110 mm apart for a field of
// 100, each pass writing and applying the next file; the card holds the last.
TEST_F(GalvoCalibRun, AutomaticCorrectionRunsNinePassesOverFreshMaterial)
{
    sim->scene()->setGalvoDistortion([](const QPointF &p) { return p + QPointF(0.05, 0); });
    cali->setAutoCali(true);
    cali->setCaliValue(0.0);
    cali->setFieldSize(100);
    cali->setArray(QStringLiteral("3 X 3"));
    view->setCmRadius(0.33);
    ASSERT_TRUE(cali->initStdCorFile());
    galvo->setOwnFile(dir.path() + QStringLiteral("/StdCor.txt"));
    ParamTest::createStore();
    VarnokTest::MessageCapture log;
    QSignalSpy info(cali, &CGalvoCalib::showStrInfo);
    cali->execute();
    ASSERT_TRUE(waitFor([this] { return !cali->QThread::isRunning() || cali->paused(); }, 120000));
    ASSERT_FALSE(cali->paused()) << texts(info).join('|').toStdString();
    QCoreApplication::processEvents();

    QStringList applied;
    for (const QString &text : log.texts())
        if (text.startsWith(QStringLiteral("应用振镜校正文件：")))
            applied << text.mid(text.lastIndexOf('/') + 1);
    EXPECT_EQ(applied, (QStringList{"Auto_MyCor.txt", "Auto_MyCor2.txt", "Auto_MyCor.txt", "Auto_MyCor2.txt",
                                    "Auto_MyCor.txt", "Auto_MyCor2.txt", "Auto_MyCor.txt", "Auto_MyCor2.txt",
                                    "Auto_MyCor.txt"}));
    EXPECT_EQ(galvo->ownFile(), dir.path() + QStringLiteral("/Auto_MyCor.txt"));
    // Table 1 holds it, read through a connection of our own.
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData"))
                  .value(QStringLiteral("galvoParameter"))
                  .toObject()
                  .value(QStringLiteral("ownFile"))
                  .toString(),
              galvo->ownFile());

    // Eight strokes a filled circle (rings 0.04 apart, then the rim): the
    // centre point's first ring of each pass starts 0.04 left of its field
    // centre.
    const QVector<CardSimSceneStroke> burned = sim->scene()->burnedMarks();
    ASSERT_EQ(burned.size(), 9 * 9 * 8);
    const QList<QPointF> shifts = {{0, 0}, {110, 0}, {220, 0}, {220, 110}, {110, 110}, {0, 110},
                                   {0, 220}, {110, 220}, {220, 220}};
    const QPointF first = burned[4 * 8].points.first();
    for (int pass = 0; pass < 9; ++pass) {
        const QPointF centre = burned[(pass * 9 + 4) * 8].points.first();
        EXPECT_NEAR(centre.x() - first.x(), shifts[pass].x(), 0.01) << pass;
        EXPECT_NEAR(centre.y() - first.y(), shifts[pass].y(), 0.01) << pass;
    }
    // The card received the last file's table for head 1.
    CGalvoCorTable last;
    ASSERT_TRUE(last.load(galvo->ownFile()));
    QByteArray downloaded = sim->lastDownload();
    while (downloaded.endsWith('\0'))
        downloaded.chop(1);
    EXPECT_EQ(downloaded.toStdString(), last.cardText(1).toStdString());
    // Each pass added the 0.05 mm the card's table does not take off here.
    EXPECT_NEAR(last.points.value(0).actualX - last.points.value(0).theoryX, 9 * 0.05, 0.02);
    EXPECT_FALSE(cali->pausedEnable());
}

// A stop while the card marks closes the galvo buffer and sets the soft
// limits back to half the larger block.
TEST_F(GalvoCalibRun, AStopWhileMarkingClosesTheBuffer)
{
    cali->setArray(QStringLiteral("11 X 11"));
    sim->setGalvoDrainRate(50);
    sim->clearLog();
    cali->execute();
    ASSERT_TRUE(waitFor([this] { return requests().contains("open gmbuf") && !sim->galvoLines().isEmpty(); }));
    cali->stop();
    ASSERT_TRUE(finished());
    const QList<QByteArray> log = requests();
    const int close = log.lastIndexOf("close gmbuf");
    ASSERT_GE(close, 0) << log.join(' ').constData();
    EXPECT_TRUE(log.mid(close).contains("&1")) << log.mid(close).join(' ').constData();
    const QByteArray limit = "I914=" + QByteArray::number(int(std::trunc(20 * galvo->calibFactor())));
    EXPECT_GT(log.lastIndexOf(limit), close);
    EXPECT_FALSE(cali->isExecute());
}

// A program closing while the calibration's buffer marks: the shutdown row
// stops the run, which closes the buffer, joins it in time and the program
// exits 0.
TEST(GalvoCalibExit, AProgramClosingDuringACalibrationExitsCleanly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess probe;
    probe.setWorkingDirectory(folder.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNOK_APP_DIR"), folder.path());
    env.insert(QStringLiteral("VARNOK_PELCARD_LIBRARY"), QStringLiteral(PELCARD_LIBRARY_PATH)); // the card client
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(GALVO_EXIT_PROBE_PATH), QStringList());
    ASSERT_TRUE(probe.waitForFinished(3 * kHangBoundMs));
    const QByteArray out = probe.readAllStandardOutput();
    const QByteArray err = probe.readAllStandardError();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.constData();
    EXPECT_EQ(probe.exitCode(), 0) << out.constData() << err.constData();
    EXPECT_EQ(out, QByteArray("running 0\nmissed 0\nbuffer closed 1\n")) << err.constData();
}
