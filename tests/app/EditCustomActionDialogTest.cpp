// The process editing dialog (QML) on the program's one hook manager: the
// tree, the heading, the step list, the add menu, the tools, the run and the
// hook files in the test's working folder, driven by clicks.

#include "automation/CustomProcess.h"
#include "automation/KPLCManager.h"

#include "MainWindowSupport.h"
#include "VarnokTest.h"
#include "tests/automation/HookTreeReset.h"
#include "tests/machineparams/DialogTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTranslator>

#include <gtest/gtest.h>
#include <memory>

// Q_INIT_RESOURCE declares a function of its own and so cannot stand inside a namespace; this
// wrapper has to stay above the anonymous one. It registers the compiled-in resources under which
// the translation file is found.
static void initTranslations()
{
    Q_INIT_RESOURCE(varnok_translations);
}

namespace {

// A relative path, so it is resolved against the working folder of the test process. The save and
// load tools of the dialog use the same file.
const QString kWorkingFile = QStringLiteral("temp.plcp");
// A registry entry of the test's own that takes a value (none of the catalogue does).
const QString kValueAction = QStringLiteral("测试数值");

// A row number serves twice: as the index into the manager's processList and as the number in the
// tree delegates' names. Groups take rows too, so Alarms (14) is a group row and its hooks are
// LaserAlarm (15) to BoardOffline (21). Inserting a hook in the tree shifts every later value
// here.
enum Row { DirectCut = 1, FileStart = 3, ProgramExit = 8, Stop = 9, Alarms = 14, LaserAlarm = 15,
           BoardOffline = 21, PlatformA = 23, Custom1 = 26, Custom2 = 27 };

// The manager is one object for the whole program, so whatever a test does to its hooks outlives
// the window. SetUp therefore resets the tree and TearDown takes out what a test registered.
class HookDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before a test adds steps or opens the window, so each test sets up its own steps on
        // a reset tree.
        HookTest::resetTree(manager, &engine);
    }

    void TearDown() override
    {
        // The window goes first, while the manager, the engine and the translator its bindings use
        // are still there.
        window.reset();
        // The factories belong to the one manager, so the entry would otherwise still be there for
        // the next test. For tests that never added it there is nothing to remove.
        manager->actionFactories.remove(kValueAction);
        // Set by openInEnglish only. A translator works on the whole application, so it is taken
        // out before the next test expects the Chinese texts.
        if (english)
            QCoreApplication::removeTranslator(english.get());
    }

    // Steps a test adds to the hooks beforehand are what the window finds when it opens. A failed
    // ASSERT leaves only this helper, not the calling test, and needs a function that returns
    // void.
    void open()
    {
        window = ParamTest::openWindowDialog(engine, QStringLiteral("EditCustomActionDialog.qml"),
                                             {{"plcManager", manager}});
        ASSERT_TRUE(window);
    }

    // The order matters: the resource is registered before the file is loaded from it, and the
    // translator is installed before the window is created, so that the texts are translated from
    // their first evaluation.
    void openInEnglish()
    {
        initTranslations();
        english = std::make_unique<QTranslator>();
        ASSERT_TRUE(english->load(QStringLiteral(":/varnok_en_us.qm")));
        QCoreApplication::installTranslator(english.get());
        open();
    }

    // Searches afresh on each call with an empty set. List delegates come and go as rows change or
    // scroll, so a pointer kept from an earlier search may no longer be valid.
    QObject *object(const QString &name) const
    {
        QSet<QObject *> seen;
        return MainWindowTest::findObject(window.get(), name, seen);
    }
    // Null also for an object that is not a visual item. Menus are popups and not items, which is
    // why they are reached through menu() instead.
    QQuickItem *item(const QString &name) const { return qobject_cast<QQuickItem *>(object(name)); }
    QString text(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
    }
    // False for a hidden item and also for one that does not exist, such as the delegate of a
    // folded row. isVisible takes the parents into account, so a button in a hidden tool row
    // counts as not shown.
    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }

    void click(const QString &name)
    {
        // Rows just inserted get their delegates at the next layout.
        for (const char *list : {"stepList", "processTree"})
            QMetaObject::invokeMethod(item(QLatin1String(list)), "forceLayout");
        // The item is looked up only after the layout above, since a delegate created by it could
        // not have been found before.
        ParamTest::DialogView::clickItem(window.get(), item(name), name);
        // Lets work that the click has queued run before the caller checks the result.
        QCoreApplication::processEvents();
    }

    // Scrolls the tree to a row, whose delegate then exists.
    void showRow(int row)
    {
        // A list view keeps delegates only for the rows near its visible part, and the tree is
        // longer than that may be. Without the scroll, a row further down may have no item to find
        // or click.
        QQuickItem *tree = item(QStringLiteral("processTree"));
        ASSERT_TRUE(tree);
        QMetaObject::invokeMethod(tree, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 1)); // ListView.Contain
        QCoreApplication::processEvents();
    }

    // Scrolls first, because the click area is part of the row's delegate.
    void pressRow(int row)
    {
        showRow(row);
        click(QStringLiteral("treeRowArea_%1").arg(row));
    }

    // Works for group rows as well, as these are CustomProcess objects too. The row must exist:
    // at() does not accept an index outside the list.
    CustomProcess *hook(int row) const { return manager->processList.at(row).data(); }

    // Reads the model, so the names are the untranslated ones even in the English window.
    // shownSteps is its counterpart for what the view displays.
    QStringList steps(int row) const
    {
        QStringList names;
        for (const auto &step : hook(row)->actionList())
            names << step->name;
        return names;
    }

    // The step list laid out after the latest change; its row count.
    int stepCount() const
    {
        // A list view puts off creating delegates until its next layout. Forcing it here lets the
        // callers look up stepName_ and stepRow_ items for every counted row straight away.
        QQuickItem *list = item(QStringLiteral("stepList"));
        QMetaObject::invokeMethod(list, "forceLayout");
        return list->property("count").toInt();
    }

    // What the step list shows, row by row.
    QStringList shownSteps() const
    {
        QStringList names;
        const int count = stepCount();
        for (int i = 0; i < count; ++i)
            names << text(QStringLiteral("stepName_%1").arg(i));
        return names;
    }

    // The row the step list marks as selected, or -1.
    int markedStep() const
    {
        // Reads the delegates' own current flag and not the model's index. The two differ for an
        // empty hook, whose index is 0 while no row can be marked.
        const int count = stepCount();
        for (int i = 0; i < count; ++i)
            if (QQuickItem *row = item(QStringLiteral("stepRow_%1").arg(i)); row && row->property("current").toBool())
                return i;
        return -1;
    }

    // Returns a plain QObject because a menu is a popup, for which item() would give null.
    QObject *menu(const QString &name) const { return object(name); }

    // The opened property turns true only when the opening transition has ended, so a click after
    // the wait meets entries that are in place. A menu that is not found gives false whichever
    // state was asked for.
    bool waitOpened(const QString &name, bool opened = true) const
    {
        QObject *popup = menu(name);
        return popup && QTest::qWaitFor([popup, opened] { return popup->property("opened").toBool() == opened; }, 5000);
    }

    // Opens the add menu by one of the two tools, opens a title and clicks an entry.
    void chooseAdd(const char *tool, const char *title, const QString &action)
    {
        click(QString::fromLatin1(tool));
        ASSERT_TRUE(waitOpened(QStringLiteral("addMenu")));
        // The title "laser" leads to two objects: addMenu_laser_entry, the line to click in the
        // add menu, and addMenu_laser, the submenu that it opens. The action's own name is
        // untranslated in either language.
        const QString titleMenu = QStringLiteral("addMenu_") + QLatin1String(title);
        click(titleMenu + QStringLiteral("_entry"));
        ASSERT_TRUE(waitOpened(titleMenu));
        click(QStringLiteral("addAction_") + action);
        // Choosing an action must also close the outer menu. Waiting for that keeps the next click
        // from going to the popup instead of the window.
        ASSERT_TRUE(waitOpened(QStringLiteral("addMenu"), false));
    }

    void closeMenus()
    {
        // dismiss closes a menu together with the menus it belongs to, so an open submenu needs no
        // call of its own.
        QMetaObject::invokeMethod(menu(QStringLiteral("addMenu")), "dismiss");
        ASSERT_TRUE(waitOpened(QStringLiteral("addMenu"), false));
    }

    KPLCManager *manager = KPLCManager::instance();
    QQmlEngine engine;
    // Declared after the engine, so that it is destroyed before the engine its objects live in.
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QTranslator> english;
};

} // namespace

TEST_F(HookDialog, TreeRowsSelectHooksSetTheHeadingAndGroupsFold)
{
    open();
    EXPECT_EQ(window->title(), QStringLiteral("PLC过程编辑"));
    // Counts group rows and hooks together, all groups being unfolded at the start.
    EXPECT_EQ(item(QStringLiteral("processTree"))->property("count").toInt(), 41);
    // Before any click the heading has an underscore after the group's name. Once the same row has
    // been clicked, the heading is without it, as the DirectCut case below expects.
    EXPECT_EQ(text(QStringLiteral("heading")), QStringLiteral("预置标准切割_/直接切割"));
    EXPECT_EQ(text(QStringLiteral("cautionNote")), QStringLiteral("请谨慎修改！"));
    EXPECT_EQ(item(QStringLiteral("cautionNote"))->property("color").value<QColor>(), QColor(Qt::red));
    // The fixed hook is selected at the start: no tools.
    EXPECT_FALSE(shown(QStringLiteral("toolRow")));

    // A hook row selects its hook; the tools show for the editable ones only.
    QSignalSpy changes(manager, &KPLCManager::currentIndexChanged);
    // Each press goes to another row than the one before. The dialog starts on the fixed hook, so
    // DirectCut comes second here, after Stop, to be a real change. That makes four changes for
    // the four signals counted below.
    for (const auto &[row, heading, tools] :
         {std::tuple{int(Stop), "加工流程/停止", true}, std::tuple{int(DirectCut), "预置标准切割/直接切割", false},
          std::tuple{int(BoardOffline), "报警处理/板卡掉线报警", true},
          std::tuple{int(Custom2), "自定义过程/2号自定义过程", true}}) {
        SCOPED_TRACE(heading);
        pressRow(row);
        EXPECT_EQ(manager->currentIndex(), row);
        EXPECT_EQ(text(QStringLiteral("heading")), QString::fromUtf8(heading));
        EXPECT_EQ(shown(QStringLiteral("toolRow")), tools);
        EXPECT_TRUE(item(QStringLiteral("treeRow_%1").arg(row))->property("current").toBool());
    }
    EXPECT_EQ(changes.count(), 4);

    // A group row selects nothing; its arrow folds the group and unfolds it again.
    pressRow(Alarms);
    // The selection stays on the hook pressed last in the loop above.
    EXPECT_EQ(manager->currentIndex(), int(Custom2));
    showRow(Alarms);
    // One flag for each row from 15 to 21, seven in all, so a failed comparison tells which hook
    // differs.
    auto hooksShown = [&] {
        QVector<bool> list;
        for (int row = LaserAlarm; row <= BoardOffline; ++row)
            list << shown(QStringLiteral("treeRow_%1").arg(row));
        return list;
    };
    EXPECT_EQ(hooksShown(), QVector<bool>(7, true));
    // The arrow's angle shows the state: 0 for an unfolded group, -90 for a folded one.
    EXPECT_EQ(item(QStringLiteral("treeArrowImage_14"))->rotation(), 0);
    click(QStringLiteral("treeArrowArea_14"));
    // On a group the visible flag means unfolded. The group's own row stays in the tree when the
    // flag is false, otherwise it could not be unfolded again.
    EXPECT_FALSE(hook(Alarms)->visible());
    EXPECT_EQ(hooksShown(), QVector<bool>(7, false));
    EXPECT_EQ(item(QStringLiteral("treeArrowImage_14"))->rotation(), -90);
    EXPECT_TRUE(shown(QStringLiteral("treeRow_14")));
    // Stop lies in the group before and PlatformA in the one after, so folding is shown to reach
    // no further than its own group in either direction.
    EXPECT_TRUE(hook(Stop)->visible());
    EXPECT_TRUE(hook(PlatformA)->visible());
    click(QStringLiteral("treeArrowArea_14"));
    EXPECT_EQ(hooksShown(), QVector<bool>(7, true));

    // A double click on a group's name folds it as well.
    showRow(2);
    // Row 2 is the group that holds FileStart. The click position is given in window coordinates,
    // hence the mapping of the name's centre to the scene.
    QQuickItem *name = item(QStringLiteral("treeName_2"));
    QTest::mouseDClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                       name->mapToScene(QPointF(name->width() / 2, name->height() / 2)).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hook(FileStart)->visible(); }, 3000));
    // Rows 3 and 13 are the two ends of this group, as row 14 is the next group.
    EXPECT_FALSE(shown(QStringLiteral("treeRow_3")));
    EXPECT_FALSE(shown(QStringLiteral("treeRow_13")));
}

TEST_F(HookDialog, TheAddMenuHandsOverUntranslatedNamesWhereTheToolSays)
{
    // The window shows English while the model must keep the Chinese names, because those are the
    // keys by which actions are found and stored.
    openInEnglish();
    pressRow(FileStart);
    EXPECT_EQ(text(QStringLiteral("heading")), QStringLiteral("Processing flow/File start"));

    // Into the empty hook, then after and before the selected step.
    chooseAdd("button_addBack", "laser", QStringLiteral("开激光"));
    EXPECT_EQ(steps(FileStart), QStringList{QStringLiteral("开激光")});
    chooseAdd("button_addBack", "output", QStringLiteral("打开3输出口"));
    EXPECT_EQ(steps(FileStart), (QStringList{"开激光", "打开3输出口"}));
    // A new step becomes the selected one, so a following "back" goes behind it and a following
    // "front" before it.
    EXPECT_EQ(hook(FileStart)->currentIndex(), 1);
    // With row 1 selected, the new step takes row 1 and pushes the old one to row 2. The index
    // stays at 1 and so again points to the new step.
    chooseAdd("button_addFront", "input", QStringLiteral("等待输入口2，超时报警"));
    EXPECT_EQ(steps(FileStart), (QStringList{"开激光", "等待输入口2，超时报警", "打开3输出口"}));
    EXPECT_EQ(hook(FileStart)->currentIndex(), 1);
    // Selects the top row, so that the next "front" must insert at the very start of the list.
    click(QStringLiteral("stepRowArea_0"));
    chooseAdd("button_addFront", "mes", QStringLiteral("扫码内容存本地"));
    EXPECT_EQ(steps(FileStart), (QStringList{"扫码内容存本地", "开激光", "等待输入口2，超时报警", "打开3输出口"}));
    // Shown through the translation, the selection marked.
    EXPECT_EQ(shownSteps(), (QStringList{"Store scanned content locally", "Laser on",
                                         "Wait for input 2, alarm after time-out", "Switch output 3 on"}));
    EXPECT_EQ(markedStep(), 0);
    // The same entry seen from both sides: found by its untranslated object name, displayed in
    // English.
    EXPECT_EQ(text(QStringLiteral("addAction_开激光")), QStringLiteral("Laser on"));
    EXPECT_EQ(text(QStringLiteral("addMenu_laser_entry")), QStringLiteral("Laser"));

    // Calling a process: offered in the custom processes and the platform
    // changes, never the selected process itself.
    struct Case
    {
        // ownItem is the entry that must be disabled because it is the selected process itself. It
        // is null for hooks that are not among the callable processes.
        int row;
        bool calls;
        const char *ownItem;
    };
    for (const Case &c : {Case{FileStart, false, nullptr}, Case{Custom1, true, "1号自定义过程"},
                          Case{Custom2, true, "2号自定义过程"}, Case{PlatformA, true, nullptr}}) {
        SCOPED_TRACE(c.row);
        pressRow(c.row);
        click(QStringLiteral("button_addBack"));
        ASSERT_TRUE(waitOpened(QStringLiteral("addMenu")));
        // Both are checked because the submenu and the line that opens it are separate objects.
        EXPECT_EQ(object(QStringLiteral("addMenu_call"))->property("enabled").toBool(), c.calls);
        EXPECT_EQ(item(QStringLiteral("addMenu_call_entry"))->isEnabled(), c.calls);
        // The other titles stay usable, so the lock is limited to calling a process.
        EXPECT_TRUE(item(QStringLiteral("addMenu_laser_entry"))->isEnabled());
        for (int n = 1; n <= 15; ++n) {
            const QString name = QStringLiteral("%1号自定义过程").arg(n);
            // Where calls are not allowed, the fifteen entries exist but are all disabled. For
            // Custom1 only n = 1 is disabled and the other fourteen are enabled.
            EXPECT_EQ(item(QStringLiteral("addAction_") + name)->isEnabled(),
                      c.calls && (c.ownItem == nullptr || name != QString::fromUtf8(c.ownItem)))
                << n;
        }
        closeMenus();
    }

    // Custom process 1 calls custom process 2 under its own name.
    pressRow(Custom1);
    chooseAdd("button_addBack", "call", QStringLiteral("2号自定义过程"));
    ASSERT_EQ(hook(Custom1)->actionList().size(), 1);
    // The step is the called process object itself and not a copy, so later changes to process 2
    // apply to the call too. The cast makes both sides pointers to the common base class.
    EXPECT_EQ(hook(Custom1)->actionList().at(0).data(), static_cast<CustomAction *>(hook(Custom2)));
    EXPECT_EQ(shownSteps(), QStringList{QStringLiteral("Custom process 2")});
}

TEST_F(HookDialog, ToolsMoveTheSelectionAndRemoveStepsAsTheModelDoes)
{
    // addBack inserts behind the given row, so passing the last row appends. For the still empty
    // hook that is row -1.
    for (const char *name : {"开吸附", "关吸附", "开吹气"})
        hook(Stop)->addBack(hook(Stop)->rowCount() - 1, QString::fromUtf8(name));
    // The script below counts on starting from the top row.
    hook(Stop)->setCurrentIndex(0);
    open();
    pressRow(Stop);
    EXPECT_EQ(shownSteps(), (QStringList{"开吸附", "关吸附", "开吹气"}));

    // One click and the state it must leave: the steps, and the index in the model.
    struct Step
    {
        const char *tool;
        QStringList steps;
        int current;
    };
    // The entries build on each other, so they cannot be reordered. Removing row 1 of three leaves
    // the index at 1, now on the step that moved up; removing the last row of two takes it back to
    // 0.
    const Step script[] = {
        {"button_forward", {"开吸附", "关吸附", "开吹气"}, 1},
        {"button_forward", {"开吸附", "关吸附", "开吹气"}, 2},
        {"button_forward", {"开吸附", "关吸附", "开吹气"}, 2}, // the last row stays
        {"button_backward", {"开吸附", "关吸附", "开吹气"}, 1},
        {"button_erease", {"开吸附", "开吹气"}, 1},
        {"button_forward", {"开吸附", "开吹气"}, 1},
        {"button_erease", {"开吸附"}, 0},
        {"button_backward", {"开吸附"}, 0}, // the first row stays
        {"button_forward", {"开吸附"}, 0},
        {"button_erease", {}, 0},
        {"button_erease", {}, 0},
        {"button_forward", {}, 0}, // an empty list selects nothing beyond it
    };
    for (const Step &s : script) {
        SCOPED_TRACE(s.tool);
        click(QString::fromLatin1(s.tool));
        EXPECT_EQ(steps(Stop), s.steps);
        EXPECT_EQ(shownSteps(), s.steps);
        EXPECT_EQ(hook(Stop)->currentIndex(), s.current);
        // For an empty list the model's index is still 0, but there is no row to mark.
        EXPECT_EQ(markedStep(), s.steps.isEmpty() ? -1 : s.current);
    }

    // The script has left the hook empty, so two new steps are needed to show that this tool
    // removes them all and not just the selected one.
    for (const char *name : {"开光源", "关光源"})
        hook(Stop)->addBack(hook(Stop)->rowCount() - 1, QString::fromUtf8(name));
    click(QStringLiteral("stepRowArea_0"));
    EXPECT_EQ(hook(Stop)->currentIndex(), 0);
    click(QStringLiteral("button_ereaseAll"));
    EXPECT_TRUE(steps(Stop).isEmpty());
    EXPECT_TRUE(shownSteps().isEmpty());

    // The fixed hook offers no tools.
    pressRow(DirectCut);
    // The buttons are hidden through their parent row; shown() takes that into account.
    EXPECT_FALSE(shown(QStringLiteral("button_addBack")));
    EXPECT_FALSE(shown(QStringLiteral("button_ereaseAll")));
}

TEST_F(HookDialog, AValueFieldShowsOnlyForStepsThatTakeOneAndWritesItsOwnRow)
{
    // Must be registered before the first addBack below, since steps are created by name. The
    // callback does nothing, and the last argument is the starting value, which the field shows as
    // "0".
    manager->actionFactories.insert(kValueAction,
                                    [] { return makeAction(kValueAction, [](double) {}, true, 0.0); });
    // The three calls give value, plain, value: the second step goes behind row 0 and the third
    // behind row 1. So rows 0 and 2 have a field and row 1 has none.
    hook(LaserAlarm)->addBack(0, kValueAction);
    hook(LaserAlarm)->addBack(0, QStringLiteral("开红光"));
    hook(LaserAlarm)->addBack(1, kValueAction);
    hook(LaserAlarm)->setCurrentIndex(0);
    open();
    pressRow(LaserAlarm);
    EXPECT_TRUE(shown(QStringLiteral("stepParam_0")));
    EXPECT_FALSE(shown(QStringLiteral("stepParam_1")));
    EXPECT_TRUE(shown(QStringLiteral("stepParam_2")));
    EXPECT_EQ(text(QStringLiteral("stepParam_0")), QStringLiteral("0"));

    // Setting the text from code does not emit textEdited, which a text field sends for the user's
    // edits only. The signal is therefore invoked by hand to run the dialog's handler.
    auto type = [&](const QString &field, const QString &value) {
        QQuickItem *target = item(field);
        ASSERT_TRUE(target);
        target->setProperty("text", value);
        QMetaObject::invokeMethod(target, "textEdited");
    };
    type(QStringLiteral("stepParam_0"), QStringLiteral("2.5"));
    EXPECT_EQ(hook(LaserAlarm)->actionList().at(0)->param, 2.5);
    // The field of another row writes that row, not the one selected before.
    type(QStringLiteral("stepParam_2"), QStringLiteral("-7"));
    EXPECT_EQ(hook(LaserAlarm)->actionList().at(2)->param, -7.0);
    EXPECT_EQ(hook(LaserAlarm)->actionList().at(0)->param, 2.5);
    // Editing a field selects its row as well.
    EXPECT_EQ(hook(LaserAlarm)->currentIndex(), 2);
    // Text that is no number changes nothing.
    for (const char *bad : {"abc", "", "2.5x", "1e999"}) {
        // "2.5x" begins with a number but must be refused as a whole, and "1e999" is beyond the
        // range of a double. The value typed earlier, 2.5, has to survive all four.
        type(QStringLiteral("stepParam_0"), QLatin1String(bad));
        EXPECT_EQ(hook(LaserAlarm)->actionList().at(0)->param, 2.5) << bad;
    }
    // The step without a field has kept its value through all the edits around it.
    EXPECT_EQ(hook(LaserAlarm)->actionList().at(1)->param, 0.0);

    // While the operator types, the field keeps the text; afterwards it shows the value.
    QQuickItem *field = item(QStringLiteral("stepParam_2"));
    // An item gets active focus only in an active window, so the window has to be activated and
    // waited for first.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    field->forceActiveFocus();
    ASSERT_TRUE(field->hasActiveFocus());
    // "0." already counts as 0 but must not be rewritten to "0" under the operator's hands, or the
    // next digit could not follow the point. "-" is no number yet, so the value stays at the 0.5
    // of the entry before.
    for (const auto &[typed, value] : {std::pair{"0.", 0.0}, std::pair{"0.50", 0.5}, std::pair{"-", 0.5}}) {
        type(QStringLiteral("stepParam_2"), QLatin1String(typed));
        EXPECT_EQ(text(QStringLiteral("stepParam_2")), QLatin1String(typed));
        EXPECT_EQ(hook(LaserAlarm)->actionList().at(2)->param, value) << typed;
    }
    // Moving the focus to another field ends the editing: "-" is replaced by the stored value.
    item(QStringLiteral("stepParam_0"))->forceActiveFocus();
    EXPECT_EQ(text(QStringLiteral("stepParam_2")), QStringLiteral("0.5"));
}

TEST_F(HookDialog, RunSaveLoadAndRestoreWorkOnTheHooksAndTheirFile)
{
    // Catches message boxes for the whole test, so that none blocks it and the check after the
    // restore can tell that none appeared.
    VarnokTest::ScriptedDialogs dialogs;
    // Stop gets three steps, the last of which calls custom process 2. That process holds one
    // step, so the run and the file both have a nested case.
    hook(Custom2)->addBack(0, QStringLiteral("开红光"));
    hook(Stop)->addBack(0, QStringLiteral("开光闸"));
    hook(Stop)->addBack(0, QStringLiteral("打开1输出口"));
    hook(Stop)->addBack(1, QStringLiteral("2号自定义过程"));
    open();
    pressRow(Stop);

    // The run: the hook's name, then what its steps log, nested.
    {
        // Lives in a block of its own, so that it captures the run and nothing after it.
        VarnokTest::MessageCapture log;
        click(QStringLiteral("button_testDo"));
        QStringList info;
        for (const VarnokTest::LoggedMessage &m : log.messages())
            if (m.type == QtInfoMsg)
                info << m.text;
        // The output step adds no information line, so the list goes from the second line straight
        // to the called process and then its step.
        EXPECT_EQ(info, (QStringList{"停止", "开光闸", "2号自定义过程", "开红光"}));
    }

    // The working file holds what was saved, and reads back after edits.
    click(QStringLiteral("button_save"));
    QFile file(kWorkingFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // Fewer than the tree's 41 rows; the fixed hook is among those left out, as checked below.
    EXPECT_EQ(saved.size(), 35);
    // Each step is stored with its untranslated name and a value, which is 0 also for steps that
    // take none. The call of a process is stored by name like other steps.
    EXPECT_EQ(saved.value(QStringLiteral("停止")).toArray(),
              QJsonArray({QJsonObject{{"name", "开光闸"}, {"value", 0}}, QJsonObject{{"name", "打开1输出口"}, {"value", 0}},
                          QJsonObject{{"name", "2号自定义过程"}, {"value", 0}}}));
    EXPECT_EQ(saved.value(QStringLiteral("2号自定义过程")).toArray().size(), 1);
    EXPECT_FALSE(saved.contains(QStringLiteral("直接切割")));

    click(QStringLiteral("button_ereaseAll"));
    // Both hooks are emptied, so that what the load brings back can only come from the file.
    hook(Custom2)->ereaseAll();
    EXPECT_TRUE(shownSteps().isEmpty());
    click(QStringLiteral("button_load"));
    EXPECT_EQ(steps(Stop), (QStringList{"开光闸", "打开1输出口", "2号自定义过程"}));
    EXPECT_EQ(steps(Custom2), QStringList{QStringLiteral("开红光")});
    // The list shows what was read, though the read sends no row notices.
    EXPECT_EQ(shownSteps(), (QStringList{"开光闸", "打开1输出口", "2号自定义过程"}));

    // A file written by hand reads as its steps.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // This file names one hook only. An unknown step ("xyz") is dropped without stopping the read,
    // a missing value is accepted, and hooks the file does not mention end up empty, as Custom2
    // shows below.
    file.write(R"({"停止": [{"name": "关红光", "value": 1.5}, {"name": "xyz"}, {"name": "关吹气"}]})");
    file.close();
    click(QStringLiteral("button_load"));
    EXPECT_EQ(shownSteps(), (QStringList{"关红光", "关吹气"}));
    EXPECT_EQ(hook(Stop)->actionList().at(0)->param, 1.5);
    EXPECT_TRUE(steps(Custom2).isEmpty());

    // The built-in set: every editable hook empty but the one at exit.
    hook(DirectCut)->addBack(0, QStringLiteral("开激光"));
    click(QStringLiteral("button_recover"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    for (int row = 0; row < manager->processList.size(); ++row) {
        // Groups hold no steps of their own, and the fixed hook is checked separately: the restore
        // must leave the step that was just added to it.
        if (hook(row)->isGroup() || row == DirectCut)
            continue;
        EXPECT_EQ(steps(row), row == ProgramExit ? QStringList{QStringLiteral("关闭所有输出口")} : QStringList())
            << row;
    }
    EXPECT_EQ(steps(DirectCut), QStringList{QStringLiteral("开激光")});
    // Restoring keeps the selection, so the step list now shows the emptied Stop.
    EXPECT_EQ(manager->currentIndex(), int(Stop));
    EXPECT_TRUE(shownSteps().isEmpty());
    pressRow(ProgramExit);
    EXPECT_EQ(shownSteps(), QStringList{QStringLiteral("关闭所有输出口")});

    // The working file is written only by "保存".
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // This name comes from the file written by hand above. Finding it shows that the restore
    // changed the hooks in memory and left the file as it was.
    EXPECT_TRUE(file.readAll().contains("关红光"));
    file.close();

    click(QStringLiteral("button_ok"));
    // The window is hidden and not destroyed, so it can still be asked here.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 3000));
}
