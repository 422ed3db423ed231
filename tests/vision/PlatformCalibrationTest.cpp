// The platform calibration on the simulated machine: the serpentine grid, the
// refusals of execute, the measurement over scene marks with a failed point,
// its manual recognition, the end texts of a finished and a stopped run, and
// the base position taken from the stage.

#include "SceneView.h"
#include "SceneFixture.h"

#include "machineparams/CCameraParaManager.h"
#include "machineparams/CHardwareConfig.h"
#include "vision/KVisionView.h"
#include "vision/PlatformCalibration.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList messages(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &args : spy)
        texts << args.at(0).toString();
    return texts;
}

QStringList boxTexts(const VarnokTest::ScriptedDialogs &dialogs)
{
    QStringList texts;
    for (const KInteraction::MessageRequest &r : dialogs.messages())
        texts << r.text;
    return texts;
}

} // namespace

class PlatformCalibrationTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        // Before the status poll starts: its card client reads the environment.
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LIBRARY_PATH);
        SceneFixture::SetUp();
        CamSimEngine::instance()->setTimeScale(0);
        prepareSceneView(view);
        ASSERT_FALSE(view->cameraName().isEmpty());
        camera->setOBSC_X(0);
        camera->setOBSC_Y(0);
        // Real waits: the live image settles over the point before the
        // recognition, and a missing mark is given its full time.
        KWait::setTimeScale(1.0);
        camera->setRecognizeDelay(-100);
        camera->setMaxRecognizeDelay(1500);
        CHardwareConfig::instance()->setHaveCCDAxis(false);
        manager->setRelZeroByCoord(0, 0);
        cali->setCols(3);
        cali->setRows(2);
        cali->setBasePosX(10);
        cali->setBasePosY(5);
        cali->setStepX(4);
        cali->setStepY(3);
        cali->setSelectIndex(0);
    }
    void TearDown() override
    {
        sim->scene()->setStageError(CardSimScene::StageErrorMap());
        cali->stop();
        waitFor([this] { return cali->isFinished() || !cali->QThread::isRunning(); });
        cali->wait(int(kHangBoundMs));
        view->stopLive();
        SceneFixture::TearDown();
        qunsetenv("VARNOK_MVS_LIBRARY");
    }
    void markAt(double x, double y)
    {
        CardSimSceneMark mark;
        mark.kind = CardSimSceneMark::Circle;
        mark.x = x;
        mark.y = y;
        mark.diameter = 0.5;
        ASSERT_TRUE(addMark(mark));
    }
    bool finished() { return waitFor([this] { return !cali->QThread::isRunning(); }); }

    KVisionView *view = KVisionView::instance();
    PlatformCalibration *cali = PlatformCalibration::instance();
    CCameraParaManager *camera = CCameraParaManager::instance();
};

// The stage stands off where its motors report by (0.001 x, 0.02) mm; the
// marks lie on the grid points: every offset reads the negative error at its
// point. The third mark is missing: the run pauses there with the time-out
// warning and "EMPTY" cells, goes on when resumed, and the third is filled by
// its manual recognition once the mark is there.
TEST_F(PlatformCalibrationTest, MeasuresTheStageErrorOverTheSerpentineGridAndPausesAtAMissingMark)
{
    cali->setBasePosX(100);
    cali->setBasePosY(50);
    cali->setStepX(10);
    cali->setStepY(5);
    CardSimStageError error;
    error.xPerX = 0.001;
    error.y0 = 0.02;
    ASSERT_TRUE(sim->scene()->setStageError(error));
    const QList<QPointF> theory = {{100, 50}, {110, 50}, {120, 50}, {120, 45}, {110, 45}, {100, 45}};
    for (int k = 0; k < theory.size(); ++k)
        if (k != 2)
            markAt(theory[k].x(), theory[k].y());
    VarnokTest::ScriptedDialogs dialogs;
    QSignalSpy info(cali, &PlatformCalibration::showStrInfo);
    QSignalSpy rows(cali, &PlatformCalibration::showTableData);

    cali->execute();
    ASSERT_TRUE(waitFor([this] { return cali->paused(); }));
    EXPECT_EQ(cali->currentIndex(), 2);
    EXPECT_EQ(boxTexts(dialogs), QStringList{QStringLiteral("识别失败，超时退出！")});
    // The list says why the run waits.
    ASSERT_TRUE(waitFor([&] { return messages(info).contains(QStringLiteral("识别失败: No.[3]")); }));
    EXPECT_EQ(info.last().at(1).toString(), QStringLiteral("red"));
    ASSERT_EQ(rows.size(), 6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(rows[k].at(0).toString(), QString::number(k + 1));
        EXPECT_EQ(rows[k].at(1).toString(), QString::asprintf("(%.3f,%.3f)", theory[k].x(), theory[k].y()));
    }
    EXPECT_EQ(cali->actualList().value(2), QStringLiteral("EMPTY"));
    EXPECT_EQ(cali->offsetList().value(2), QStringLiteral("EMPTY"));

    // The stage stands over the failed point: its mark appears and is recognised by hand.
    markAt(theory[2].x(), theory[2].y());
    cali->setSelectIndex(2);
    cali->manualRecog();
    cali->setPaused(false);
    ASSERT_TRUE(finished());

    for (int k = 0; k < 6; ++k) {
        const PlatformCalibration::CaliPoint p = cali->point(k);
        EXPECT_NEAR(p.offsetX, -0.001 * theory[k].x(), 0.002) << k;
        EXPECT_NEAR(p.offsetY, -0.02, 0.002) << k;
        EXPECT_EQ(cali->offsetList().value(k), QString::asprintf("(%.3f,%.3f)", p.offsetX, p.offsetY));
    }
    const QStringList texts = messages(info);
    EXPECT_EQ(texts.mid(0, 2), (QStringList{QStringLiteral("添加理论数据"), QStringLiteral("开始识别数据")}));
    EXPECT_EQ(texts.last(), QStringLiteral("数据识别完成"));
    EXPECT_TRUE(cali->bRet());
}

// The simulated machine's scene (tools/simprofile) holds a plate of 1 mm
// dots 10 mm apart from (400, 300): the default 5 × 5 grid from there,
// recognised as circles of 直径 1, completes, and "生成校正文件" writes the
// measured grid; before a complete measurement it writes nothing.
TEST_F(PlatformCalibrationTest, TheDefaultGridOnTheSimulatedPlateCompletesAndWritesItsFile)
{
    ASSERT_TRUE(loadSceneFile(QStringLiteral(VARNOK_SOURCE_ROOT "/tools/simprofile/scene/CameraScene.json")));
    view->reconnect();
    // The program's recogniser, circles of 直径 1.
    view->setByHexsight(true);
    view->setCmRadius(0.5);
    PlatformCalibration defaults;
    cali->setCols(defaults.cols());
    cali->setRows(defaults.rows());
    cali->setStepX(defaults.stepX());
    cali->setStepY(defaults.stepY());
    cali->setBasePosX(400);
    cali->setBasePosY(300);
    VarnokTest::ScriptedDialogs dialogs;
    QSignalSpy info(cali, &PlatformCalibration::showStrInfo);
    const QString path = QFileInfo(QString::fromLatin1(PlatformCalibration::fileName)).absoluteFilePath();
    QFile::remove(path);
    if (cali->actualList().isEmpty()) {
        EXPECT_FALSE(cali->makeCaliFile());
        EXPECT_EQ(boxTexts(dialogs).value(0), QStringLiteral("数据不存在,不能生成数据"));
        EXPECT_FALSE(QFile::exists(path));
    }

    cali->execute();
    ASSERT_TRUE(waitFor([this] { return !cali->QThread::isRunning() || cali->paused(); }, 60000));
    ASSERT_FALSE(cali->paused()) << messages(info).join('|').toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages(info).last(), QStringLiteral("数据识别完成"));
    ASSERT_EQ(cali->actualList().size(), 25);
    for (int k = 0; k < 25; ++k) {
        const PlatformCalibration::CaliPoint p = cali->point(k);
        EXPECT_NEAR(p.offsetX, 0.0, 0.006) << k;
        EXPECT_NEAR(p.offsetY, 0.0, 0.006) << k;
    }

    const int boxes = dialogs.messages().size();
    ASSERT_TRUE(cali->makeCaliFile());
    EXPECT_EQ(dialogs.messages().size(), boxes);
    EXPECT_EQ(messages(info).last(), QStringLiteral("生成校正文件：") + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 27); // the header, 25 points and the end of the last line
    EXPECT_EQ(lines[0], QByteArray("5,5,400.000,300.000,10.000,10.000"));
    EXPECT_TRUE(lines[1].startsWith("1,400.000,300.000,")) << lines[1].constData();
    EXPECT_TRUE(lines[6].startsWith("6,440.000,290.000,")) << lines[6].constData() << " (the second row right to left)";
    const QList<QByteArray> last = lines[25].split(',');
    ASSERT_EQ(last.size(), 5);
    EXPECT_EQ(last[0], QByteArray("25"));
    EXPECT_NEAR(last[3].toDouble(), 440.0, 0.006);
    EXPECT_NEAR(last[4].toDouble(), 260.0, 0.006);
    EXPECT_TRUE(lines[26].isEmpty());
}

// A stop ends the run with its own text, keeps what was measured and never
// claims the recognition finished; manual recognition without a mark fails
// with the point's number.
TEST_F(PlatformCalibrationTest, AStoppedRunSaysSoAndAFailedManualRecognitionNamesThePoint)
{
    VarnokTest::ScriptedDialogs dialogs;
    QSignalSpy info(cali, &PlatformCalibration::showStrInfo);
    cali->execute();
    ASSERT_TRUE(waitFor([this] { return cali->paused(); })); // point 1 has no mark
    cali->stop();
    ASSERT_TRUE(finished());
    const QStringList texts = messages(info);
    EXPECT_EQ(texts.last(), QStringLiteral("平台2D校正已停止"));
    EXPECT_FALSE(texts.contains(QStringLiteral("数据识别完成")));
    EXPECT_FALSE(cali->isExecute());
    EXPECT_FALSE(cali->pausedEnable());

    cali->setSelectIndex(2);
    cali->manualRecog();
    EXPECT_EQ(boxTexts(dialogs).last(), QStringLiteral("识别失败: No.[3]"));
    EXPECT_EQ(messages(info).last(), QStringLiteral("识别失败: No.[3]"));
    EXPECT_EQ(cali->actualList().value(2), QStringLiteral("EMPTY"));

    const int before = dialogs.messages().size();
    cali->setSelectIndex(-1);
    cali->manualRecog();
    EXPECT_EQ(dialogs.messages().size(), before);
    cali->moveToSel();
    EXPECT_EQ(boxTexts(dialogs).last(), QStringLiteral("没有选中的项目"));
}

// The gates of execute: a card that does not answer, too many points, an
// empty grid, and a second execute while running.
TEST_F(PlatformCalibrationTest, ExecuteRefusesOrPausesAndAnEmptyGridEndsAtOnce)
{
    VarnokTest::ScriptedDialogs dialogs;
    QSignalSpy info(cali, &PlatformCalibration::showStrInfo);

    cali->setCols(100);
    cali->setRows(101);
    cali->execute();
    EXPECT_EQ(boxTexts(dialogs).value(0), QStringLiteral("测试点太多,最大值 = 10000"));
    EXPECT_FALSE(cali->QThread::isRunning());

    cali->setRows(0);
    cali->execute();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(cali->bRet());
    EXPECT_TRUE(cali->theoryList().isEmpty());
    EXPECT_EQ(messages(info).last(), QStringLiteral("数据识别完成"));

    cali->setRows(100); // 10000 points are accepted
    cali->setBasePosY(400);
    info.clear();
    cali->execute();
    ASSERT_TRUE(waitFor([this] { return cali->QThread::isRunning(); }));
    cali->execute();
    EXPECT_TRUE(cali->paused());
    EXPECT_TRUE(cali->isExecute());
    EXPECT_EQ(dialogs.messages().size(), 1);
    cali->stop();
    ASSERT_TRUE(finished());

    manager->setCard(nullptr);
    cali->execute();
    EXPECT_EQ(boxTexts(dialogs).last(), QStringLiteral("设备连接已断开,平台2D校正结束"));
    manager->setCard(&card);
}

// getPos: the stage position plus the relative zero and the camera offset,
// to three decimals (112.34567 reads 112.346).
TEST_F(PlatformCalibrationTest, GetPosTakesTheCameraCentreToThreeDecimals)
{
    ASSERT_TRUE(standAt(112.345, 46.8));
    manager->setRelZeroByCoord(100, 50);
    camera->setOBSC_X(0.00067);
    double x = 0, y = 0;
    ASSERT_TRUE(manager->getPosition(&x, &y));
    ASSERT_NEAR(x, 12.345, 1e-9);
    ASSERT_NEAR(y, -3.2, 0.001);
    cali->getPos();
    EXPECT_DOUBLE_EQ(cali->basePosX(), 112.346);
    EXPECT_DOUBLE_EQ(cali->basePosY(), 46.8);
    manager->setRelZeroByCoord(0, 0);
}

// The shutdown row: a run paused at a failed point ends within the deadline.
TEST_F(PlatformCalibrationTest, ReleaseEndsAPausedRun)
{
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    cali->execute();
    ASSERT_TRUE(waitFor([this] { return cali->paused(); }));
    cali->release();
    EXPECT_FALSE(cali->QThread::isRunning());
    EXPECT_FALSE(log.contains(QStringLiteral("线程退出超时"))) << log.texts().join('\n').toStdString();
}

// A program closing during a platform calibration (its stage stuck on the way
// to the first point) or a power run (the laser on over the detector for ten
// minutes): the shutdown rows stop and join both threads in time, the laser
// goes off, and the program exits 0.
TEST(CalibrationExit, AProgramClosingDuringACalibrationOrAPowerRunExitsCleanly)
{
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH); // the card client, not a stand-in
    for (const char *mode : {"calibration", "power"}) {
        SCOPED_TRACE(mode);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QProcess probe;
        probe.setWorkingDirectory(folder.path());
        probe.start(QStringLiteral(VISION_EXIT_PROBE_PATH), {QString::fromLatin1(mode)});
        ASSERT_TRUE(probe.waitForFinished(3 * kHangBoundMs));
        const QByteArray out = probe.readAllStandardOutput();
        const QByteArray err = probe.readAllStandardError();
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.constData();
        EXPECT_EQ(probe.exitCode(), 0) << out.constData() << err.constData();
        EXPECT_EQ(out, QByteArray("running 0\nmissed 0\nlaser off 1\n")) << err.constData();
    }
}
