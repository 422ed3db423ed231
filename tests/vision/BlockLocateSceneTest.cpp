// The block locate of the synchronous locate-cut on the simulated machine:
// the camera over a block's mark of the scene, the recognition stored as the
// first module's correction.

#include "SceneFixture.h"
#include "PropertyKeeper.h"
#include "SceneView.h"

#include "common/KWait.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CameraSettingParameter.h"
#include "process/KCutter.h"
#include "tests/support/VarnokTest.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KContourView.h"
#include "vision/KVisionView.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// Every test starts on platform 1 with one module whose marks lie at (10, 10) and (50, 30), and
// with the machine standing at the second. A test then only draws a mark into the scene, chooses
// the mode and calls the locator.
class BlockLocateScene : public SceneFixture
{
protected:
    void SetUp() override
    {
        // Before the status poll starts: its card client reads the environment.
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LIBRARY_PATH);
        SceneFixture::SetUp();
        kept.keep(CGlobalParameter::instance(), {"markPointBindMode"});
        kept.keep(CameraSettingParameter::instance(), {"maxRecognizeDelay"});
        kept.keep(KContourView::instance(), {"currentName"});
        CamSimEngine::instance()->setTimeScale(0);
        // The last test measures its timeout on a real clock, so waits run at full length.
        // TearDown sets the scale to 0.
        KWait::setTimeScale(1.0);
        KCutter::instance()->switchPlatform(1);
        prepareSceneView(view);
        ASSERT_FALSE(view->cameraName().isEmpty());
        CGlobalParameter::instance()->setMarkPointBindMode(false);
        CameraSettingParameter::instance()->setMaxRecognizeDelay(5000);

        MarkModule module;
        module.moduleNo = 1;
        module.markCount = 2;
        module.marks[0] = {10, 10, 0, 0};
        module.marks[1] = {50, 30, 0, 0};
        locator.modules = {module};
        // Names pair with marks by index, so the mark at (50, 30), index 1, belongs to
        // "blockMark".
        locator.templateNames = QStringList {QStringLiteral("first"), QStringLiteral("blockMark")};
        ASSERT_TRUE(standAt(50, 30));
    }
    void TearDown() override
    {
        // The live picture stops before the kept properties are restored and the base fixture goes
        // down.
        view->stopLive();
        view->setTypeIndex(0);
        kept.restore();
        KWait::setTimeScale(0.0);
        SceneFixture::TearDown();
        qunsetenv("VARNOK_MVS_LIBRARY");
    }

    KVisionView *view = KVisionView::instance();
    PropertyKeeper kept;
    CMarkLocatorAction locator;
    VarnokTest::ScriptedDialogs dialogs;
};

TEST_F(BlockLocateScene, TheRecognitionBecomesTheFirstModulesResult)
{
    // The drawn mark is off its nominal place by 50.12 - 50 = 0.12 in X and 29.95 - 30 = -0.05 in
    // Y, the offsets expected below.
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(50.12, 29.95, 0.5)));
    VarnokTest::MessageCapture log;
    ASSERT_TRUE(locator.syncLocateBlock(50, 30, 3));
    const ModuleResult &result = locator.modules[0].results[0];
    EXPECT_NEAR(result.offsetX, 0.12, 0.005);
    EXPECT_NEAR(result.offsetY, -0.05, 0.005);
    EXPECT_NEAR(result.angle, 0.0, 1e-9);
    // The block number in the log is the third argument of the call, here 3.
    EXPECT_EQ(log.count("第3个块同步定位切割识别结果: 平移量: X = 0.120, Y = -0.050, 旋转角度: 0.000"), 1);
    EXPECT_TRUE(locator.locatedPlatform1);
    EXPECT_EQ(view->typeIndex(), 0) << "no template outside the template mode";
}

TEST_F(BlockLocateScene, TemplateModeSelectsTheMarksModel)
{
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(50.12, 29.95, 0.5)));
    CGlobalParameter::instance()->setMarkPointBindMode(true);
    KContourView *contours = KContourView::instance();
    QSignalSpy named(contours, &KContourView::currentNameChanged);
    // The position is 0.005 off the stored mark on both axes, so the mark is matched within a
    // tolerance and not by equality.
    locator.syncLocateBlock(50.005, 29.995, 1);
    EXPECT_EQ(contours->currentName(), "blockMark");
    EXPECT_EQ(view->typeIndex(), 2);
    EXPECT_EQ(named.count(), 1);
}

TEST_F(BlockLocateScene, NoMarkInTimeLeavesThePlatformUnlocated)
{
    CameraSettingParameter::instance()->setMaxRecognizeDelay(300);
    CGlobalParameter::instance()->setMarkPointBindMode(true);
    KContourView::instance()->setCurrentName(QStringLiteral("unchanged"));
    // Set beforehand, so that the false expected below proves the failed call cleared it.
    locator.locatedPlatform1 = true;
    QElapsedTimer t;
    t.start();
    // A position matching no mark of the first module still waits.
    EXPECT_FALSE(locator.syncLocateBlock(70, 30, 2));
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_FALSE(locator.locatedPlatform1);
    EXPECT_EQ(KContourView::instance()->currentName(), "unchanged");
    // A failed recognition stores no offset in the module's first result.
    EXPECT_EQ(locator.modules[0].results[0].offsetX, 0.0);
}
