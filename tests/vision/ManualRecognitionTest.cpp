// The vision dialog's manual recognition on the simulated machine: the card
// simulator with its camera scene and status poll, the real locator and
// vision view, boxes answered by script, waits time-scaled.

#include "LocatingMachine.h"
#include "PropertyKeeper.h"
#include "SceneFixture.h"
#include "SceneView.h"

#include "common/KWait.h"
#include "machineparams/CHardwareConfig.h"
#include "process/KCutter.h"
#include "tests/support/VarnokTest.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KVisionView.h"

#include <QSignalSpy>
#include <QVector>

#include <gtest/gtest.h>

class ManualRecognition : public SceneFixture
{
protected:
    void SetUp() override
    {
        // Before the status poll starts: its card client reads the environment.
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LIBRARY_PATH);
        SceneFixture::SetUp();
        LocatingMachine::setUp(kept);
        kept.keep(hw, {"axisCtrlMode", "gpioOutput"});
        CamSimEngine::instance()->setTimeScale(0);
        KWait::setTimeScale(0.05);
        KCutter::instance()->switchPlatform(1);
        prepareSceneView(view);
        ASSERT_FALSE(view->cameraName().isEmpty());
        hw->setAxisCtrlMode(0);
        // The buzzer (output function 3) on port 3.
        QList<int> outputs = QVector<int>(21, -1).toList();
        outputs[3] = 3;
        hw->setGpioOutput(outputs);
        card.SetZero(0, 0);

        // One module of two marks; the scene holds only the first, a little off.
        MarkModule module;
        module.moduleNo = 1;
        module.status = QStringLiteral("[N]");
        module.markCount = 2;
        module.marks[0] = {0, 0, 0, 0};
        module.marks[1] = {5, 0, 0, 0};
        locator.modules = {module};
        ASSERT_TRUE(addMark(CardSimSceneMark::circle(0.1, -0.05, 0.5)));
        sim->clearLog();
    }
    void TearDown() override
    {
        view->stopLive();
        kept.restore();
        SceneFixture::TearDown();
        // Once the status poll has stopped.
        qunsetenv("VARNOK_MVS_LIBRARY");
    }
    // The buzzer's states as the GP output word was written ("M39=<v>").
    QList<bool> buzzer() const
    {
        QList<bool> states;
        for (const QByteArray &r : requests())
            if (r.startsWith("M39="))
                states << ((r.mid(4).toInt() >> 3) & 1);
        return states;
    }
    QStringList boxes() const
    {
        QStringList texts;
        for (const KInteraction::MessageRequest &m : dialogs.messages())
            texts << m.text;
        return texts;
    }

    KVisionView *view = KVisionView::instance();
    CHardwareConfig *hw = CHardwareConfig::instance();
    PropertyKeeper kept;
    VarnokTest::ScriptedDialogs dialogs;
    CMarkLocatorAction locator;
};

// The selected mark under the camera: its actual point and cell, the
// buzzer pulse; the current row follows without telling the table.
TEST_F(ManualRecognition, TheSelectedMarkIsRecognisedWhereTheCameraStands)
{
    ASSERT_TRUE(standAt(0, 0));
    locator.setCurrentIndex(1);
    locator.setSelectIndex(0);
    QSignalSpy current(&locator, &CMarkLocatorAction::currentIndexChanged);
    QSignalSpy cells(&locator, &CMarkLocatorAction::setTableData);
    locator.markLocatorManualRecognition();

    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_EQ(locator.currentIndex(), 0);
    EXPECT_EQ(current.count(), 0);
    const MarkModule &module = locator.modules.at(0);
    EXPECT_TRUE(module.recognized[0]);
    EXPECT_FALSE(module.recognized[1]);
    EXPECT_NEAR(module.marks[0].actualX, 0.1, 0.01);
    EXPECT_NEAR(module.marks[0].actualY, -0.05, 0.01);
    ASSERT_EQ(cells.count(), 1);
    EXPECT_EQ(cells.at(0).at(0).toInt(), 0);
    EXPECT_EQ(cells.at(0).at(1).toString(), QStringLiteral("(0.10,-0.05)"));
    EXPECT_EQ(cells.at(0).at(2).toInt(), 259);
    // On at once, off after the pulse.
    EXPECT_TRUE(waitFor([&] { return buzzer() == QList<bool>{true, false}; })) << buzzer().size();
}

// A mark the camera does not see: one box, the time-out's (the failure box
// would only repeat it); nothing recognised. Without marks nothing happens.
TEST_F(ManualRecognition, AMissingMarkFailsWithOneBox)
{
    ASSERT_TRUE(standAt(5, 0));
    locator.setSelectIndex(1);
    locator.markLocatorManualRecognition();
    EXPECT_EQ(boxes(), (QStringList{"识别失败，超时退出！"}));
    EXPECT_FALSE(locator.modules.at(0).recognized[1]);
    EXPECT_TRUE(buzzer().isEmpty());

    locator.modules.clear();
    locator.markLocatorManualRecognition();
    EXPECT_EQ(boxes().size(), 1);
}
