// The main window's regions, dialog loaders, ribbon, left toolbar, shortcuts
// and close, driven by clicks and keys on the loaded main.qml.

#include "MainWindowSupport.h"

#include "ScreenshotCheck.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "flycut/Fly2DCutPara.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "automation/DualPlatAutoProcess.h"
#include "process/CProcessAction.h"
#include "settings/KUserSetting.h"

#include <QRegExp>
#include <QSignalSpy>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTranslator>

// Loads the main window for a test, brings the singletons behind it into a known state and then
// acts on it by object name with clicks, keys and invoked methods. What follows is read back from
// QML properties, item visibility, the singletons themselves or a list of recorded calls. The
// tests that compare such call lists build their Window with true; the others pass false and look
// at the real dialogs, settings or documents. The singletons outlive a window, so a state set in
// one test is still there in the next, and setMachine puts back the process, login and tab states
// it covers.
static void initTranslations()
{
    // Q_INIT_RESOURCE declares a function in the scope where it is expanded, so it may not stand
    // inside a namespace. That is why this helper comes before the anonymous namespace that holds
    // the others.
    Q_INIT_RESOURCE(varnok_translations);
}

using MainWindowTest::Window;

namespace {


// Position counts here: entry i is compared with entry i of the window's dialogFiles, whose size
// must be 54, the number of names listed. A new dialog has to go to the same place in both lists,
// and the 54 has to follow. The spelling counts too, as with DeviceParamerter.qml, because the
// name is used to build both the resource path and the object name of the loader.
const QStringList dialogOrder = {
    "EditDataDialog.qml", "CraftLeadDialog.qml", "StatusIODialog.qml", "VisionDialog.qml", "LayerSettingDialog.qml",
    "GalvoCaliDialog.qml", "DrawTextDialog.qml", "DrawCodeDialog.qml", "DrawHatchDialog.qml", "AutoFocus.qml",
    "SharpnessAutoFocus.qml", "AreaCali.qml", "MotionCtrlCmd.qml", "MotionCtrlDialog.qml", "DeviceParamerter.qml",
    "DataCopy.qml", "SplitBlockDialog.qml", "ArrayProcess.qml", "BlockSelect.qml", "UserSettingDialog.qml",
    "HardwareConfigDialog.qml", "EditCustomActionDialog.qml", "MccLogDialog.qml", "SplitBlockCustomDialog.qml",
    "FreeSplitBlockDialog.qml", "ManualSplitBlockDialog.qml", "ShowRangeDialog.qml", "VersionDialog.qml",
    "GroupMarkLocate.qml", "AdminDialog.qml", "PowerCheckDialog.qml", "PowerCheckDialog2.qml",
    "LogRecordDialog.qml", "Fly2DCutDialog.qml", "CapTaskmgrDialog.qml", "CapPlatformDialog.qml",
    "FlyCutParaDialog.qml", "CapLogDialog.qml", "CapParaDialog.qml", "ReduceExpandDialog.qml",
    "Fly2DPreviewDialog.qml", "DatumSettingDialog.qml", "AxisReturnHomeDialog.qml", "CutHeadHeightDialog.qml",
    "LocatorAttributeDialog.qml", "ChamferDialog.qml", "DualPlatformParaDialog.qml",
    "DualPlatStartBlockDialog.qml", "OffsetDialog.qml", "CutTestDialog.qml", "OverallOffsetDialog.qml",
    "PlatformCaliDialog.qml", "DoubleCutParaDialog.qml", "DrawDataDialog.qml"};

// The dialog documents in the resources, in loader order; every other loader
// stays empty. Taken from the resources so that each new dialog is checked.
QStringList presentDialogs()
{
    QStringList present;
    // The ":/" prefix sends QFile to the resource system, so a document lying on disk but not
    // built into the resources counts as absent.
    for (const QString &file : dialogOrder)
        if (QFile::exists(QStringLiteral(":/") + file))
            present << file;
    return present;
}

// An administrator at an idle machine with every tab allowed.
void setMachine(bool idle, bool noStop, int level = 0)
{
    CProcessAction::instance()->setEnableProcessBtnCtrl(idle);
    CProcessAction::instance()->setEmergencyStopCtrl(noStop);
    // The level is the index of the single true flag: 0 gives {true, false, false}, the
    // administrator, and 2 gives {false, false, true}, the operator. It has to stay within 0 to 2,
    // since QList's operator[] does not grow the list.
    QList<bool> user{false, false, false};
    user[level] = true;
    AdminLogin::instance()->setUser(user);
    // The eight tab flags are set true on each call, so a test that wants a tab barred has to bar
    // it after setMachine, as the login test does with tab 2.
    AdminLogin::instance()->setButtonEnable(QList<bool>({true, true, true, true, true, true, true, true}));
}

QObject *topRegion(Window &w) { return w.object(QStringLiteral("mainTop")); }

void showTab(Window &w, int tab)
{
    // Writes the property directly and so does not pass through the tab's header, which may be
    // barred. The events are processed before returning because a page that has just become
    // visible still has to be laid out before a click can be aimed at one of its buttons.
    topRegion(w)->setProperty("currentTab", tab);
    QCoreApplication::processEvents();
}

// Clicks a button of the ribbon's tab (or of the left toolbar with tab -1)
// and gives the recorded calls.
QStringList clickRecorded(Window &w, int tab, const QString &name)
{
    if (tab >= 0)
        showTab(w, tab);
    // With the operation at "none", the button's own assignment is a real change even when the
    // case before left the same value; button_drawText and button_drawCode, for example, both
    // assign "select". The calls are cleared after this write so that it does not show up in the
    // list under test.
    w.recorded("actionDispatch")->setProperty("currentOperation", QStringLiteral("none"));
    w.clearCalls();
    // An EXPECT is used because ASSERT macros return without a value and do not compile in a
    // function that returns a list. After a failed click the calls are still returned, and the
    // comparison in the caller then reports the case as well.
    EXPECT_TRUE(w.click(name)) << name.toStdString();
    return w.calls();
}

// Opens a menu by its button and clicks one of its entries.
bool clickMenuEntry(Window &w, const QString &button, const QString &menu, const QString &entry)
{
    if (!w.click(button))
        return false;
    // The popup is looked up after the button's click. A missing button, a missing menu, a menu
    // that does not open in time and a missing entry all give false, so that the caller's
    // ASSERT_TRUE stops the test at the menu concerned.
    QObject *popup = w.object(menu);
    if (!popup)
        return false;
    // The "opened" property of a popup turns true when its enter transition is over. Clicking
    // sooner could hit an entry that is still moving, so the helper waits for it for up to three
    // seconds.
    if (!QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 3000))
        return false;
    return w.click(entry);
}

} // namespace

TEST(MainRibbon, RegionsAndDialogsLoadWithThePublishedObjects)
{
    // Hidden before the window is loaded, so that the property list starts with width 0 and the
    // left toolbar at x = 0. The same property is switched on further down to see the toolbar
    // being pushed aside.
    CUserParaConfig::instance()->setVisiblePropertyList(false);
    Window w(false);
    ASSERT_TRUE(w.window);

    // The ribbon and the toolbar are here; the other regions' documents are
    // not (yet) and leave their places empty.
    auto loader = [&](const char *file) { return w.call("region", QString::fromLatin1(file)).value<QObject *>(); };
    for (const char *file : {"MainTop.qml", "MainLeft.qml"})
        EXPECT_EQ(loader(file)->property("status").toInt(), 1) << file; // Loader.Ready
    // A region whose document loads is passed over here, and one whose document does not load must
    // have a null item. The check therefore holds both before and after such a document joins the
    // resources.
    for (const char *file : {"MainView.qml", "MainRight.qml", "MainBottom.qml", "MainStatusBar.qml",
                             "PropertyBarListDialog.qml"}) {
        if (loader(file)->property("status").toInt() != 1)
            EXPECT_EQ(loader(file)->property("item").value<QObject *>(), nullptr) << file;
    }

    // Geometry of the frame at 1920 x 1080.
    auto rect = [&](const char *name) {
        // An item's own x and y are relative to its parent. Mapping its origin to the scene gives
        // window coordinates, in which regions with different parents can be compared.
        auto *item = w.item(QString::fromLatin1(name));
        return QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height()));
    };
    EXPECT_EQ(rect("region_MainTop"), QRectF(0, 0, 1920, 136));
    EXPECT_EQ(rect("region_MainStatusBar"), QRectF(0, 1050, 1920, 30));
    EXPECT_EQ(rect("region_PropertyBarListDialog").width(), 0);
    // The height is what the two bars leave over: 1080 - 136 for the ribbon - 30 for the status
    // bar = 914.
    EXPECT_EQ(rect("region_MainLeft"), QRectF(0, 136, 32, 914));
    EXPECT_EQ(rect("region_MainRight"), QRectF(1920 - 349, 136, 349, 914));
    // The view takes the width between the toolbar and the right column, 1920 - 349 - 32 = 1539,
    // and leaves 150 pixels of the 914 below it for the bottom region, so it is 764 high.
    EXPECT_EQ(rect("region_MainView"), QRectF(32, 136, 1920 - 349 - 32, 914 - 150));
    // The bottom region starts 3 pixels under the view, at 136 + 914 - 150 + 3 = 903, and reaches
    // the status bar at 1050, so 147 of the 150 pixels are its own.
    EXPECT_EQ(rect("region_MainBottom").top(), 136 + 914 - 150 + 3);
    EXPECT_EQ(rect("region_MainBottom").bottom(), 1050);
    CUserParaConfig::instance()->setVisiblePropertyList(true);
    // The width of the property list depends on the language: 285 for 0, English, and 261 for 1,
    // Chinese. Here the toolbar's left edge must equal that width, which shows that the list
    // pushes it and does not cover it. The loop ends with language 1 set.
    for (const auto &[language, width] : {std::pair{0, 285}, std::pair{1, 261}}) {
        CUserParaConfig::instance()->setLanguage(language);
        QCoreApplication::processEvents();
        EXPECT_EQ(rect("region_PropertyBarListDialog").width(), width);
        EXPECT_EQ(rect("region_MainLeft").left(), width);
    }
    // Rounding is to three decimals: 12.34567 becomes 12.346. The comparison is exact, so the
    // function has to give the very double that the literal 12.346 stands for.
    EXPECT_EQ(w.call("round", 12.34567).toDouble(), 12.346);

    // The dialog loaders in their order; the documents present are created,
    // hidden; the others leave their loaders empty.
    const QVariantList files = w.window->property("dialogFiles").toList();
    // An ASSERT, because the loop below reads files.at(i) for each name in dialogOrder, and an
    // index past the end of a shorter list would abort the whole program.
    ASSERT_EQ(files.size(), 54);
    for (int i = 0; i < dialogOrder.size(); ++i) {
        const QString &file = dialogOrder.at(i);
        EXPECT_EQ(files.at(i).toString(), file);
        QObject *dialogLoader = w.object(QStringLiteral("dialogLoader_") + file);
        ASSERT_TRUE(dialogLoader) << file.toStdString();
        QObject *dialog = w.dialog(file);
        // A present document has to exist from the start, merely hidden, so that a button needs
        // only to show it. For an absent one, Window::dialog must give null; the fixed-size test
        // further down relies on that null to skip dialogs.
        if (presentDialogs().contains(file)) {
            EXPECT_EQ(dialogLoader->property("status").toInt(), 1) << file.toStdString();
            ASSERT_TRUE(dialog) << file.toStdString();
            EXPECT_FALSE(dialog->property("visible").toBool()) << file.toStdString();
        } else {
            EXPECT_EQ(dialogLoader->property("item").value<QObject *>(), nullptr) << file.toStdString();
            EXPECT_EQ(dialog, nullptr) << file.toStdString();
        }
    }

    // Nothing but the absent documents' load failures.
    QStringList absent = dialogOrder;
    // Starting from the full order and taking out what is present leaves the names that may fail
    // to load. The five region documents are added without a look in the resources, so a failure
    // of theirs is accepted too.
    for (const QString &file : presentDialogs())
        absent.removeAll(file);
    absent << "MainView.qml" << "MainRight.qml" << "MainBottom.qml" << "MainStatusBar.qml"
           << "PropertyBarListDialog.qml";
    // A warning passes if it names the qrc:/ path of an absent document. Anything else, such as a
    // binding error inside a dialog that did load, fails the test with its text.
    for (const QString &warning : w.warnings) {
        bool isLoadFailure = false;
        for (const QString &file : absent)
            isLoadFailure |= warning.contains(QStringLiteral("qrc:/") + file);
        EXPECT_TRUE(isLoadFailure) << warning.toStdString();
    }
}

TEST(MainRibbon, SelectionGroupCollapsesBelow1128PixelsOfWindowWidth)
{
    setMachine(true, true);
    // One pixel below the limit; the later resize to 1128 is the first width at which the full
    // group must come back.
    Window w(false, QSize(1127, 800));
    ASSERT_TRUE(w.window);
    // The login signal moves the ribbon to tab 0, where the selection groups are. It is sent after
    // loading because it can only reach a window that exists. Without it the page would stay
    // hidden, and isVisible, which takes the parents into account, would be false for both groups.
    emit AdminLogin::instance()->login();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.item("group_selectCompact")->isVisible());
    EXPECT_FALSE(w.item("group_select")->isVisible());

    // The menu is opened while the window is still narrow, so that the resize takes away the
    // button it belongs to. The last check then sees that the open menu goes too and does not stay
    // on the screen alone.
    ASSERT_TRUE(w.click("button_selectCompact"));
    QObject *menu = w.object("compactSelectMenu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 3000));

    w.resize(QSize(1128, 800));
    EXPECT_FALSE(w.item("group_selectCompact")->isVisible());
    EXPECT_TRUE(w.item("group_select")->isVisible());
    // Waits on "visible" and not on "opened": a popup stays visible until its exit transition has
    // finished, and what matters here is that it is really off the screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 3000));
}

TEST(MainRibbon, TabsFollowTheLoginAndTheAllowedHeaders)
{
    setMachine(true, true);
    for (const bool first : {true, false}) {
        // Set before the window is built, since the ribbon is checked straight after loading and
        // its login tab has to be there, or be missing, from the start.
        AdminLogin::instance()->setFristLogin(first);
        Window w(false);
        ASSERT_TRUE(w.window);
        QObject *top = topRegion(w);
        // Tab 7 is current at the start in both rounds. When it is not the first login, however,
        // its header does not exist and its page is hidden. As pages 0 to 6 are hidden as well, no
        // page is then shown until a tab is clicked or the login signal comes.
        EXPECT_EQ(top->property("currentTab").toInt(), 7);
        EXPECT_EQ(w.object("ribbonTab_7") != nullptr, first) << first;
        EXPECT_NE(w.object("ribbonTab_6"), nullptr);
        EXPECT_EQ(w.item("page_7")->isVisible(), first);
        for (int page = 0; page < 7; ++page)
            EXPECT_FALSE(w.item(QStringLiteral("page_%1").arg(page))->isVisible()) << page;

        QList<bool> allowed({true, true, true, true, true, true, true, true});
        // The index is the tab number. Clicking the barred tab 2 still returns true and leaves
        // currentTab at 7, so the result of click says nothing about an effect; the property has
        // to be read afterwards. The click on tab 3 shows that the other headers still work.
        allowed[2] = false;
        AdminLogin::instance()->setButtonEnable(allowed);
        ASSERT_TRUE(w.click("ribbonTab_2"));
        EXPECT_EQ(top->property("currentTab").toInt(), 7);
        ASSERT_TRUE(w.click("ribbonTab_3"));
        EXPECT_EQ(top->property("currentTab").toInt(), 3);
        EXPECT_TRUE(w.item("page_3")->isVisible());

        // Sent while tab 3 is current, so the jump to 0 cannot be mistaken for a tab that was
        // already there. The property is read at once, which requires the handler to run within
        // the emit.
        emit AdminLogin::instance()->login();
        EXPECT_EQ(top->property("currentTab").toInt(), 0);
        EXPECT_TRUE(w.item("page_0")->isVisible());
    }
}

TEST(MainRibbon, ButtonsGiveTheirCallsInOrder)
{
    setMachine(true, true);
    AdminLogin::instance()->setFristLogin(true);
    Window w(true);
    ASSERT_TRUE(w.window);
    // In block mode this warning is the entire expected list of an editing button: no reset and no
    // change of the operation may come before or after it.
    const QString blockWarning = QStringLiteral("messageBox.qmlWarning:块模式下不可编辑！");
    // The whole list is compared, so a call too many or two calls swapped fail as surely as a
    // missing one. An entry reads object.method with the argument after a colon, or
    // object.property=value for a write. Buttons that work differently in block mode have a second
    // row; tool_manualSort is the reverse of the editing tools, as it starts sorting in block mode
    // and otherwise merely resets.
    const struct
    {
        int tab; // -1: the left toolbar
        const char *button;
        bool blockMode;
        QStringList calls;
    } cases[] = {
        {0, "button_showCentre", false, {"drawingView.fitCutRange", "markAction.updateList", "blockModelView.update"}},
        {0, "button_selectAll", false, {"actionDispatch.selectAll"}},
        {0, "button_selectInverted", false, {"actionDispatch.selectInverted"}},
        {0, "button_selectSize", false, {"dataModelManger.selectSize"}},
        {0, "button_selectClear", false, {"actionDispatch.reset"}},
        {0, "button_selectCut", false, {"dataModelManger.slectCutted"}},
        {0, "button_selectNotCut", false, {"dataModelManger.slectNoCutted"}},
        {1, "button_undo", false, {"actionDispatch.undo", "markAction.updateList"}},
        {1, "button_redo", false, {"actionDispatch.redo", "markAction.updateList"}},
        {1, "button_mergePolyline", false, {"actionDispatch.mergePolyline", "markAction.updateList"}},
        {1, "button_mergePolyline", true, {blockWarning}},
        {1, "button_splitPolyline", false, {"actionDispatch.splitPolyline", "markAction.updateList"}},
        {1, "button_splitPolyline", true, {blockWarning}},
        {1, "button_group", false, {"actionDispatch.groupSelected", "markAction.updateList"}},
        {1, "button_ungroup", false, {"actionDispatch.breakupSelected", "markAction.updateList"}},
        {2, "button_draw_circle", false,
         {"actionDispatch.reset", "drawingView.notifyDrawInfo:画圆：请指定圆心，右键可以更多设置",
          "actionDispatch.currentOperation=drawCircle"}},
        {2, "button_draw_line", false,
         {"actionDispatch.reset", "drawingView.notifyDrawInfo:画直线：请指定起点",
          "actionDispatch.currentOperation=drawLine"}},
        {2, "button_draw_rect", false,
         {"actionDispatch.reset", "drawingView.notifyDrawInfo:画矩形：请指定起点",
          "actionDispatch.currentOperation=drawRect"}},
        {2, "button_draw_runway", false,
         {"actionDispatch.reset", "drawingView.notifyDrawInfo:画跑道：请指定起点",
          "actionDispatch.currentOperation=drawRunway"}},
        {2, "button_draw_arc", false,
         {"actionDispatch.reset", "drawingView.notifyDrawInfo:画圆弧：请指定圆心，右键可以更多设置",
          "actionDispatch.currentOperation=drawArc"}},
        {2, "button_draw_polyline", false,
         {"actionDispatch.reset", "drawingView.notifyDrawInfo:画多段线：请指定起点，右键可以更多设置",
          "actionDispatch.currentOperation=drawPolyline"}},
        {2, "button_draw_ellipse", false,
         {"actionDispatch.reset", "drawingView.notifyDrawInfo:画椭圆：请指定中心，右键可以更多设置",
          "actionDispatch.currentOperation=drawEllipse"}},
        {2, "button_draw_point", false,
         {"actionDispatch.reset", "drawingView.notifyDrawInfo:画点：请指定点", "actionDispatch.currentOperation=drawPoint"}},
        {2, "button_draw_circle", true, {blockWarning}},
        {2, "button_draw_measure", true,
         {"actionDispatch.reset", "drawingView.notifyDrawInfo:测量：请指定起点", "actionDispatch.currentOperation=measure"}},
        {2, "button_drawText", false, {"actionDispatch.currentOperation=select"}},
        {2, "button_drawText", true, {blockWarning}},
        {2, "button_drawCode", false, {"actionDispatch.currentOperation=select"}},
        {2, "button_drawCode", true, {blockWarning}},
        {6, "button_help", false, {}}, // still to come: disabled, nothing happens
        {6, "button_version", false, {"cutter.getVersion"}},
        {-1, "tool_select", false, {"actionDispatch.currentOperation=select"}},
        {-1, "tool_manualSort", false, {"actionDispatch.reset"}},
        {-1, "tool_manualSort", true,
         {"actionDispatch.reset", "blockModelView.showBlockIndex=true", "blockModelView.update",
          "manualSort.beforeSort", "actionDispatch.currentOperation=manualSort", "manualSort.manualSortMode=true",
          "manualSort.count=0"}},
        {-1, "tool_startPoint", false,
         {"actionDispatch.reset", "drawingView.notifyDrawInfo:修改图形起点，请指定起始点位置",
          "actionDispatch.currentOperation=setStartPoint_noLead"}},
        {-1, "tool_startPoint", true, {blockWarning}},
        {-1, "tool_ellipse", false,
         {"actionDispatch.reset", "drawingView.notifyDrawInfo:画椭圆：请指定中心，右键可以更多设置",
          "actionDispatch.currentOperation=drawEllipse"}},
        {-1, "tool_measure", true,
         {"actionDispatch.reset", "drawingView.notifyDrawInfo:测量：请指定起点", "actionDispatch.currentOperation=measure"}},
        {-1, "tool_text", true, {blockWarning}},
        {-1, "tool_alignCentre", false,
         {"actionDispatch.alignToVertical", "actionDispatch.alignToHorizontal", "actionDispatch.reset"}},
        {-1, "tool_fitAll", false, {"drawingView.fitAll", "markAction.updateList", "blockModelView.update"}},
        {-1, "tool_fitSelected", false, {"drawingView.fitSelected", "markAction.updateList", "blockModelView.update"}},
    };
    for (const auto &c : cases) {
        // The starting values are the opposite of what tool_manualSort writes: showBlockIndex goes
        // from false to true, manualSortMode from false to true and count from -1 to 0. If they
        // were left as the row before had them, a repeated value would be no change. They are set
        // ahead of clickRecorded, which clears the calls, and so do not count themselves.
        w.recorder->setProperty("blockMode", c.blockMode);
        w.recorded("blockModelView")->setProperty("showBlockIndex", false);
        w.recorded("manualSort")->setProperty("manualSortMode", false);
        w.recorded("manualSort")->setProperty("count", -1);
        EXPECT_EQ(clickRecorded(w, c.tab, QString::fromLatin1(c.button)), c.calls)
            << c.button << (c.blockMode ? " in block mode" : "");
    }

    // The layer menu and the compact selection menu select layers by index.
    showTab(w, 0);
    // showTab and the rows above may have left calls behind, and clickMenuEntry does not clear
    // them as clickRecorded does. The 4 in the entry's name has to arrive unchanged as the
    // argument, without an offset.
    w.clearCalls();
    ASSERT_TRUE(clickMenuEntry(w, "button_selectLayer", "layerMenu", "menu_layer_4"));
    EXPECT_EQ(w.calls(), QStringList{"actionDispatch.selectLayer:4"});
}

TEST(MainRibbon, ButtonsOpenTheirDialogsWithThePageSet)
{
    setMachine(true, true);
    Window w(false);
    ASSERT_TRUE(w.window);
    QObject *editData = w.dialog("EditDataDialog.qml");
    QObject *device = w.dialog("DeviceParamerter.qml");
    // The pointers go into the table below and are used there without another check, so the test
    // must stop here if one of the two dialogs is missing.
    ASSERT_TRUE(editData && device);

    // Each page button opens its dialog on its page; the device pages start locked.
    QObject *parameters[] = {MotorSettingParameter::instance(), GalvoSettingParameter::instance(),
                             CameraSettingParameter::instance(), PlatformSettingParameter::instance(),
                             LaserSettingParameter::instance()};
    const struct
    {
        int tab;
        const char *button;
        QObject *dialog;
        int page;
    } pages[] = {
        {1, "button_array", editData, 0},          {1, "button_translate", editData, 1},
        {1, "button_scale", editData, 2},          {1, "button_rotate", editData, 3},
        {1, "button_mirror", editData, 4},         {1, "button_shear", editData, 5},
        {4, "button_param_galvo", device, 0},      {4, "button_param_camera", device, 1},
        {4, "button_param_platform", device, 2},   {4, "button_param_laser", device, 3},
        {4, "button_param_motor", device, 4},      {0, "button_laserControl", device, 3},
    };
    // The flags are set true and the index to -1, which is no page, so each click has to write
    // what is checked afterwards. The last row reaches device page 3 again from tab 0; without the
    // reset it could pass on the value an earlier row had left.
    for (const auto &p : pages) {
        for (QObject *parameter : parameters)
            parameter->setProperty("ctrlEnable", true);
        p.dialog->setProperty("aliasIndex", -1);
        // The old SIGNAL form is used because openWindow is looked up by name on an object held as
        // a plain QObject. The spy has to exist before the click, or the signal would be missed.
        QSignalSpy opened(p.dialog, SIGNAL(openWindow()));
        showTab(w, p.tab);
        ASSERT_TRUE(w.click(QString::fromLatin1(p.button))) << p.button;
        EXPECT_EQ(opened.count(), 1) << p.button;
        EXPECT_EQ(p.dialog->property("aliasIndex").toInt(), p.page) << p.button;
        // Opening one device page locks the controls of the five parameter objects together, not
        // just those of the page shown. Opening the edit dialog must leave them at true, which is
        // what the comparison with device expresses.
        for (QObject *parameter : parameters)
            EXPECT_EQ(parameter->property("ctrlEnable").toBool(), p.dialog != device) << p.button;
        QMetaObject::invokeMethod(p.dialog, "closeWindow");
    }

    // Dialogs of the tree behind their buttons; the others' buttons do nothing.
    const struct
    {
        int tab;
        const char *button;
        const char *file;
    } opens[] = {
        {0, "button_layerSetting", "LayerSettingDialog.qml"},
        {3, "button_motionCtrlCmd", "MotionCtrlCmd.qml"},
        {3, "button_motionCtrl", "MotionCtrlDialog.qml"},
        {3, "button_statusIO", "StatusIODialog.qml"},
        {3, "button_platformCali", "PlatformCaliDialog.qml"},
        {3, "button_galvoCali", "GalvoCaliDialog.qml"},
        {5, "button_powerCheck", "PowerCheckDialog.qml"},
        {3, "button_autoFocus", "AutoFocus.qml"},
        {3, "button_sharpnessFocus", "SharpnessAutoFocus.qml"},
        {4, "button_hardwareConfig", "HardwareConfigDialog.qml"},
        {5, "button_mccLog", "MccLogDialog.qml"},
        {5, "button_logRecord", "LogRecordDialog.qml"},
        {6, "button_admin", "AdminDialog.qml"},
        {6, "button_version", "VersionDialog.qml"},
    };
    // Besides the signal, the visible state is read directly after the click and again directly
    // after closeWindow, with no waiting in between. These dialogs must therefore show and hide
    // within the call.
    for (const auto &o : opens) {
        QObject *dialog = w.dialog(QString::fromLatin1(o.file));
        ASSERT_TRUE(dialog) << o.file;
        QSignalSpy opened(dialog, SIGNAL(openWindow()));
        showTab(w, o.tab);
        ASSERT_TRUE(w.click(QString::fromLatin1(o.button))) << o.button;
        EXPECT_EQ(opened.count(), 1) << o.button;
        EXPECT_TRUE(dialog->property("visible").toBool()) << o.button;
        QMetaObject::invokeMethod(dialog, "closeWindow");
        EXPECT_FALSE(dialog->property("visible").toBool()) << o.button;
    }
    // In axis-control mode 2 the power check opens the dialog of two detectors.
    CHardwareConfig::instance()->setAxisCtrlMode(2);
    QObject *twoDetectors = w.dialog(QStringLiteral("PowerCheckDialog2.qml"));
    ASSERT_TRUE(twoDetectors);
    showTab(w, 5);
    ASSERT_TRUE(w.click(QStringLiteral("button_powerCheck")));
    EXPECT_TRUE(twoDetectors->property("visible").toBool());
    EXPECT_FALSE(w.dialog(QStringLiteral("PowerCheckDialog.qml"))->property("visible").toBool());
    QMetaObject::invokeMethod(twoDetectors, "closeWindow");
    CHardwareConfig::instance()->setAxisCtrlMode(0);
    // For these four the test asks no more than that the click reaches them and, through the loop
    // below, that no script error is reported.
    for (const char *button : {"button_overallOffset", "button_dataCopy", "button_showCamera", "button_groupLocate"}) {
        showTab(w, 0);
        EXPECT_TRUE(w.click(QString::fromLatin1(button))) << button;
    }
    // The list of warnings cannot simply be required to be empty, since absent documents leave
    // load failures in it. The filter picks out the two kinds of error that point to a broken
    // script.
    for (const QString &warning : w.warnings)
        EXPECT_FALSE(warning.contains("TypeError") || warning.contains("ReferenceError")) << warning.toStdString();
}

TEST(MainRibbon, EnabledAndShownStatesFollowTheMachine)
{
    Window w(false);
    ASSERT_TRUE(w.window);
    CProcessAction *process = CProcessAction::instance();
    CGlobalParameter *global = CGlobalParameter::instance();
    CHardwareConfig *hardware = CHardwareConfig::instance();

    // The defaults describe an idle machine with an administrator, and a row writes members only
    // up to the last one it changes. {false} is a running machine, {false, true, 0, true} is
    // running in array mode, and {true, true, 0, false, false, false, 1, true} is axis mode 1 with
    // W. The order of the members is thus part of the table: a new one belongs at the end, or the
    // rows shift their meaning without an error.
    struct State
    {
        bool idle = true, noStop = true;
        int level = 0; // 0 administrator, 1 technician, 2 operator
        bool arrayMode = false, mixCut = false, blockByLayer = false;
        int axisMode = 0;
        bool axisW = false, doubleHead = false, flyCut = false;
    };
    // Some rows are there for a combination. button_capPara is shown in mode 0 only with W, in
    // mode 2 without it, and stays hidden in modes 1 and 4 even with W. button_hardwareConfig is
    // disabled while running, but enabled once the stop has been pressed, although the machine is
    // still not idle.
    const struct
    {
        const char *what;
        State state;
        int tab;
        const char *item;
        // The two states are independent: button_capPara in plain mode 0 is expected enabled and
        // yet hidden. A button that is not offered therefore need not be disabled too.
        bool enabled, shown;
    } cases[] = {
        {"idle", {}, 0, "button_dataCopy", true, true},
        {"running", {false}, 0, "button_dataCopy", false, true},
        {"stopped", {true, false}, 0, "button_dataCopy", false, true},
        {"stopped", {true, false}, 0, "button_overallOffset", true, true},
        {"running", {false}, 0, "button_overallOffset", false, true},
        {"running", {false}, 0, "button_showCentre", true, true},
        {"running", {false}, 0, "button_arrayProcess", false, true},
        {"running in array mode", {false, true, 0, true}, 0, "button_arrayProcess", true, true},
        {"mixed cut", {true, true, 0, false, true}, 0, "button_splitBlock", true, true},
        {"mixed cut", {true, true, 0, false, true}, 0, "button_splitBlockMenu", true, false},
        {"mixed cut", {true, true, 0, false, true}, 0, "button_selectBlock", true, false},
        {"plain cut", {}, 0, "button_splitBlock", true, false},
        {"plain cut", {}, 0, "button_splitBlockMenu", true, true},
        {"plain cut", {}, 0, "button_selectBlock", true, true},
        {"mode 0", {}, 0, "button_capPara", true, false},
        {"mode 0 with W", {true, true, 0, false, false, false, 0, true}, 0, "button_capPara", true, true},
        {"mode 1 with W", {true, true, 0, false, false, false, 1, true}, 0, "button_capPara", true, false},
        {"mode 2", {true, true, 0, false, false, false, 2}, 0, "button_capPara", true, true},
        {"mode 4 with W", {true, true, 0, false, false, false, 4, true}, 0, "button_capPara", true, false},
        {"mode 1", {true, true, 0, false, false, false, 1}, 0, "button_dualPlatform", true, true},
        {"mode 0", {}, 0, "button_dualPlatform", true, false},
        {"mode 3", {true, true, 0, false, false, false, 3}, 1, "button_craftLead", true, true},
        {"mode 3", {true, true, 0, false, false, false, 3}, 3, "button_cutHeadHeight", true, true},
        {"mode 2", {true, true, 0, false, false, false, 2}, 3, "button_cutHeadHeight", true, false},
        {"double head", {true, true, 0, false, false, false, 0, false, true}, 0, "button_doubleCut", true, true},
        {"one head", {}, 0, "button_doubleCut", true, false},
        {"flying cut", {true, true, 0, false, false, false, 0, false, false, true}, 0, "button_flyCut", true, true},
        {"no flying cut", {}, 0, "button_flyCut", true, false},
        {"running", {false}, 1, "button_reduceExpand", false, true},
        {"stopped", {true, false}, 1, "button_reduceExpand", true, true},
        {"stopped while running", {false, false}, 4, "button_hardwareConfig", true, true},
        {"running", {false}, 4, "button_hardwareConfig", false, true},
        {"idle", {}, 3, "button_platformCali", true, true},
        {"running", {false}, 3, "button_platformCali", false, true},
        {"stopped", {true, false}, 3, "button_platformCali", false, true},
        {"idle", {}, 5, "button_powerCheck", true, true},
        {"running", {false}, 5, "button_powerCheck", false, true},
        {"idle", {}, 3, "button_autoFocus", true, true},
        {"running", {false}, 3, "button_autoFocus", false, true},
        {"stopped", {true, false}, 3, "button_sharpnessFocus", false, true},
        {"idle", {}, 3, "button_sharpnessFocus", true, true},
        {"running", {false}, 5, "button_showRange", false, true},
        {"running", {false}, 6, "button_language", true, true},
        {"operator", {true, true, 2}, 3, "button_motionCtrlCmd", false, true},
        {"technician", {true, true, 1}, 3, "button_motionCtrlCmd", true, true},
        {"technician, stopped", {true, false, 1}, 3, "button_motionCtrlCmd", true, true},
        {"technician, running", {false, true, 1}, 3, "button_motionCtrlCmd", false, true},
        {"technician", {true, true, 1}, -1, "tool_circle", true, true},
        {"operator", {true, true, 2}, -1, "tool_circle", false, true},
        {"operator", {true, true, 2}, -1, "tool_fitAll", false, true},
        {"running", {false}, -1, "tool_circle", false, true},
        {"running", {false}, -1, "tool_fitAll", true, true},
        {"running", {false}, -1, "tool_alignCentre", true, true},
        {"mixed cut", {true, true, 0, false, true}, -1, "tool_select", true, false},
        {"mixed cut", {true, true, 0, false, true}, -1, "tool_manualSort", true, true},
        {"mixed cut by layer", {true, true, 0, false, true, true}, -1, "tool_manualSort", true, false},
    };
    for (const auto &c : cases) {
        // Each member of the state is written for each row, also where it has its default, so a
        // row does not depend on what the one before has set and rows can be added or moved
        // freely.
        const State &s = c.state;
        setMachine(s.idle, s.noStop, s.level);
        process->setArrayProcessMode(s.arrayMode);
        global->setMixCut(s.mixCut);
        global->setUseBlockCutByLayer(s.blockByLayer);
        hardware->setAxisCtrlMode(s.axisMode);
        hardware->setHaveAxisW(s.axisW);
        hardware->setUseDoubleHeadCut(s.doubleHead);
        hardware->setSupportFlyCut(s.flyCut);
        // isVisible includes the parents, so a ribbon button can be seen as shown only while its
        // page is current. The left toolbar, tab -1, lies outside the pages and is left as it is.
        if (c.tab >= 0)
            showTab(w, c.tab);
        // Needed for the toolbar rows in particular, as showTab, which processes events itself, is
        // not called for them.
        QCoreApplication::processEvents();
        QQuickItem *item = w.item(QString::fromLatin1(c.item));
        ASSERT_TRUE(item) << c.item;
        EXPECT_EQ(item->isEnabled(), c.enabled) << c.item << ", " << c.what;
        EXPECT_EQ(item->isVisible(), c.shown) << c.item << ", " << c.what;
    }
}

// "飞行参数" opens its window on the page of the flying type in use.
TEST(MainRibbon, FlyingParametersOpenOnTheTypeInUse)
{
    setMachine(true, true);
    // The button is hidden on a machine without flying cut, and the click below would then have
    // nothing to hit.
    CHardwareConfig::instance()->setSupportFlyCut(true);
    Window w(false);
    ASSERT_TRUE(w.window);
    QObject *dialog = w.dialog(QStringLiteral("FlyCutParaDialog.qml"));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(w.dialog(QStringLiteral("Fly2DCutDialog.qml"))) << "loaded as a page nothing opens";
    // Type 1 comes first so that the result differs from index 0, where a tab bar starts out.
    // Going back to 0 then shows that the type is read again at each opening and that the tab is
    // not kept from the last time.
    for (int type : {1, 0}) {
        Fly2DCutPara::instance()->setFlyCutType(type);
        showTab(w, 0);
        ASSERT_TRUE(w.click(QStringLiteral("button_flyCut")));
        EXPECT_TRUE(dialog->property("visible").toBool()) << type;
        QObject *tabs = w.object(QStringLiteral("flyTabs"));
        ASSERT_TRUE(tabs);
        EXPECT_EQ(tabs->property("currentIndex").toInt(), type);
        QMetaObject::invokeMethod(dialog, "closeWindow");
        EXPECT_FALSE(dialog->property("visible").toBool());
    }
    for (const QString &warning : w.warnings)
        EXPECT_FALSE(warning.contains("TypeError") || warning.contains("ReferenceError")) << warning.toStdString();
}

TEST(MainRibbon, EntriesStillToComeAreDisabledAndSaySo)
{
    Window w(false);
    ASSERT_TRUE(w.window);
    // An idle machine and an administrator rule out the other reasons for a disabled button, so
    // what remains is that the entry has no function yet.
    setMachine(true, true);
    const struct
    {
        int tab;
        const char *button;
    } pending[] = {{5, "button_showRange"}, {6, "button_help"}};
    for (const auto &p : pending) {
        showTab(w, p.tab);
        QCoreApplication::processEvents();
        QQuickItem *button = w.item(QString::fromLatin1(p.button));
        ASSERT_TRUE(button) << p.button;
        EXPECT_TRUE(button->isVisible()) << p.button;
        EXPECT_FALSE(button->isEnabled()) << p.button;
        // The reason is a property of the item around the button, not of the button itself.
        QQuickItem *entry = button->parentItem();
        EXPECT_EQ(entry->property("reason").toString(), QStringLiteral("此功能尚未提供")) << p.button;
        // Hovering shows the reason.
        QObject *hover = w.object(QString::fromLatin1(p.button) + QStringLiteral("_hover"));
        ASSERT_TRUE(hover) << p.button;
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        // The pointer goes just beside the exact centre, well within the button. At the end of the
        // round it moves to the window's corner, so that the second button does not begin with the
        // pointer over the first.
        QTest::mouseMove(button->window(), centre.toPoint() + QPoint(1, 1));
        EXPECT_TRUE(QTest::qWaitFor([&] { return hover->property("containsMouse").toBool(); }, 3000)) << p.button;
        QTest::mouseMove(button->window(), QPoint(1, 1));
    }
}

TEST(MainRibbon, ShortcutsGiveTheirCallsOnlyWhileIdle)
{
    setMachine(true, true);
    Window w(true);
    ASSERT_TRUE(w.window);
    // Shortcuts are delivered to the active window. Without this wait the keys could be lost, and
    // the rows that expect an empty list would then pass without having tested anything.
    w.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));

    // The refresh that ends both accepted undo rows. It is appended in the table, so the calls for
    // a deleted mark stand between the undo itself and this tail. Redo has its own order, with the
    // cut preview updated before the reset, and is written out in full.
    const QStringList afterUndo = {"markAction.updateList", "blockModelView.update", "actionDispatch.reset",
                                   "cutPreView.update", "drawingView.fitAll", "drawingView.notifyUpdate"};
    // The operation links deletion and undo. Deleting while there is a mark first writes
    // "deleteMark"; an undo that finds this value also calls redoMarkEnt and writes "select" back.
    // The undo row sets the value itself and so does not depend on the deletion row having run.
    const struct
    {
        const char *what;
        // The standard keys such as SelectAll or Redo stand for the platform's own binding, so the
        // test presses whatever keys are in use there.
        QKeySequence key;
        bool idle, blockMode, haveMark, sorting;
        const char *operation;
        QStringList calls;
    } cases[] = {
        {"select all", QKeySequence::SelectAll, true, false, false, false, "select",
         {"actionDispatch.selectAll", "blockModelView.update"}},
        {"select all, running", QKeySequence::SelectAll, false, false, false, false, "select", {}},
        {"cancel", QKeySequence(Qt::Key_Escape), true, false, false, false, "select",
         {"editingView.clearView", "actionDispatch.reset", "blockModelView.update"}},
        {"delete", QKeySequence(Qt::Key_Delete), true, false, false, false, "select",
         {"actionDispatch.eraseSelected", "cutPreView.update", "dataModelManger.updateBlockModel",
          "blockModelView.update"}},
        {"delete with a mark", QKeySequence(Qt::Key_Delete), true, false, true, false, "select",
         {"actionDispatch.currentOperation=deleteMark", "actionDispatch.eraseSelected", "markLocatorAction.resetData",
          "cutPreView.update", "dataModelManger.updateBlockModel", "blockModelView.update"}},
        {"delete in block mode", QKeySequence(Qt::Key_Delete), true, true, false, false, "select", {}},
        {"delete, running", QKeySequence(Qt::Key_Delete), false, false, false, false, "select", {}},
        {"undo", QKeySequence::Undo, true, false, false, false, "select", QStringList{"actionDispatch.undo"} + afterUndo},
        {"undo after a mark deletion", QKeySequence::Undo, true, false, true, false, "deleteMark",
         QStringList{"actionDispatch.undo", "markLocatorAction.redoMarkEnt", "actionDispatch.currentOperation=select",
                     "markLocatorAction.resetData"} + afterUndo},
        {"undo while sorting", QKeySequence::Undo, true, false, false, true, "select", {}},
        {"undo, running", QKeySequence::Undo, false, false, false, false, "select", {}},
        {"redo", QKeySequence::Redo, true, false, true, false, "select",
         {"actionDispatch.redo", "markLocatorAction.resetData", "markAction.updateList", "blockModelView.update",
          "cutPreView.update", "actionDispatch.reset", "drawingView.fitAll", "drawingView.notifyUpdate"}},
        {"redo while sorting", QKeySequence::Redo, true, false, false, true, "select", {}},
    };
    for (const auto &c : cases) {
        setMachine(c.idle, true);
        w.recorder->setProperty("blockMode", c.blockMode);
        w.recorder->setProperty("haveMark", c.haveMark);
        w.recorded("manualSort")->setProperty("manualSortMode", c.sorting);
        // Writing the operation may itself be recorded. The calls are therefore cleared after the
        // states are set and their events processed, directly before the key is sent.
        w.recorded("actionDispatch")->setProperty("currentOperation", QString::fromLatin1(c.operation));
        QCoreApplication::processEvents();
        w.clearCalls();
        QTest::keySequence(w.window, c.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.calls(), c.calls) << c.what;
    }
}

TEST(MainRibbon, ClosingClosesTheDialogsButTheKeptOnes)
{
    // Answers the window's question in place of a person. An answer has to be queued before
    // close() is called, because the question is asked and settled within that call.
    VarnokTest::ScriptedDialogs boxes;
    setMachine(true, true);
    Window w(false);
    ASSERT_TRUE(w.window);
    const QStringList present = presentDialogs();
    // QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds pointers.
    // Spy i belongs to name i of "present", and the loop at the end pairs them by that index.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const QString &file : present)
        spies.push_back(std::make_unique<QSignalSpy>(w.dialog(file), SIGNAL(closeWindow())));

    // Starts from false, so that the true found after the second close has to come from closing.
    LaserSettingParameter::instance()->setStoped(false);
    // Answering No has to leave everything as it was: the window stays, the laser is not marked as
    // stopped and no dialog is told to close. Closing the dialogs before asking would break this.
    boxes.answerNextMessage(QMessageBox::No);
    w.window->close();
    EXPECT_TRUE(w.window->isVisible());
    EXPECT_FALSE(LaserSettingParameter::instance()->stoped());
    for (const auto &spy : spies)
        EXPECT_EQ(spy->count(), 0);

    boxes.answerNextMessage(QMessageBox::Yes);
    w.window->close();
    EXPECT_FALSE(w.window->isVisible());
    EXPECT_TRUE(LaserSettingParameter::instance()->stoped());
    for (int i = 0; i < present.size(); ++i) {
        // These four get no closeWindow from the main window. For the others the count must be
        // exactly 1, so a second closing by another route fails as well.
        const bool kept = present.at(i) == "AdminDialog.qml" || present.at(i) == "AxisReturnHomeDialog.qml"
                          || present.at(i) == "Fly2DCutDialog.qml" || present.at(i) == "DualPlatStartBlockDialog.qml";
        EXPECT_EQ(spies.at(i)->count(), kept ? 0 : 1) << present.at(i).toStdString();
    }
}

TEST(MainRibbon, LanguageAndStyleMenus)
{
    setMachine(true, true);
    Window w(true);
    ASSERT_TRUE(w.window);
    showTab(w, 6);
    const struct
    {
        const char *entry;
        int language;
        QString text;
    } languages[] = {
        {"menu_english", 0, "Switch language to English,please restart the software!"},
        {"menu_chinese", 1, "切换语言到中文，请重启软件！"},
    };
    // The capture is created anew in each round, so a message logged for the first language cannot
    // satisfy the check for the second.
    for (const auto &l : languages) {
        VarnokTest::MessageCapture logged;
        w.clearCalls();
        ASSERT_TRUE(clickMenuEntry(w, "button_language", "languageMenu", l.entry)) << l.entry;
        // The language is written before the save, which would otherwise store the old one, and
        // isSave is set to false ahead of saveSetup.
        EXPECT_EQ(w.calls(), (QStringList{QStringLiteral("userParaManager.language=%1").arg(l.language),
                                          "messageBox.qmlWarning:" + l.text, "userParaConfig.isSave=false",
                                          "userParaConfig.saveSetup"}))
            << l.entry;
        bool informed = false;
        // Other messages may be logged in between, so it is enough that one matches both in type
        // and in text. The user's warning thus also has to reach the log, as information.
        for (const VarnokTest::LoggedMessage &m : logged.messages())
            informed |= m.type == QtInfoMsg && m.text == l.text;
        EXPECT_TRUE(informed) << l.entry;
        // Back to true, so that the next round's isSave=false is a change again and can be
        // recorded.
        w.recorded("userParaConfig")->setProperty("isSave", true);
    }

    ASSERT_TRUE(clickMenuEntry(w, "button_style", "styleMenu", "style_1"));
    QObject *top = topRegion(w);
    EXPECT_EQ(top->property("color").value<QColor>(), QColor("#666666"));
    showTab(w, 0);
    QSet<QObject *> seen;
    // The search starts at group_common, which makes sure that the title bar found is one inside
    // this group. "seen" carries the objects already visited through the search.
    QObject *titleBar = MainWindowTest::findObject(w.object("group_common"), "titleBar", seen);
    ASSERT_TRUE(titleBar);
    EXPECT_EQ(titleBar->property("color").value<QColor>(), QColor("#758A99"));
}

TEST(MainRibbon, FileMenuOpensRecentFilesThroughTheMarkingBackEnd)
{
    setMachine(true, true);
    const QStringList recent = {"/jobs/a.dxf", "/jobs/b.dxf", "/jobs/c.vkc", "/jobs/d.dxf"};
    // Stored before the window is loaded, so that the file menu has its recent entries from the
    // start. One path more than the menu shows is given, to see where it ends.
    KUserSetting::instance()->setRecentFile(recent);
    Window w(true);
    ASSERT_TRUE(w.window);

    // The canvas has fitted the cut range at start.
    w.clearCalls();
    // Entries count from 0: menu_recent_1 is the second path, b.dxf. Four paths are stored but
    // three are offered, so menu_recent_2 exists with c.vkc and menu_recent_3 must not.
    ASSERT_TRUE(clickMenuEntry(w, "button_file", "fileMenu", "menu_recent_1"));
    EXPECT_EQ(w.calls(), QStringList{"markAction.openFile:/jobs/b.dxf"});
    // recentFileCount is 3.
    EXPECT_NE(w.object("menu_recent_2"), nullptr);
    EXPECT_EQ(w.object("menu_recent_3"), nullptr);
    EXPECT_EQ(w.object("menu_recent_2")->property("text").toString(), recent.at(2));

    // The file dialogs wait until the menu is off the screen, so that it is not
    // left drawn behind them.
    QObject *fileMenu = w.object("fileMenu");
    for (const auto &entry : {std::make_pair("menu_open", "markAction.openFile"),
                              std::make_pair("menu_saveAs", "markAction.saveFile:true")}) {
        w.clearCalls();
        ASSERT_TRUE(clickMenuEntry(w, "button_file", "fileMenu", entry.first));
        // Directly after the click nothing may have been called yet. The call comes later, and
        // once it is there the menu has to be hidden. Together the checks prove the order, which a
        // look at the end result alone would not.
        EXPECT_TRUE(w.calls().isEmpty()) << entry.first;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.calls().isEmpty(); }, 3000)) << entry.first;
        EXPECT_EQ(w.calls(), QStringList{entry.second});
        EXPECT_FALSE(fileMenu->property("visible").toBool());
    }

    // The file button waits for idle.
    setMachine(false, true);
    EXPECT_FALSE(w.item("button_file")->isEnabled());
}

TEST(MainRibbon, FileMenuOpensADrawingWithoutTheMarkingBackEnd)
{
    // One line on layer 0.
    const QString drawing = VarnokTest::writeFile(
        QStringLiteral("drawings/line.dxf"),
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n10.0\n21\n5.0\n31\n0.0\n"
        "0\nENDSEC\n0\nEOF\n");
    VarnokTest::ScriptedDialogs dialogs;
    setMachine(true, true);
    Window w(false);
    ASSERT_TRUE(w.window);
    // The answer is queued ahead of the click because the file dialog comes up later, while the
    // wait below is processing events.
    dialogs.answerNextFile(drawing);
    ASSERT_TRUE(clickMenuEntry(w, "button_file", "fileMenu", "menu_open"));
    // Opening starts only after the menu has closed, so the file name is polled and not read
    // straight after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return KActionDispatch::instance()->currentfileName() == drawing; }, 3000));
    EXPECT_TRUE(w.window->title().endsWith(drawing));
    // The newest file comes first. value(0) gives an empty string for an empty list, where at(0)
    // would abort, so a missing entry shows up as an ordinary failure.
    EXPECT_EQ(KUserSetting::instance()->recentFile().value(0), drawing);

    // "保存" keeps the DXF as it is and asks for a job file beside it.
    QFile source(drawing);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The bytes are kept for a comparison after saving: saving a DXF must write a separate job
    // file and leave the source byte for byte as it was.
    const QByteArray before = source.readAll();
    source.close();
    // Given without an extension on purpose. The save has to add .vkc, and both the file on disk
    // and the current file name must be the completed "kept.vkc".
    const QString kept = QFileInfo(drawing).path() + QStringLiteral("/kept");
    dialogs.answerNextFile(kept);
    // Counted before the click, so that the later comparison with asked + 1 proves that saving
    // asks exactly once.
    const int asked = dialogs.fileRequests().size();
    ASSERT_TRUE(clickMenuEntry(w, "button_file", "fileMenu", "menu_save"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(kept + QStringLiteral(".vkc")); }, 5000));
    ASSERT_EQ(dialogs.fileRequests().size(), asked + 1);
    EXPECT_EQ(dialogs.fileRequests().last().filter, QStringLiteral("VarnokCut files (*.vkc)"));
    // The name proposed is that of the drawing with its extension replaced, in the same folder:
    // line.dxf leads to line.vkc.
    EXPECT_EQ(dialogs.fileRequests().last().directory, QFileInfo(drawing).path() + QStringLiteral("/line.vkc"));
    EXPECT_EQ(KActionDispatch::instance()->currentfileName(), kept + QStringLiteral(".vkc"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(source.readAll(), before);
}

// Whether the open dialog's filter offers the name in its first group, with
// case as native dialogs compare.
static bool offers(const QString &filter, const QString &name)
{
    // For a filter such as "Drawings (*.dxf *.gbr);;Others (*)" the first step gives "Drawings
    // (*.dxf *.gbr)" and the next "*.dxf *.gbr", which is then split at the blanks. Without a
    // bracket indexOf gives -1, and the text is read from its start.
    const QString all = filter.section(QStringLiteral(";;"), 0, 0);
    const QString patterns = all.mid(all.indexOf('(') + 1).section(')', 0, 0);
    // exactMatch needs the pattern to cover the whole name. As case counts, "*.txt" does not offer
    // NCDrill.TXT; a name in capitals needs a pattern that allows for them.
    for (const QString &pattern : patterns.split(' ', Qt::SkipEmptyParts))
        if (QRegExp(pattern, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(name))
            return true;
    return false;
}

TEST(MainRibbon, FileMenuOpensTheLayersAndDrillsOfPcbPrograms)
{
    // In the 2.4 format with leading zeros omitted, X100000 is 10.0 mm and Y50000 is 5.0 mm. The
    // program moves to the origin and draws to (10, 0) and on to (10, 5) with a round 0.5 mm
    // aperture.
    const QByteArray gerber = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nX0Y0D02*\nX100000Y0D01*\n"
                              "X100000Y50000D01*\nM02*\n";
    // A drill program with a full header: M48 opens it, units and zero form are declared, and tool
    // T1 has a diameter of 0.8 mm. It drills two holes.
    const QByteArray drill = "M48\nMETRIC,LZ\nT1C0.8\n%\nT1\nX010000Y010000\nX020000Y010000\nM30\n";
    const struct
    {
        const char *name;
        // A reference to one of the two byte arrays above, which therefore have to stay alive as
        // long as the table.
        const QByteArray &content;
    } files[] = {
        {"board.gbr", gerber}, {"board.grb", gerber}, {"board.gdo", gerber}, {"board.GTL", gerber},
        {"board.GBL", gerber}, {"board.GTO", gerber}, {"board.GBS", gerber}, {"board.GM1", gerber},
        {"board.top", gerber}, {"board.bot", gerber}, {"board.art", gerber}, {"holes.drl", drill},
        {"holes.exc", drill}, {"holes.ncd", drill}, {"holes.tap", drill}, {"holes.txt", drill},
        {"holes.xln", drill}, {"NCDrill.TXT", drill},
    };
    VarnokTest::ScriptedDialogs dialogs;
    setMachine(true, true);
    Window w(false);
    ASSERT_TRUE(w.window);
    for (const auto &f : files) {
        // Adds the file name to each failure of the round, since the checks below do not all give
        // it themselves.
        SCOPED_TRACE(f.name);
        const QString path = VarnokTest::writeFile(QStringLiteral("pcb/") + f.name, f.content);
        dialogs.answerNextFile(path);
        const int asked = dialogs.fileRequests().size();
        ASSERT_TRUE(clickMenuEntry(w, "button_file", "fileMenu", "menu_open"));
        // The previous round left another path in place, so waiting for this exact path also makes
        // sure that the checks below do not look at the file opened before.
        ASSERT_TRUE(QTest::qWaitFor([&] { return KActionDispatch::instance()->currentfileName() == path; }, 5000));
        ASSERT_EQ(dialogs.fileRequests().size(), asked + 1);
        EXPECT_TRUE(offers(dialogs.fileRequests().last().filter, f.name))
            << dialogs.fileRequests().last().filter.toStdString();
        // A name taken over and a title changed do not prove that anything was read; the document
        // has to contain at least one object.
        EXPECT_GT(KDocumentManager::instance()->topLevelCount(), 0);
        EXPECT_TRUE(w.window->title().endsWith(path));
    }

    // What an old drill file leaves unsaid is said once in the message area.
    const QString old = VarnokTest::writeFile(QStringLiteral("pcb/old.drl"), "%\nT1C0.028\nX002250Y002300\nM30\n");
    // This program has no header at all, so neither the units nor the zero form are declared. The
    // reader falls back to inches with trailing zeros omitted and has to report both assumptions;
    // counting the text, and not just finding it, catches a message given twice.
    dialogs.answerNextFile(old);
    ASSERT_TRUE(clickMenuEntry(w, "button_file", "fileMenu", "menu_open"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return KActionDispatch::instance()->currentfileName() == old; }, 5000));
    QObject *systemView = w.object("systemView");
    ASSERT_TRUE(systemView);
    const QString shown = systemView->property("text").toString();
    EXPECT_EQ(shown.count(QStringLiteral("old.drl: 未声明单位，按英寸读取")), 1) << shown.toStdString();
    EXPECT_EQ(shown.count(QStringLiteral("old.drl: 未声明零省略方式，按省略尾零读取")), 1);
}

TEST(MainRibbon, DeviceParameterDialogShowsThePageOfItsIndex)
{
    Window w(false);
    ASSERT_TRUE(w.window);
    QObject *device = w.dialog("DeviceParamerter.qml");
    ASSERT_TRUE(device);
    // The place in this array is the page index given to openDeviceParameter, so the order must be
    // that of the dialog's pages.
    const char *pages[] = {"galvoParameterDialog", "cameraParameterDialog", "platformParameterDialog", "laserParameterDialog",
                           "motorParameterDialog"};
    // Loading has already recorded failures for documents that are absent. Clearing them lets the
    // end of the test require an empty list, and so find any warning that switching pages causes.
    w.warnings.clear();
    // The dialog stays open between the calls, so an index also has to take effect on a visible
    // dialog. The order goes back from 4 to 1 at the end, which shows that pages are left again
    // and not just added.
    for (int index : {0, 2, 3, 4, 1}) {
        w.call("openDeviceParameter", index);
        EXPECT_TRUE(device->property("visible").toBool());
        QSet<QObject *> seen;
        for (int page = 0; page < 5; ++page) {
            // Emptied before each lookup, because the set still holds the objects visited in the
            // search before, and those would be passed over this time.
            seen.clear();
            auto *item = qobject_cast<QQuickItem *>(MainWindowTest::findObject(device, pages[page], seen));
            ASSERT_TRUE(item) << pages[page];
            EXPECT_EQ(item->isVisible(), page == index) << pages[page] << " at " << index;
        }
    }
    EXPECT_TRUE(w.warnings.isEmpty()) << w.warnings.join('\n').toStdString();
}

TEST(MainRibbon, LoginRequestShowsTheLoginDialogInAWindowOfItsOwn)
{
    Window w(false);
    ASSERT_TRUE(w.window);
    auto *login = qobject_cast<QQuickWindow *>(w.dialog("AdminDialog.qml"));
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->isVisible());
    // Qt::Dialog is made of several bits, one of which it shares with Qt::Window. Testing for a
    // result other than zero would accept an ordinary window, so the masked value is compared with
    // the whole flag.
    EXPECT_EQ(login->flags() & Qt::Dialog, Qt::Dialog);

    // What the start-up does when the operator must log in first.
    emit AdminLogin::instance()->show();
    EXPECT_TRUE(login->isVisible());
    QQuickItem *page = w.item("adminDialog");
    ASSERT_TRUE(page);
    // Proves that the page lives in the login window and not in the main one. The width check
    // after it makes sure that the window does not cut the page off.
    EXPECT_EQ(page->window(), login);
    EXPECT_GE(login->width(), page->implicitWidth());

    // The page's own close hides the window; the next request shows it again.
    QMetaObject::invokeMethod(page, "close");
    EXPECT_FALSE(login->isVisible());
    emit AdminLogin::instance()->show();
    EXPECT_TRUE(login->isVisible());
    login->close();
    // The visible state of an item does not follow its window being hidden, so this holds only if
    // closing the window closes the page as well.
    EXPECT_FALSE(page->isVisible());
}

// Every dialog window but the two log windows and the chamfer dialog (its
// height follows its content) keeps the size of its content:
// a window manager then draws no resize handle, a strip along the bottom
// edge, under it.
TEST(MainRibbon, DialogWindowsAreOfFixedSize)
{
    MainWindowTest::Window w(false);
    ASSERT_TRUE(w.window);
    const QStringList files = w.window->property("dialogFiles").toStringList();
    ASSERT_FALSE(files.isEmpty());
    int checked = 0;
    for (const QString &file : files) {
        // Window::dialog gives null for a document that is not present, and the cast passes the
        // null on, so one check is enough to skip it.
        auto *dialog = qobject_cast<QQuickWindow *>(w.dialog(file));
        if (!dialog)
            continue; // not among the resources yet
        const bool resizable = file == QLatin1String("LogRecordDialog.qml") ||
                               file == QLatin1String("CapLogDialog.qml") ||
                               file == QLatin1String("ChamferDialog.qml");
        if (resizable)
            continue;
        ++checked;
        // Equal minimum, maximum and current sizes are what makes a window fixed. Setting only one
        // of the limits would still let it be resized in the other direction.
        EXPECT_EQ(dialog->minimumSize(), dialog->size()) << file.toStdString();
        EXPECT_EQ(dialog->maximumSize(), dialog->size()) << file.toStdString();
    }
    // Guards against a test that passes without checking: if the lookup found no dialogs, the loop
    // would skip everything and report no failure.
    EXPECT_GT(checked, 20);
}

// The two-platform machine's button opens its dialog in a window of its own;
// the production's startProcess() opens the start-block dialog.
TEST(MainRibbon, TwoPlatformDialogsOpenOnTheTwoPlatformMachineOnly)
{
    setMachine(true, true);
    CHardwareConfig *hardware = CHardwareConfig::instance();
    // Set before loading, so that the button is checked first on a machine that does not have it
    // and then again after a change of mode under the loaded window.
    hardware->setAxisCtrlMode(0);
    Window w(false);
    ASSERT_TRUE(w.window);
    showTab(w, 0);
    EXPECT_FALSE(w.item(QStringLiteral("button_dualPlatform"))->isVisible());

    hardware->setAxisCtrlMode(1);
    QCoreApplication::processEvents();
    QObject *dialog = w.dialog(QStringLiteral("DualPlatformParaDialog.qml"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(w.click(QStringLiteral("button_dualPlatform")));
    auto *window = qobject_cast<QQuickWindow *>(dialog);
    ASSERT_TRUE(window);
    EXPECT_TRUE(QTest::qWaitFor([window] { return window->isVisible(); }, 5000));
    EXPECT_EQ(window->title(), QStringLiteral("双平台参数"));
    EXPECT_TRUE(w.item(QStringLiteral("dualPlatformParaDialog"))->isVisible());

    // Another machine type closes it and hides the button.
    hardware->setAxisCtrlMode(0);
    // The dialog is still open when the mode changes, so it has to close by itself, without a
    // click or a call from the test.
    EXPECT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.item(QStringLiteral("button_dualPlatform"))->isVisible());

    hardware->setAxisCtrlMode(1);
    auto *start = qobject_cast<QQuickWindow *>(w.dialog(QStringLiteral("DualPlatStartBlockDialog.qml")));
    ASSERT_TRUE(start);
    // Set to false first, so that the true read after closing has to come from the closing of the
    // start-block dialog.
    DualPlatAutoProcess::instance()->setArrayBlockSelectFinish(false);
    // The signal is emitted by the test in place of a running production. That happens with the
    // mode back at 1, the machine this dialog belongs to.
    emit DualPlatAutoProcess::instance()->startProcess();
    EXPECT_TRUE(QTest::qWaitFor([start] { return start->isVisible(); }, 5000));
    EXPECT_EQ(start->title(), QStringLiteral("选择起始阵列"));
    QMetaObject::invokeMethod(start, "closeWindow");
    EXPECT_TRUE(QTest::qWaitFor([start] { return !start->isVisible(); }, 5000));
    EXPECT_TRUE(DualPlatAutoProcess::instance()->arrayBlockSelectFinish());
    hardware->setAxisCtrlMode(0);
    for (const QString &warning : w.warnings)
        EXPECT_FALSE(warning.contains("TypeError") || warning.contains("ReferenceError")) << warning.toStdString();
}

// The process editor's button is not shown; the loader it opens through
// gives the editor with the whole hook tree.
TEST(MainRibbon, ProcessHookEditorOpensThroughTheLoaderOfItsHiddenButton)
{
    setMachine(true, true);
    Window w(false);
    ASSERT_TRUE(w.window);
    showTab(w, 5);
    QQuickItem *button = w.item(QStringLiteral("button_plcProcess"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("PLC过程"));
    EXPECT_FALSE(button->isVisible());
    // A visible neighbour shows that page 5 is current. The editor's button is therefore hidden by
    // its own state and not because its page is.
    EXPECT_TRUE(w.item(QStringLiteral("button_logRecord"))->isVisible());

    auto *dialog = qobject_cast<QQuickWindow *>(w.dialog(QStringLiteral("EditCustomActionDialog.qml")));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isVisible());
    // What the button does, were it shown.
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->isVisible(); }, 5000));
    QMetaObject::invokeMethod(dialog, "closeWindow");
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 5000));

    // The second way in calls the loader function directly, and its result has to be true. The
    // dialog has been closed before, so its exposure afterwards belongs to this call.
    EXPECT_EQ(w.call("openDialog", QStringLiteral("EditCustomActionDialog.qml")).toBool(), true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->title(), QStringLiteral("PLC过程编辑"));
    QSet<QObject *> seen;
    QObject *tree = MainWindowTest::findObject(dialog, QStringLiteral("processTree"), seen);
    ASSERT_TRUE(tree);
    // The count covers the whole tree, so an entry added to or dropped from the hooks changes this
    // number.
    EXPECT_EQ(tree->property("count").toInt(), 41);
    QMetaObject::invokeMethod(dialog, "closeWindow");
    for (const QString &warning : w.warnings)
        EXPECT_FALSE(warning.contains("EditCustomActionDialog")) << warning.toStdString();
}

// Every dialog present, opened in Chinese and in English on the smallest
// screen sold (1366 x 768 less a 40 px taskbar, and a 30 px title bar over
// the dialog): the window fits, what is taller scrolls with its bar shown,
// and no caption is elided or runs past its control or its dialog, no field
// lies beyond the window or a view that does not scroll to it, and no list
// cuts an entry. The pages of the device parameters, of the edit dialog and
// of the layer settings (global, a layer's values, its curves) are each walked.
TEST(MainRibbon, EveryDialogFitsTheSmallestScreenInBothLanguages)
{
    // Has to come before the loop, which loads the English texts from the resource path
    // ":/varnok_en_us.qm".
    initTranslations();
    constexpr int workWidth = 1366;
    // This leaves 728 pixels. Together with the title bar of 30, a dialog may be at most 698
    // pixels high.
    constexpr int workHeight = 768 - 40;
    constexpr int titleBar = 30;
    setMachine(true, true);
    for (const int language : {1, 0}) {
        // Declared before the window, so that it is destroyed after it and the window does not
        // lose its translator while alive. In the Chinese round it stays empty and is not
        // installed, since the texts in the sources are Chinese.
        QTranslator english;
        if (language == 0) {
            ASSERT_TRUE(english.load(QStringLiteral(":/varnok_en_us.qm")));
            // Installed before the window is built because the captions are translated while the
            // documents load; done later, the dialogs would still show Chinese.
            QCoreApplication::installTranslator(&english);
        }
        CUserParaConfig::instance()->setLanguage(language);
        Window w(false, QSize(1366, 768));
        ASSERT_TRUE(w.window);
        int checked = 0;
        for (const QString &file : presentDialogs()) {
            // A function of the main window and its argument. Most dialogs need a single
            // openDialog with their file name; the two paged ones replace that by one opening for
            // each page, five for the device parameters and six for the edit dialog.
            struct Opening
            {
                const char *function;
                QVariant page;
            };
            QVector<Opening> openings{{"openDialog", file}};
            if (file == QLatin1String("DeviceParamerter.qml"))
                openings = {{"openDeviceParameter", 0}, {"openDeviceParameter", 1}, {"openDeviceParameter", 2},
                            {"openDeviceParameter", 3}, {"openDeviceParameter", 4}};
            if (file == QLatin1String("EditDataDialog.qml"))
                openings = {{"openEditData", 0}, {"openEditData", 1}, {"openEditData", 2},
                            {"openEditData", 3}, {"openEditData", 4}, {"openEditData", 5}};
            for (const Opening &opening : openings) {
                SCOPED_TRACE(QStringLiteral("%1 %2 page %3")
                                 .arg(language == 0 ? "en" : "zh", file, opening.page.toString())
                                 .toStdString());
                auto *dialog = qobject_cast<QQuickWindow *>(w.dialog(file));
                ASSERT_TRUE(dialog);
                w.call(opening.function, opening.page);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
                // Being exposed does not mean that the layout has come to rest. The short wait and
                // the event pass let sizes and wrapped texts settle before they are measured.
                QTest::qWait(50);
                QCoreApplication::processEvents();
                // The layer settings' tab and, on a layer's tab, values or curves.
                QVector<QPair<int, int>> tabs{{-1, -1}};
                if (file == QLatin1String("LayerSettingDialog.qml"))
                    tabs = {{0, 0}, {1, 0}, {12, 0}, {1, 1}};
                for (const QPair<int, int> &tab : tabs) {
                    SCOPED_TRACE(QStringLiteral("tab %1 kind %2").arg(tab.first).arg(tab.second).toStdString());
                    if (tab.first >= 0) {
                        w.item(QStringLiteral("layerTabs"))->setProperty("currentIndex", tab.first);
                        w.item(QStringLiteral("layerPageKind"))->setProperty("currentIndex", tab.second);
                        QTest::qWait(50);
                        QCoreApplication::processEvents();
                    }
                    ++checked;
                    EXPECT_LE(dialog->width(), workWidth);
                    EXPECT_LE(dialog->height() + titleBar, workHeight);
                    // Each caption that does not fit becomes a failure of its own. ADD_FAILURE
                    // does not stop the test, so one run lists the faults of all pages in both
                    // languages.
                    for (const QString &caption : ScreenshotCheck::overflowingCaptions(
                             dialog->contentItem(), QRectF(0, 0, dialog->width(), dialog->height())))
                        ADD_FAILURE() << caption.toStdString();
                }
                dialog->close();
                QCoreApplication::processEvents();
            }
        }
        // Counts pages and tabs, not dialogs: the device parameters, the edit dialog and the layer
        // settings alone add 5 + 6 + 4 = 15. It makes sure that the walk really took place.
        EXPECT_GT(checked, 30);
        // Opening and walking the pages lays nothing out twice over.
        for (const QString &warning : w.warnings)
            EXPECT_FALSE(warning.contains(QLatin1String("Binding loop")) || warning.contains(QLatin1String("Layout")))
                << warning.toStdString();
        // Has to happen before the translator goes out of scope at the end of the round. In the
        // Chinese round it was not installed, and removing it changes nothing.
        QCoreApplication::removeTranslator(&english);
    }
    // The English round comes last and the configuration outlives the test, so the language is set
    // back to Chinese for what runs afterwards.
    CUserParaConfig::instance()->setLanguage(1);
}
