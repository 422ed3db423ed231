// The motor, platform and hardware dialogs (QML) on the real back-ends and
// the simulated card: the password, the fields and the saves that write the
// motors to the card.

#include "app/uiStyle.h"
#include "ServicePassword.h"
#include "automation/CapPara.h"
#include "layers/CStatusIO.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CHardwareConfigManager.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/Preferences.h"
#include "settings/KDeviceConfig.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/motion/CardSettingsFixture.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Adds to the card fixture a stored service password and a way to load a dialog with its
// back-ends. Tests usually load a view, unlock it, type into fields and then look at the managers,
// the parameters and the card's log.
class SettingsDialogs : public CardSettings
{
protected:
    void SetUp() override
    {
        CardSettings::SetUp();
        // Written before any dialog is loaded, so that unlock() has a password to match.
        ASSERT_TRUE(VarnokTest::writeServicePassword());
    }
    // Each pair gives the name under which the QML finds an object. The caller owns the view; the
    // objects behind it belong to the fixture or are singletons and must outlive it. A load
    // failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
    // value.
    std::unique_ptr<ParamTest::DialogView> load(const char *file)
    {
        auto view = std::make_unique<ParamTest::DialogView>(
            QString::fromLatin1(file),
            std::vector<std::pair<const char *, QObject *>>{
                {"motorParameter", motor},
                {"motorParaManager", motorManager},
                {"platformParameter", plat},
                {"platformParaManager", platManager},
                {"galvoParameter", GalvoSettingParameter::instance()},
                {"hardwareConfig", CHardwareConfig::instance()},
                {"hardwareConfigManager", CHardwareConfigManager::instance()},
                {"preferences", Preferences::instance()},
                {"statusIO", CStatusIO::instance()},
                {"globalParameter", CGlobalParameter::instance()},
                {"globalParaManager", CGlobalParaManager::instance()},
                {"capPara", CapPara::instance()},
                {"capParaManager", CapParaManager::instance()},
                {"uiStyle", &style}});
        EXPECT_TRUE(view->ready()) << view->errors().toStdString();
        return view;
    }
    void unlock(ParamTest::DialogView &view) { view.enterPassword(QStringLiteral("kom482")); }

    // A fixture member, so it outlives the views, which are local to the tests.
    uiStyle style;
};

} // namespace

TEST_F(SettingsDialogs, MotorDialog)
{
    VarnokTest::ScriptedDialogs dialogs;
    // Locked explicitly, so that the enabled state seen later comes from the password.
    motor->setCtrlEnable(false);
    auto view = load("MotorParameter.qml");
    ASSERT_TRUE(view->root());
    EXPECT_FALSE(view->item(QStringLiteral("field_motorSpeedX"))->isEnabled());
    EXPECT_TRUE(view->item(QStringLiteral("get_softPosLimitX"))->isVisible());

    unlock(*view);
    EXPECT_TRUE(motor->ctrlEnable());
    EXPECT_TRUE(view->item(QStringLiteral("field_motorSpeedX"))->isEnabled());
    view->type(QStringLiteral("field_motorSpeedX"), QStringLiteral("180"));
    view->type(QStringLiteral("field_softPosLimitY"), QStringLiteral("410.7"));
    view->type(QStringLiteral("field_measurePrecisionZ"), QStringLiteral("x"));
    // Typed values arrive in the manager at once. The whole-number limit drops its fraction, 410.7
    // giving 410 and not 411, and the letter typed for the precision leaves its 1000 in place.
    EXPECT_EQ(motorManager->motorSpeedX(), QStringLiteral("180"));
    EXPECT_EQ(motorManager->softPosLimitY(), 410);
    EXPECT_EQ(motorManager->measurePrecisionZ(), 1000.0);

    (*sim)->setMotorPosition(1, -12700.0);
    view->click(QStringLiteral("get_softNegLimitX"));
    // The card counts in thousandths: -12700 is -12.7, cut towards zero to -12. The button fills
    // the parameter itself, not just the manager.
    EXPECT_EQ(motor->softNegLimitX(), -12);

    // Save: stored, confirmed, then written to the card.
    (*sim)->clearLog();
    view->click(QStringLiteral("saveButton"));
    // The typed speed reaches the parameter through the save.
    EXPECT_EQ(motor->motorSpeedX(), QStringLiteral("180"));
    EXPECT_TRUE((*sim)->requests().contains("ver"));
    EXPECT_EQ(speedCommands(), defaultSpeeds);

    // Platform 2: the second platform's axes, no get buttons.
    plat->setCurPlatNo(2);
    // The fields are exchanged while events are processed, so the new one is waited for. find() is
    // used because it can report an absent field as null.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ParamTest::DialogView::find(view->root(), QStringLiteral("field_motorSpeedX2")) != nullptr; },
        2000));
    EXPECT_EQ(ParamTest::DialogView::find(view->root(), QStringLiteral("field_motorSpeedX")), nullptr);
    EXPECT_FALSE(view->item(QStringLiteral("get_softPosLimitX2"))->isVisible());
    view->type(QStringLiteral("field_motorManualSpeedW2"), QStringLiteral("66"));
    EXPECT_EQ(motorManager->motorManualSpeedW2(), QStringLiteral("66"));
}

TEST_F(SettingsDialogs, WrongPasswordKeepsTheFieldsLocked)
{
    VarnokTest::ScriptedDialogs dialogs;
    plat->setCtrlEnable(false);
    auto view = load("PlatformParameter.qml");
    // Differs from the text unlock() types in letter case only, so the comparison must be
    // case-sensitive.
    view->enterPassword(QStringLiteral("KOM482"));
    EXPECT_FALSE(plat->ctrlEnable());
    EXPECT_FALSE(view->item(QStringLiteral("field_locPosAbsX"))->isEnabled());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("密码输入错误！请重新输入。"));
}

TEST_F(SettingsDialogs, PlatformDialog)
{
    VarnokTest::ScriptedDialogs dialogs;
    // The starting machine type is fixed, because it decides which groups are visible; the end of
    // the test switches it to 3.
    CHardwareConfig::instance()->setAxisCtrlMode(0);
    auto view = load("PlatformParameter.qml");
    EXPECT_TRUE(view->item(QStringLiteral("deviceNameRow"))->isVisible());
    EXPECT_FALSE(view->item(QStringLiteral("cutHeadGroup"))->isVisible());
    unlock(*view);
    ASSERT_TRUE(plat->ctrlEnable());

    view->type(QStringLiteral("field_cutRangeRight"), QStringLiteral("640"));
    // So far the value is in the manager; the checks after the save look for it in the platform
    // parameter and the device configuration.
    EXPECT_EQ(platManager->cutRangeRight(), 640.0);
    (*sim)->setMotorPosition(1, 5000.0);
    (*sim)->setMotorPosition(2, 6000.0);
    GalvoSettingParameter::instance()->setIsSave(false);
    view->click(QStringLiteral("current_loc"));
    // The type tells which button set the position: 0 after this one, 1 after the camera's.
    EXPECT_EQ(plat->getAbsPosType(), 0);
    EXPECT_EQ(plat->locPosAbsX(), 5.0);
    EXPECT_EQ(plat->locPosAbsY(), 6.0);
    CameraSettingParameter::instance()->setOBSC_X(1.0);
    view->click(QStringLiteral("camera_fetch"));
    EXPECT_EQ(plat->getAbsPosType(), 1);
    // Axis 1 still stands at 5.0, and the camera offset of 1.0 is added to it.
    EXPECT_EQ(plat->fetchPosAbsX(), 6.0);

    (*sim)->clearLog();
    view->click(QStringLiteral("move_loc"));
    // The stored 5.0 goes back to the card in its own unit, as 5000.
    EXPECT_TRUE((*sim)->requests().contains("#1j=5000.0000"));

    view->click(QStringLiteral("saveButton"));
    EXPECT_EQ(plat->cutRangeRight(), 640.0);
    EXPECT_EQ(KDeviceConfig::instance()->cutRangeRight(), 640.0);
    // Only the latest message is compared, so earlier ones in this test do not matter.
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("保存成功"));

    // Platform 2 shows its own pairs; machine type 3 the cut-head group.
    plat->setCurPlatNo(2);
    CHardwareConfig::instance()->setAxisCtrlMode(3);
    // Again the fields change through the event loop, so the pair for platform 2 is waited for
    // before visibility is checked.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ParamTest::DialogView::find(view->root(), QStringLiteral("field_locPosAbsX2")) != nullptr; },
        2000));
    EXPECT_TRUE(view->item(QStringLiteral("cutHeadGroup"))->isVisible());
    EXPECT_FALSE(view->item(QStringLiteral("deviceNameRow"))->isVisible());
}

TEST_F(SettingsDialogs, HardwareDialogSaveWritesTheMotorsToTheCard)
{
    VarnokTest::ScriptedDialogs dialogs;
    auto view = load("HardwareConfigDialog.qml");
    (*sim)->clearLog();
    // Saved without entering the password or changing a field, so what is sent are the values
    // already held.
    view->click(QStringLiteral("saveButton"));
    const QList<QByteArray> sent = (*sim)->requests();
    ASSERT_TRUE(sent.contains("ver"));
    // An absent request has index -1. As "ver" is known to be present, this also fails when the
    // second request was never sent, not just when the order is wrong.
    EXPECT_GT(sent.indexOf("I124=100"), sent.indexOf("ver"));
    EXPECT_EQ(speedCommands(), defaultSpeeds);
}
