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

#include <QSignalSpy>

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
        camera->setRecognizeDelay(-20);
        camera->setMaxRecognizeDelay(800);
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

// Every mark lies (0.05, -0.03) mm from its grid point except the third:
// the run measures the others, pauses at the third with the time-out
// warning and "EMPTY" cells, goes on when resumed, and the third is filled
// by its manual recognition once the mark is there.
TEST_F(PlatformCalibrationTest, MeasuresTheSerpentineGridAndPausesAtAMissingMark)
{
    const QList<QPointF> theory = {{10, 5}, {14, 5}, {18, 5}, {18, 2}, {14, 2}, {10, 2}};
    for (int k = 0; k < theory.size(); ++k)
        if (k != 2)
            markAt(theory[k].x() + 0.05, theory[k].y() - 0.03);
    VarnokTest::ScriptedDialogs dialogs;
    QSignalSpy info(cali, &PlatformCalibration::showStrInfo);
    QSignalSpy rows(cali, &PlatformCalibration::showTableData);

    cali->execute();
    ASSERT_TRUE(waitFor([this] { return cali->paused(); }));
    EXPECT_EQ(cali->currentIndex(), 2);
    EXPECT_EQ(boxTexts(dialogs), QStringList{QStringLiteral("识别失败，超时退出！")});
    ASSERT_EQ(rows.size(), 6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(rows[k].at(0).toString(), QString::number(k + 1));
        EXPECT_EQ(rows[k].at(1).toString(), QString::asprintf("(%.3f,%.3f)", theory[k].x(), theory[k].y()));
    }
    EXPECT_EQ(cali->actualList().value(2), QStringLiteral("EMPTY"));
    EXPECT_EQ(cali->offsetList().value(2), QStringLiteral("EMPTY"));

    // The stage stands over the failed point: its mark appears and is recognised by hand.
    markAt(theory[2].x() + 0.05, theory[2].y() - 0.03);
    cali->setSelectIndex(2);
    cali->manualRecog();
    cali->setPaused(false);
    ASSERT_TRUE(finished());

    for (int k = 0; k < 6; ++k) {
        const PlatformCalibration::CaliPoint p = cali->point(k);
        EXPECT_NEAR(p.offsetX, 0.05, 0.01) << k;
        EXPECT_NEAR(p.offsetY, -0.03, 0.01) << k;
        EXPECT_EQ(cali->offsetList().value(k), QString::asprintf("(%.3f,%.3f)", p.offsetX, p.offsetY));
    }
    const QStringList texts = messages(info);
    EXPECT_EQ(texts.mid(0, 2), (QStringList{QStringLiteral("添加理论数据"), QStringLiteral("开始识别数据")}));
    EXPECT_EQ(texts.last(), QStringLiteral("数据识别完成"));
    EXPECT_TRUE(cali->bRet());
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
