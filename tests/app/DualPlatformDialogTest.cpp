// The two-platform dialogs (QML) on the real production object, its manager,
// the parameter store and the simulated card: the fields and what they
// write, the password and the machine's locks, the reload and the start
// blocks.

#include "app/uiStyle.h"
#include "ServicePassword.h"
#include "automation/DualPlatAutoProcess.h"
#include "machineparams/CDualPlatformParaManager.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/Preferences.h"
#include "process/CProcessAction.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/motion/CardSettingsFixture.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The load, unload and loc positions of both platforms, X and Y each. SetUp writes them by name
// through setProperty, so each must match a manager property exactly: an unknown name would only
// create a dynamic property and leave the real position as it was.
const char *const kPositionKeys[] = {"loadPosAbsX1", "loadPosAbsY1", "unLoadPosAbsX1", "unLoadPosAbsY1",
                                     "locPosAbsX1",  "locPosAbsY1",  "loadPosAbsX2",   "loadPosAbsY2",
                                     "unLoadPosAbsX2", "unLoadPosAbsY2", "locPosAbsX2", "locPosAbsY2"};

// The tests follow values through three places: a field writes into the manager, a save carries
// the group on to the production object and the stored table, and hiding the parameter dialog on
// an idle machine takes the manager back to what was saved. dual, manager and process outlive a
// test, so SetUp and TearDown reset the locks and the machine type. A test calls load first, and
// unlock before it types into the locked areas.
class TwoPlatformDialogs : public CardSettings
{
protected:
    void SetUp() override
    {
        CardSettings::SetUp();
        ASSERT_TRUE(VarnokTest::writeServicePassword());
        // The machine type these dialogs work with: type 2 closes the parameter dialog and type 0
        // keeps the start block dialog shut, as the tests below check.
        CHardwareConfig::instance()->setAxisCtrlMode(1);
        process->setEnableProcessBtnCtrl(true);
        process->setEmergencyStopCtrl(true);
        // Every position 0, stored so, before the dialog shows.
        for (const char *key : kPositionKeys)
            manager->setProperty(key, 0.0);
        manager->setPlat1ProcessCount(0);
        manager->setPlat2ProcessCount(0);
        dual->setEnableBtnCtrl(false);
        // The order matters: the manager gets its zeros first, this call hands them to the
        // production object, and the save follows, so that all three agree when a dialog loads.
        dual->syncFromParaManager();
        ASSERT_TRUE(Preferences::instance()->saveDualPlatformParameters());
    }
    void TearDown() override
    {
        // The dialog goes first, so that the changes of lock and machine type below do not reach a
        // living view.
        view.reset();
        dual->setEnableBtnCtrl(false);
        CHardwareConfig::instance()->setAxisCtrlMode(0);
        CardSettings::TearDown();
    }
    void load(const char *file)
    {
        // Each pair gives an object the name under which the QML files use it, so a name changed
        // on one side only breaks the bindings.
        view = std::make_unique<ParamTest::DialogView>(
            QString::fromLatin1(file), std::vector<std::pair<const char *, QObject *>>{
                                           {"dualPlatAutoProcess", dual},
                                           {"dualPlatformParaManager", manager},
                                           {"processAction", process},
                                           {"preferences", Preferences::instance()},
                                           {"hardwareConfig", CHardwareConfig::instance()},
                                           {"uiStyle", &style}});
        // A failure here leaves load only; the calling test runs on with a view that is not ready.
        ASSERT_TRUE(view->ready()) << view->errors().toStdString();
    }
    void unlock()
    {
        view->enterPassword(QStringLiteral("kom482"));
        // Polled for up to two seconds, so the password check need not be finished when
        // enterPassword returns.
        ASSERT_TRUE(QTest::qWaitFor([this] { return dual->enableBtnCtrl(); }, 2000));
    }
    // isEnabled counts the parents too: an item reads as disabled as soon as the dialog's root is.
    bool enabled(const char *name) const { return view->item(QString::fromLatin1(name))->isEnabled(); }
    QString text(const char *name) const { return view->item(QString::fromLatin1(name))->property("text").toString(); }
    // Hides and shows the dialog again, as closing and reopening its window does.
    void hide() { view->root()->setVisible(false); }
    void show() { view->root()->setVisible(true); }

    // Declared before view and so destroyed after it, because the view is handed a pointer to it.
    uiStyle style;
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    CDualPlatformParaManager *manager = CDualPlatformParaManager::instance();
    CProcessAction *process = CProcessAction::instance();
    std::unique_ptr<ParamTest::DialogView> view;
};

} // namespace

TEST_F(TwoPlatformDialogs, EditsReachOnlyTheManagerUntilSaved)
{
    VarnokTest::ScriptedDialogs dialogs;
    load("DualPlatformParaDialog.qml");
    EXPECT_EQ(view->root()->property("title").toString(), QStringLiteral("双平台参数"));
    for (const char *area : {"platformGroup1", "platformGroup2", "arrayGroup", "modeGroup", "field_plat1ProcessCount"})
        EXPECT_FALSE(enabled(area)) << area;
    // The same five areas are checked before and after, so the password alone accounts for the
    // change.
    unlock();
    for (const char *area : {"platformGroup1", "platformGroup2", "arrayGroup", "modeGroup", "field_plat1ProcessCount"})
        EXPECT_TRUE(enabled(area)) << area;

    view->type(QStringLiteral("field_loadPosAbsX1"), QStringLiteral("12.5"));
    EXPECT_EQ(manager->loadPosAbsX1(), 12.5);
    // The production object must still hold the 0 from SetUp: typing alone may not move a position
    // that the machine works with.
    EXPECT_EQ(dual->loadPosAbsX1(), 0.0);
    // No number, nothing at all, a number with letters behind it, and one too large for a double:
    // each has to leave the 12.5 typed before.
    for (const char *bad : {"abc", "", "12abc", "1e999"}) {
        view->type(QStringLiteral("field_loadPosAbsX1"), QLatin1String(bad));
        EXPECT_EQ(manager->loadPosAbsX1(), 12.5) << bad;
    }
    view->type(QStringLiteral("field_numberX"), QStringLiteral("3"));
    view->type(QStringLiteral("field_numberY"), QStringLiteral("2.5")); // no whole count
    view->type(QStringLiteral("field_offsetY"), QStringLiteral("-7.25"));
    view->item(QStringLiteral("check_testMode"))->setProperty("checked", true);
    // Setting checked from code does not emit toggled, which Quick Controls keeps for the user's
    // own action, so the signal is invoked by hand to run the dialog's handler.
    QMetaObject::invokeMethod(view->item(QStringLiteral("check_testMode")), "toggled");
    EXPECT_EQ(manager->numberX(), 3);
    // Still the count from before: 2.5 is refused, neither rounded nor cut to 2.
    EXPECT_EQ(manager->numberY(), 1);
    EXPECT_EQ(manager->offsetY(), -7.25);
    EXPECT_TRUE(manager->testMode());
    EXPECT_EQ(dual->numberX(), 1);

    // Starts just before the save, so that the count of 1 below covers this save alone.
    VarnokTest::MessageCapture log;
    view->click(QStringLiteral("saveButton"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    EXPECT_EQ(log.count(QStringLiteral("双平台参数保存成功")), 1);
    EXPECT_EQ(dual->loadPosAbsX1(), 12.5);
    EXPECT_EQ(dual->numberX(), 3);
    EXPECT_TRUE(dual->testMode());
    // Read back from the stored table, because the objects in memory would look right even if
    // nothing had been written.
    const QJsonObject stored = ParamTest::storedTable(QStringLiteral("VarnokDualPlatformParaData"))
                                   .value("DualPlatformParameter")
                                   .toObject();
    EXPECT_EQ(stored.value("loadPosAbsX1").toDouble(), 12.5);
    EXPECT_EQ(stored.value("offsetY").toDouble(), -7.25);

    // Hiding locks the areas again.
    hide();
    EXPECT_FALSE(dual->enableBtnCtrl());
    show();
    // Showing the dialog again does not unlock it; the password is needed each time.
    EXPECT_FALSE(enabled("platformGroup1"));
}

TEST_F(TwoPlatformDialogs, TheMachineLocksTheWholeDialogAndOtherMachineTypesCloseIt)
{
    load("DualPlatformParaDialog.qml");
    EXPECT_TRUE(view->root()->isEnabled());
    process->setEmergencyStopCtrl(false);
    EXPECT_FALSE(view->root()->isEnabled());
    // Set back before the other flag drops, so that each flag is shown to lock the dialog on its
    // own.
    process->setEmergencyStopCtrl(true);
    process->setEnableProcessBtnCtrl(false);
    EXPECT_FALSE(view->root()->isEnabled());
    // The whole root is disabled, so not even the way to the password is open while the machine is
    // busy.
    EXPECT_FALSE(enabled("passwordButton"));
    process->setEnableProcessBtnCtrl(true);
    EXPECT_TRUE(view->root()->isEnabled());

    // Changed while the dialog is shown: it has to close by itself, without being asked to hide.
    CHardwareConfig::instance()->setAxisCtrlMode(2);
    EXPECT_FALSE(view->root()->isVisible());
}

TEST_F(TwoPlatformDialogs, ShowingAndHidingOnAnIdleMachineDropsUnsavedEdits)
{
    load("DualPlatformParaDialog.qml");
    unlock();
    view->type(QStringLiteral("field_unLoadPosAbsY2"), QStringLiteral("33"));
    view->type(QStringLiteral("field_plat2ProcessCount"), QStringLiteral("8"));
    EXPECT_EQ(manager->unLoadPosAbsY2(), 33.0);
    EXPECT_EQ(manager->plat2ProcessCount(), 8);
    hide();
    // Hiding reloads the saved group, so 33 and 8 fall back to the zeros stored in SetUp.
    EXPECT_EQ(manager->unLoadPosAbsY2(), 0.0);
    EXPECT_EQ(manager->plat2ProcessCount(), 0);
    EXPECT_EQ(text("field_unLoadPosAbsY2"), QStringLiteral("0"));

    // While the machine runs the group is not reloaded.
    show();
    // Set straight on the manager as an unsaved value. With the machine busy, the hide below must
    // leave 44 in place, where the idle one above brought back 0.
    manager->setUnLoadPosAbsY2(44);
    process->setEnableProcessBtnCtrl(false);
    hide();
    EXPECT_EQ(manager->unLoadPosAbsY2(), 44.0);
    process->setEnableProcessBtnCtrl(true);
}

TEST_F(TwoPlatformDialogs, PositionsAreTaughtAndMovedToOnTheCard)
{
    VarnokTest::ScriptedDialogs dialogs;
    load("DualPlatformParaDialog.qml");
    // A zero point away from the origin, so that a position counted from it would differ from the
    // absolute one the test expects.
    card()->SetZero(100, 5);
    (*sim)->setMotorPosition(1, 140500.0);
    (*sim)->setMotorPosition(2, 25250.0);
    unlock();
    view->click(QStringLiteral("current_load1"));
    // The motor position 140500 is taught as 140.5 and 25250 as 25.25, a factor of 1000. Counted
    // from the zero point they would be 40.5 and 20.25. The values reach the production object at
    // once, before any save.
    EXPECT_EQ(dual->loadPosAbsX1(), 140.5);
    EXPECT_EQ(dual->loadPosAbsY1(), 25.25);
    EXPECT_EQ(text("field_loadPosAbsX1"), QStringLiteral("140.5"));
    EXPECT_EQ(text("field_loadPosAbsY1"), QStringLiteral("25.25"));
    view->click(QStringLiteral("saveButton")); // the save keeps what was taught
    EXPECT_EQ(dual->loadPosAbsX1(), 140.5);
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokDualPlatformParaData"))
                  .value("DualPlatformParameter").toObject().value("loadPosAbsY1").toDouble(),
              25.25);
    // One message in all, from the save: teaching a position shows none.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));

    // Set on the production object without a save, so the move has to take its target from there.
    dual->setUnLoadPosAbsX1(120);
    dual->setUnLoadPosAbsY1(15);
    (*sim)->clearLog();
    view->click(QStringLiteral("move_unload1"));
    // The same factor the other way: 120 becomes 120000 for axis 1 and 15 becomes 15000 for axis
    // 2, again without the zero point. The log was cleared just before, so the list holds this
    // move's requests and nothing else.
    EXPECT_EQ((*sim)->requests(), (QList<QByteArray>{"#1j=120000.0000", "#2j=15000.0000"}));

    // Zeroing the counters reaches the store without a box.
    dual->setPlat1ProcessCount(9);
    EXPECT_EQ(manager->plat1ProcessCount(), 9) << "the count field writes every change into the manager";
    view->click(QStringLiteral("resetCountButton"));
    // The production object and the shown field must both return to 0 from the 9 set above.
    EXPECT_EQ(dual->plat1ProcessCount(), 0);
    EXPECT_EQ(text("field_plat1ProcessCount"), QStringLiteral("0"));
    EXPECT_EQ(dialogs.messages().size(), 1) << "no box of its own";
}

TEST_F(TwoPlatformDialogs, StartBlocksAreTakenWhenTheDialogCloses)
{
    dual->setStartBlockPlat1(1);
    dual->setStartBlockPlat2(1);
    // Cleared first, so that a true further down can only come from the dialog closing.
    dual->setArrayBlockSelectFinish(false);
    load("DualPlatStartBlockDialog.qml");
    EXPECT_EQ(view->root()->property("title").toString(), QStringLiteral("选择起始阵列"));
    EXPECT_EQ(text("field_startBlockPlat1"), QStringLiteral("1"));
    EXPECT_EQ(text("field_startBlockPlat2"), QStringLiteral("1"));
    hide(); // not opened by the production: nothing is taken
    EXPECT_FALSE(dual->arrayBlockSelectFinish());

    // The test plays the part of the production by emitting its signal. The dialog must be visible
    // on the next line without a wait, so its handler has to run within the emit.
    emit dual->startProcess();
    EXPECT_TRUE(view->root()->isVisible());
    view->item(QStringLiteral("field_startBlockPlat1"))->setProperty("text", QStringLiteral("3"));
    view->item(QStringLiteral("field_startBlockPlat2"))->setProperty("text", QStringLiteral("4"));
    view->click(QStringLiteral("okButton"));
    EXPECT_FALSE(view->root()->isVisible());
    EXPECT_EQ(dual->startBlockPlat1(), 3);
    EXPECT_EQ(dual->startBlockPlat2(), 4);
    EXPECT_TRUE(dual->arrayBlockSelectFinish());

    // A field that is no whole number leaves its block as it was.
    dual->setArrayBlockSelectFinish(false);
    emit dual->startProcess();
    // One text that is no number and one beyond the range of an int, whose largest value is
    // 2147483647. Blocks 3 and 4 from the round before have to survive both.
    view->item(QStringLiteral("field_startBlockPlat1"))->setProperty("text", QStringLiteral("x"));
    view->item(QStringLiteral("field_startBlockPlat2"))->setProperty("text", QStringLiteral("99999999999"));
    // Hidden without "okButton": once the production has opened the dialog, closing it in any way
    // ends the selection, even with unusable fields.
    hide();
    EXPECT_EQ(dual->startBlockPlat1(), 3);
    EXPECT_EQ(dual->startBlockPlat2(), 4);
    EXPECT_TRUE(dual->arrayBlockSelectFinish());

    // Other machine types do not open it.
    CHardwareConfig::instance()->setAxisCtrlMode(0);
    emit dual->startProcess();
    EXPECT_FALSE(view->root()->isVisible());
}

// The array grid inside the dialog: the stored grid as magenta cells with its
// corners, a click turning a cell green, and "数量" 3 and 2 with "保存"
// repainting six magenta cells.
TEST_F(TwoPlatformDialogs, TheArrayGridFollowsTheSavedCounts)
{
    VarnokTest::ScriptedDialogs dialogs;
    // Saved before the dialog loads, so that the first grid it paints is already 2 by 2.
    manager->setNumberX(2);
    manager->setNumberY(2);
    dual->syncFromParaManager();
    ASSERT_TRUE(Preferences::instance()->saveDualPlatformParameters());
    load("DualPlatformParaDialog.qml");
    // Reads the pixel at the centre of a cell from a grab of the window, so it tests what is
    // painted and not a property. For a cell that does not exist it returns an invalid colour,
    // which the checks below use as "no such cell".
    const auto colour = [this](int k) {
        QQuickItem *cell = view->find(view->root(), QStringLiteral("cell_%1").arg(k));
        if (!cell)
            return QColor();
        const QPointF centre = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2));
        return QColor(view->view()->grabWindow().pixel(centre.toPoint()));
    };
    const QColor magenta(255, 0, 255), green(0, 255, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(colour(k), magenta) << k;
    // Two by two gives cells 0 to 3, so cell 4 must be missing.
    EXPECT_EQ(colour(4), QColor());
    // A corner reads as column, then row, with the rows counted from the bottom: in a grid of 2 by
    // 2 the top left is (1,2) and the bottom right (2,1).
    EXPECT_EQ(text("cornerTopLeft"), QStringLiteral("(1,2)"));
    EXPECT_EQ(text("cornerBottomRight"), QStringLiteral("(2,1)"));

    // Clicked before unlock: choosing cells does not need the password, unlike the count fields.
    view->click(QStringLiteral("cell_1"));
    // Polled, because the new colour only shows in a grab after the window has repainted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return colour(1) == green; }, 5000));
    EXPECT_EQ(dual->arrayState(), QStringList({"array", "notArray", "array", "array"}));

    unlock();
    view->type(QStringLiteral("field_numberX"), QStringLiteral("3"));
    view->type(QStringLiteral("field_numberY"), QStringLiteral("2"));
    view->click(QStringLiteral("saveButton"));
    // Three by two makes six cells, so a visible cell 5, the last one, means that the new grid is
    // there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return colour(5).isValid(); }, 5000));
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(colour(k), magenta) << k;
    EXPECT_EQ(text("cornerTopRight"), QStringLiteral("(3,2)"));
    // Saving new counts starts the array afresh: cell 1, taken out above, is "array" again.
    EXPECT_EQ(dual->arrayState(), QStringList({"array", "array", "array", "array", "array", "array"}));
}
