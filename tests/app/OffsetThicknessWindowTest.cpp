// Two roads of the main window to back-ends no other window reached: the
// offset dialog ("偏移补偿") from the overall-offset dialog, which saves the
// reduce/expand values it holds; and the board thickness below the Z axis of
// the machine panel's jog panel, measured and moved to on the simulated card.

#include "MainWindowSupport.h"

#include "layers/CUserParaConfig.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "tests/process/CutterFixture.h"

#include <QFile>
#include <QTest>

using MainWindowTest::Window;

namespace {

// An administrator at an idle machine whose platform may move.
void readyMachine()
{
    CProcessAction *process = CProcessAction::instance();
    process->setEnableProcessBtnCtrl(true);
    process->setEmergencyStopCtrl(true);
    process->setEnableMarkLocateBtnCtrl(true);
    AdminLogin::instance()->setUser({true, false, false});
    AdminLogin::instance()->setButtonEnable({true, true, true, true, true, true, true, true});
}

class ShellRoads : public CutterFixture
{
protected:
    void SetUp() override
    {
        VarnokFile::instance()->closeDatabase();
        QFile::remove(QStringLiteral("VarnokCut.db"));
        CutterFixture::SetUp();
        // A fresh parameter store.
        VarnokFile::instance()->openDatabase();
        for (int i = 0; i < VarnokFile::TableCount; ++i)
            ASSERT_TRUE(VarnokFile::instance()->createTable(QStringLiteral("{}"), i));
        hw->setHaveAxisZ(true);
        CGlobalParameter::instance()->setNoUseAxisZ(false);
        KCutter::instance()->switchPlatform(1);
        readyMachine();
    }
};

} // namespace

TEST_F(ShellRoads, OverallOffsetOpensTheOffsetDialogWhichSavesItsValues)
{
    VarnokTest::ScriptedDialogs dialogs;
    Window w(false);
    ASSERT_TRUE(w.window);
    w.object(QStringLiteral("mainTop"))->setProperty("currentTab", 0);
    QCoreApplication::processEvents();
    QObject *overall = w.dialog(QStringLiteral("OverallOffsetDialog.qml"));
    auto *offset = qobject_cast<QQuickWindow *>(w.dialog(QStringLiteral("OffsetDialog.qml")));
    ASSERT_TRUE(overall && offset);

    ASSERT_TRUE(w.click(QStringLiteral("button_overallOffset")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return overall->property("visible").toBool(); }, 3000));
    ASSERT_TRUE(w.click(QStringLiteral("overallOffsetToOffset")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(offset));
    // The two edit the same manager: the one left behind is closed.
    EXPECT_FALSE(overall->property("visible").toBool());

    // The coil dialog has a field of that name too.
    QSet<QObject *> seen;
    auto *field = qobject_cast<QQuickItem *>(
        MainWindowTest::findObject(offset, QStringLiteral("field_reduceExpandX"), seen));
    ASSERT_TRUE(field);
    // Typed as the operator types.
    const QPointF centre = field->mapToScene(QPointF(field->width() / 2, field->height() / 2));
    QTest::mouseClick(offset, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QMetaObject::invokeMethod(field, "selectAll");
    for (const char key : QByteArray("0.25"))
        QTest::keyClick(offset, key);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("0.25"));
    ASSERT_TRUE(w.click(QStringLiteral("check_useReduceExpand")));
    ASSERT_TRUE(w.click(QStringLiteral("offsetSave")));
    EXPECT_DOUBLE_EQ(CUserParaConfig::instance()->reduceExpandX(), 0.25);
    EXPECT_TRUE(CUserParaConfig::instance()->useReduceExpand());
    // In the store: a reload of the manager brings the values back.
    CUserParaManager::instance()->setReduceExpandX(0);
    Preferences::instance()->userParaConfigInit();
    EXPECT_DOUBLE_EQ(CUserParaManager::instance()->reduceExpandX(), 0.25);
}

TEST_F(ShellRoads, TheJogPanelMeasuresTheBoardThicknessAndMovesToItsFocus)
{
    CameraSettingParameter::instance()->setHeadHeight(10);
    CUserParaConfig::instance()->setFocusOffset(0);
    CUserParaManager::instance()->setFocusOffset(0);
    Window w(false);
    ASSERT_TRUE(w.window);
    QQuickItem *row = w.item(QStringLiteral("thicknessFocusRow"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isEnabled());

    // The head stands at Z 12.5 over the board: 2.5 above the head height.
    sim->setMotorPosition(3, 12500);
    ASSERT_TRUE(w.click(QStringLiteral("thicknessMeasureButton")));
    EXPECT_DOUBLE_EQ(CUserParaConfig::instance()->focusOffset(), 2.5);
    EXPECT_EQ(w.object(QStringLiteral("thicknessLabel"))->property("text").toString(), QStringLiteral("2.5"));
    // Kept by the next save of any dialog, and stored at once.
    EXPECT_DOUBLE_EQ(CUserParaManager::instance()->focusOffset(), 2.5);
    CUserParaManager::instance()->setFocusOffset(0);
    Preferences::instance()->userParaConfigInit();
    EXPECT_DOUBLE_EQ(CUserParaManager::instance()->focusOffset(), 2.5);

    // From elsewhere, "到焦点" sends Z to the head height over that board.
    sim->setMotorPosition(3, 0);
    sim->clearLog();
    ASSERT_TRUE(w.click(QStringLiteral("thicknessMoveButton")));
    EXPECT_EQ(target(3), QByteArray("12500"));

    // A machine that does not use its Z axis offers neither.
    CGlobalParameter::instance()->setNoUseAxisZ(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(row->isEnabled());
}
