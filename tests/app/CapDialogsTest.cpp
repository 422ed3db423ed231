// The four coil dialogs (QML) on the real coil settings, their manager, the
// parameter store, the task table and the simulated card: what the fields
// write and when, the locks, the queue's totals, the pull axis, the closing
// on other machine types and the windows they open.

#include "app/CapFileTableModel.h"
#include "ServicePassword.h"
#include "app/uiStyle.h"
#include "automation/CapPara.h"
#include "common/ProgramFolder.h"
#include "documents/KDocumentManager.h"
#include "editor/KDrawingView.h"
#include "entities/EntityFlatten.h"
#include "jobedit/FilePreView.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "settings/KUserSetting.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/Preferences.h"
#include "process/CProcessAction.h"

#include "tests/documents/DxfTestSupport.h"
#include "tests/machineparams/DialogTestSupport.h"
#include "tests/motion/CardSettingsFixture.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QWheelEvent>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Reads the coil settings back from the parameter store, so a test can tell a stored value from
// one held in memory. A missing group gives an empty object, whose values read as 0 or false.
QJsonObject storedGroup()
{
    return ParamTest::storedTable(QStringLiteral("VarnokloadCapParaData")).value("CapParameter").toObject();
}

// Puts the shared coil settings, their manager, the task table and the machine state into a known
// condition around each test, and loads one dialog on them. These objects are single instances, so
// whatever a test leaves behind would reach the next one.
class CoilDialogs : public CardSettings
{
protected:
    void SetUp() override
    {
        CardSettings::SetUp();
        // Offscreen there is no OpenGL for the file preview's painting.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        ASSERT_TRUE(VarnokTest::writeServicePassword());
        // On machine type 2 the task dialog stays open. Tests of the simple dialog switch to 3
        // before they load it.
        CHardwareConfig::instance()->setAxisCtrlMode(2);
        process->setEnableProcessBtnCtrl(true);
        process->setEmergencyStopCtrl(true);
        // The values go into the manager first; saveSetup() below then copies them to the settings
        // and the store, so all three start equal.
        manager->setCoilWidth(500);
        manager->setWorkMode(0);
        manager->setRotate(false);
        manager->setFirstZeroX(0);
        manager->setFirstZeroY(0);
        manager->setProcessCount(0);
        manager->setProcessCountResidue(0);
        para->setIsSave(false);
        para->saveSetup();
        para->setEnableBtnCtrl(false);
        para->setContinueMove(false);
        para->setPullOutStep(1);
        table->clear();
    }
    void TearDown() override
    {
        // The dialog goes first, so that its bindings do not react to the resets that follow.
        view.reset();
        table->clear();
        para->setEnableBtnCtrl(false);
        CHardwareConfig::instance()->setAxisCtrlMode(0);
        CHardwareConfig::instance()->setPlcPullMatrial(false);
        CardSettings::TearDown();
    }
    // Loads one dialog with the objects its QML knows by these names. The table lists what the
    // four dialogs need together, so the same call serves each of them.
    void load(const char *file)
    {
        view = std::make_unique<ParamTest::DialogView>(
            QString::fromLatin1(file), std::vector<std::pair<const char *, QObject *>>{
                                           {"capPara", para},
                                           {"capParaManager", manager},
                                           {"capFileTableModel", table},
                                           {"processAction", process},
                                           {"preferences", Preferences::instance()},
                                           {"hardwareConfig", CHardwareConfig::instance()},
                                           {"drawingView", KDrawingView::instance()},
                                           {"filePreView", FilePreView::instance()},
                                           {"uiStyle", &style}});
        ASSERT_TRUE(view->ready()) << view->errors().toStdString();
    }
    bool enabled(const char *name) const { return view->item(QString::fromLatin1(name))->isEnabled(); }
    QString text(const char *name) const { return view->item(QString::fromLatin1(name))->property("text").toString(); }
    void hide() { view->root()->setVisible(false); }
    void show() { view->root()->setVisible(true); }
    // Setting "checked" from code does not emit toggled, which Qt Quick Controls send for a user's
    // action. The signal is therefore invoked by hand, after the new state is in place for the
    // handler to read.
    void toggle(const char *name)
    {
        QQuickItem *box = view->item(QString::fromLatin1(name));
        box->setProperty("checked", !box->property("checked").toBool());
        QMetaObject::invokeMethod(box, "toggled");
    }
    // The pull axis button pressed or released, as the operator's mouse does.
    void pullButton(bool press)
    {
        QQuickItem *button = view->item(QStringLiteral("pullAxisButton"));
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        if (press)
            QTest::mousePress(view->view(), Qt::LeftButton, Qt::NoModifier, centre);
        else
            QTest::mouseRelease(view->view(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    // The task list the dialog restores when it shows: one row of the drawing.
    static void writeLastTask(const QString &drawing, const QString &fields)
    {
        QDir().mkpath(programFolder());
        // Truncating leaves a single row, such as
        // "FileName=/w/a.dxf,CountAll=3,Pluse=3,WHSize=500*100,Area=0.150,". The comma after the
        // last field belongs to the form.
        QFile list(CapPara::taskListPath());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write(QStringLiteral("FileName=%1,%2,\r\n").arg(drawing, fields).toUtf8());
    }

    uiStyle style;
    CapPara *para = CapPara::instance();
    CapParaManager *manager = CapParaManager::instance();
    CapFileTableModel *table = CapFileTableModel::instance();
    CProcessAction *process = CProcessAction::instance();
    std::unique_ptr<ParamTest::DialogView> view;
};

// The areas of the task dialog that the service password opens and a new showing locks again, all
// of them together.
const char *const kTaskAreas[] = {"group_delay", "group_process", "group_pause", "group_scale", "group_smallDrill",
                                  "group_workMode", "group_section", "field_coilWidth", "saveButton"};

} // namespace

TEST_F(CoilDialogs, TaskDialogEditsReachOnlyTheManagerUntilSavedAndLockOnEveryShowing)
{
    VarnokTest::ScriptedDialogs dialogs;
    load("CapTaskmgrDialog.qml");
    EXPECT_EQ(view->root()->property("title").toString(), QStringLiteral("卷料自动化"));
    for (const char *area : kTaskAreas)
        EXPECT_FALSE(enabled(area)) << area;
    view->enterPassword(QStringLiteral("wrong"));
    EXPECT_FALSE(para->enableBtnCtrl());
    view->enterPassword(QStringLiteral("kom482"));
    // The unlocking is waited for, up to two seconds, before the areas are checked.
    ASSERT_TRUE(QTest::qWaitFor([this] { return para->enableBtnCtrl(); }, 2000));
    for (const char *area : kTaskAreas)
        EXPECT_TRUE(enabled(area)) << area;

    view->type(QStringLiteral("field_coilWidth"), QStringLiteral("480.25"));
    view->type(QStringLiteral("field_turnCnt"), QStringLiteral("3"));
    // An integer field does not round or cut a fraction: the count stays at 1. The text with
    // letters in the next line is refused as a whole too, and the delay stays at 300 instead of
    // becoming 12.
    view->type(QStringLiteral("field_repeatCnt"), QStringLiteral("2.5")); // no whole number
    view->type(QStringLiteral("field_knifeDownDelay"), QStringLiteral("12abc"));
    toggle("check_coilToCoil");
    view->choose(QStringLiteral("combo_multSectionCut"), 3);
    EXPECT_EQ(manager->coilWidth(), 480.25);
    EXPECT_EQ(manager->turnCnt(), 3);
    EXPECT_EQ(manager->repeatCnt(), 1);
    EXPECT_EQ(manager->knifeDownDelay(), 300.0);
    EXPECT_TRUE(manager->coilToCoil());
    EXPECT_EQ(manager->multSectionCut(), 3);
    // The settings still hold the values from SetUp, because an edit goes no further than the
    // manager before the save button is pressed.
    EXPECT_EQ(para->coilWidth(), 500.0);
    EXPECT_FALSE(para->coilToCoil());
    EXPECT_EQ(para->multSectionCut(), 0);

    // The refused password has already shown a box, so the save is judged by the one box it adds.
    const int boxes = dialogs.messages().size(); // the wrong password's
    view->click(QStringLiteral("saveButton"));
    ASSERT_EQ(dialogs.messages().size(), boxes + 1);
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("保存成功"));
    EXPECT_EQ(para->coilWidth(), 480.25);
    EXPECT_TRUE(para->coilToCoil());
    EXPECT_EQ(para->multSectionCut(), 3);
    // Read from the store, not from memory, to show that the save went all the way through.
    EXPECT_EQ(storedGroup().value("coilWidth").toDouble(), 480.25);
    EXPECT_EQ(storedGroup().value("turnCnt").toInt(), 3);

    // Hiding locks and reloads: an edit not saved is gone when it shows again.
    view->type(QStringLiteral("field_coilWidth"), QStringLiteral("300"));
    // Hiding does both things at once: it takes the unlocking back and reloads the manager, so the
    // unsaved 300 gives way to the saved 480.25.
    hide();
    EXPECT_FALSE(para->enableBtnCtrl());
    EXPECT_EQ(manager->coilWidth(), 480.25);
    show();
    EXPECT_EQ(text("field_coilWidth"), QStringLiteral("480.25"));
    for (const char *area : kTaskAreas)
        EXPECT_FALSE(enabled(area)) << area;
}

TEST_F(CoilDialogs, QueueTotalsAreTakenAsTotalAndRemainingAndEvenForBothHeads)
{
    load("CapTaskmgrDialog.qml");
    // Without margins the area of a row depends only on its count, its length and the coil width
    // of 500 set in SetUp.
    para->setBackMargin(0);
    para->setFrontMargin(0);
    // The columns after the file are the total, the remaining count, the size and the area;
    // getData() below asks for them by number, 2 for the total up to 5 for the area.
    table->append("1", "/jobs/a.dxf", "0", "0", "200*100", "0.000");
    table->append("2", "/jobs/b.dxf", "4", "4", "100*100", "0.200");
    // Types a total into the editor of one row. The editors belong to the rows of the list and may
    // appear late, hence the wait. Setting the text alone does not commit it, so accepted is
    // invoked as the Enter key would cause it.
    const auto typeTotal = [this](int row, const QString &value) {
        QQuickItem *editor = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                editor = ParamTest::DialogView::find(view->root(), QStringLiteral("totalEditor_%1").arg(row));
                return editor != nullptr;
            },
            3000));
        ASSERT_NE(editor, nullptr);
        editor->setProperty("text", value);
        QMetaObject::invokeMethod(editor, "accepted");
    };
    // Mode 2 cuts with both heads, so a total must be even and 7 is raised to 8. The remaining
    // count is set to the same number.
    para->setWorkMode(2);
    typeTotal(0, QStringLiteral("7"));
    EXPECT_EQ(table->getData(0, 2), QStringLiteral("8"));
    EXPECT_EQ(table->getData(0, 3), QStringLiteral("8"));
    EXPECT_EQ(table->getData(0, 5), QStringLiteral("0.800")); // 8 x 200 x 500 / 1e6
    // The sum over the rows: 0.800 for the first and 0.200 for the second.
    EXPECT_EQ(para->coilArea(), 1.0);
    EXPECT_EQ(text("field_coilArea"), QStringLiteral("1"));

    para->setWorkMode(0);
    // In mode 0 an odd total is kept as typed. Editing a row also makes it the current one.
    typeTotal(1, QStringLiteral("7"));
    EXPECT_EQ(table->getData(1, 2), QStringLiteral("7"));
    EXPECT_EQ(table->getData(1, 3), QStringLiteral("7"));
    EXPECT_EQ(table->currentIndex(), 1);
    // A text, a negative number, a fraction and an empty field are each refused, and the total
    // before them stays.
    for (const char *bad : {"x", "-2", "1.5", ""}) {
        typeTotal(1, QLatin1String(bad));
        EXPECT_EQ(table->getData(1, 2), QStringLiteral("7")) << bad;
    }
}

TEST_F(CoilDialogs, TaskDialogAsksForItsNeighboursAndClosesOffTheTaskMachine)
{
    load("CapTaskmgrDialog.qml");
    // The signal is declared in QML and has no C++ member to point to, so the spy needs the string
    // form.
    QSignalSpy asked(view->root(), SIGNAL(openDialog(QString)));
    for (const char *button : {"platformButton", "capLogButton", "flyCutParaButton"})
        view->click(QString::fromLatin1(button));
    ASSERT_EQ(asked.count(), 3);
    EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("CapPlatformDialog.qml"));
    EXPECT_EQ(asked.at(1).at(0).toString(), QStringLiteral("CapLogDialog.qml"));
    EXPECT_EQ(asked.at(2).at(0).toString(), QStringLiteral("FlyCutParaDialog.qml"));
    view->click(QStringLiteral("pull1Button")); // still without an action
    EXPECT_EQ(asked.count(), 3);

    // The open dialog follows the machine type by itself; no call to close it is needed.
    CHardwareConfig::instance()->setAxisCtrlMode(3);
    EXPECT_FALSE(view->root()->isVisible());
}

TEST_F(CoilDialogs, SimpleDialogSavesTheCountAsStillToCutAndFollowsTheMachineType)
{
    VarnokTest::ScriptedDialogs dialogs;
    // The type is set before loading because this dialog stays open on type 3 and closes on
    // others, as the change to 2 at the end shows.
    CHardwareConfig::instance()->setAxisCtrlMode(3);
    load("CapParaDialog.qml");
    EXPECT_EQ(view->root()->property("title").toString(), QStringLiteral("卷料自动化"));
    // A stale area of 9 makes it visible that editing the count works it out anew.
    para->setRollArea(9);
    view->type(QStringLiteral("field_processCount"), QStringLiteral("5"));
    EXPECT_EQ(manager->processCount(), 5);
    EXPECT_EQ(para->rollArea(), 0.0) << "the area follows the count; the document is empty";
    EXPECT_EQ(para->processCountResidue(), 0);
    view->click(QStringLiteral("saveButton"));
    // The save starts a new run: the remaining count becomes the full count of 5, in the manager
    // and in the settings. Until then the edit had left it at 0.
    EXPECT_EQ(manager->processCountResidue(), 5);
    EXPECT_EQ(para->processCount(), 5);
    EXPECT_EQ(para->processCountResidue(), 5);
    EXPECT_EQ(text("field_processCountResidue"), QStringLiteral("5"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));

    // While the machine runs a showing does not reload.
    view->type(QStringLiteral("field_coilWidth"), QStringLiteral("321"));
    // With the process buttons disabled the machine counts as running. Hiding and showing then
    // leave the unsaved 321 in the manager, so settings in use are not replaced.
    process->setEnableProcessBtnCtrl(false);
    hide();
    show();
    EXPECT_EQ(manager->coilWidth(), 321.0);
    // Once the machine is idle again, the same hiding reloads the saved width of 500.
    process->setEnableProcessBtnCtrl(true);
    hide();
    EXPECT_EQ(manager->coilWidth(), 500.0);
    show();

    CHardwareConfig::instance()->setAxisCtrlMode(2);
    EXPECT_FALSE(view->root()->isVisible());
}

TEST_F(CoilDialogs, PullAxisJogsWhileHeldOrStepsAndHidesForThePlc)
{
    CHardwareConfig::instance()->setAxisCtrlMode(3);
    load("CapParaDialog.qml");
    // In continuous mode the press starts the movement and the release has to stop it, so the two
    // are sent and checked one after the other.
    para->setContinueMove(true);
    (*sim)->clearLog();
    pullButton(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !(*sim)->requests().isEmpty(); }, 3000));
    // The list is copied before the release, which keeps the requests of the press apart from the
    // stop that follows.
    const QList<QByteArray> pressed = (*sim)->requests();
    pullButton(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*sim)->requests().size() > pressed.size(); }, 3000));
    const QList<QByteArray> all = (*sim)->requests();
    ASSERT_EQ(pressed.size(), 1) << all.join(' ').toStdString();
    // The direction may be either one; what counts is that the axis starts on the press and that
    // the last request is its stop.
    EXPECT_TRUE(pressed.at(0).startsWith("#4j+") || pressed.at(0).startsWith("#4j=")) << pressed.at(0).constData();
    EXPECT_EQ(all.last(), QByteArray("#4j/")) << all.join(' ').toStdString();

    para->setContinueMove(false);
    // In step mode one click sends a single relative move: 2.5 becomes 2500.0000 in the request, a
    // factor of 1000.
    para->setPullOutStep(2.5);
    (*sim)->clearLog();
    pullButton(true);
    pullButton(false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !(*sim)->requests().isEmpty(); }, 3000));
    // The short wait gives a late request time to arrive. Without it, a stop sent by the release
    // could go unnoticed in the loop below.
    QTest::qWait(50);
    const QList<QByteArray> step = (*sim)->requests();
    ASSERT_FALSE(step.isEmpty());
    EXPECT_EQ(step.last(), QByteArray("#4j:2500.0000")) << step.join(' ').toStdString();
    for (const QByteArray &request : step)
        EXPECT_FALSE(request.contains("j+") || request.contains("j/")) << request.constData();

    CHardwareConfig::instance()->setPlcPullMatrial(true);
    EXPECT_FALSE(view->item(QStringLiteral("pullAxisButton"))->isVisible());
}

TEST_F(CoilDialogs, HeadModeIsStoredAtOnceWithoutABox)
{
    VarnokTest::ScriptedDialogs dialogs;
    load("DoubleCutParaDialog.qml");
    EXPECT_EQ(view->root()->property("title").toString(), QStringLiteral("双头切割参数"));
    // This value is set only in the manager. Choosing a head mode saves the whole manager at once,
    // so the 111 must turn up in the store together with the mode.
    manager->setCoilWidth(111); // an edit of another dialog, saved along
    view->choose(QStringLiteral("combo_workMode"), 2);
    EXPECT_EQ(para->workMode(), 2);
    EXPECT_EQ(storedGroup().value("workMode").toInt(), 2);
    EXPECT_EQ(storedGroup().value("coilWidth").toDouble(), 111.0);
    toggle("check_rotate");
    EXPECT_TRUE(para->rotate());
    EXPECT_TRUE(storedGroup().value("rotate").toBool());
    // Storing from this dialog leaves the flag down and asks or confirms nothing.
    EXPECT_FALSE(para->isSave());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    for (const char *inert : {"check_keepSuction", "sucker1Button", "sucker2Button"})
        EXPECT_TRUE(view->item(QString::fromLatin1(inert))->isVisible()) << inert;
}

TEST_F(CoilDialogs, PlatformZeroIsTakenFromTheMachineBehindItsOwnPassword)
{
    VarnokTest::ScriptedDialogs dialogs;
    load("CapPlatformDialog.qml");
    EXPECT_EQ(view->root()->property("title").toString(), QStringLiteral("卷料平台参数"));
    EXPECT_FALSE(enabled("platformFields"));
    EXPECT_FALSE(enabled("saveButton"));
    // This dialog keeps a lock of its own, so the flag that opens the task dialog's areas must not
    // open the platform's fields.
    para->setEnableBtnCtrl(true); // the task dialog's lock is not this one
    EXPECT_FALSE(enabled("platformFields"));
    view->enterPassword(QStringLiteral("kom482"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return enabled("platformFields"); }, 2000));

    // The absolute position: the motors' own, whatever the relative zero.
    card()->SetZero(100, 5);
    (*sim)->setMotorPosition(1, 123456.78);
    (*sim)->setMotorPosition(2, 5000);
    view->click(QStringLiteral("currentPositionButton"));
    // The motor's 123456.78 is divided by 1000 and rounded to three decimals, giving 123.457; the
    // second motor's 5000 gives 5.
    EXPECT_EQ(para->firstZeroX(), 123.457);
    EXPECT_EQ(para->firstZeroY(), 5.0);
    EXPECT_EQ(text("field_firstZeroX"), QStringLiteral("123.457"));
    view->type(QStringLiteral("field_distance2"), QStringLiteral("250"));
    view->click(QStringLiteral("saveButton"));
    // A save copies the manager over the settings. A position held only in the settings would be
    // lost to the manager's 0 from SetUp.
    EXPECT_EQ(para->firstZeroX(), 123.457) << "the save keeps the position taken";
    EXPECT_EQ(para->distance2(), 250.0);
    EXPECT_EQ(storedGroup().value("firstZeroX").toDouble(), 123.457);
    // Confirmed as the other settings windows confirm their saves.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));

    hide();
    show();
    EXPECT_FALSE(enabled("platformFields"));
}


TEST_F(CoilDialogs, SimpleDialogOpensADrawingAndTurnsItAfterYes)
{
    VarnokTest::ScriptedDialogs dialogs;
    CHardwareConfig::instance()->setAxisCtrlMode(3);
    // The two classes hold the same settings under the same property names, so both are set by
    // name through QObject and cannot disagree while the drawing is loaded.
    for (auto *o : {static_cast<QObject *>(CUserParaManager::instance()),
                    static_cast<QObject *>(CUserParaConfig::instance())}) {
        o->setProperty("layerRelation", 0);
        o->setProperty("dataZero", 3);
    }
    KUserSetting::instance()->setCurrentRelativeZero(QPointF(0, 0));
    // With a count of 1 the area below is simply the drawing's length times the coil width.
    // saveSetup() brings the count into the settings.
    manager->setProcessCount(1);
    para->saveSetup();
    load("CapParaDialog.qml");
    const QString drawing = DxfTest::rectangleFile("simple-coil.dxf", 40, 10, 250, 120);

    // The answer must be waiting before the click, because the file is asked for while the click
    // is handled.
    dialogs.answerNextFile(drawing);
    view->click(QStringLiteral("openFileButton"));
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    EXPECT_EQ(dialogs.fileRequests().at(0).caption, QStringLiteral("打开文件"));
    ASSERT_EQ(KDocumentManager::instance()->allEntities().size(), 1);
    QRectF box = KDocumentManager::instance()->allEntities().at(0)->boundingRect();
    EXPECT_NEAR(box.width(), 250, 1e-6);
    EXPECT_NEAR(box.left(), 0, 1e-6);
    EXPECT_DOUBLE_EQ(para->rollArea(), 0.125) << "250 x 500 / 1e6";

    // Yes turns the drawing itself: 250 by 120 becomes 120 by 250. The area follows the new
    // length, 120 x 500 / 1e6 = 0.06.
    dialogs.answerNextMessage(QMessageBox::Yes);
    toggle("check_rotate");
    EXPECT_TRUE(para->rotate());
    EXPECT_TRUE(manager->rotate());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("点是则旋转并重算尺寸和面积，点否退出"));
    box = KDocumentManager::instance()->allEntities().at(0)->boundingRect();
    EXPECT_NEAR(box.width(), 120, 1e-6);
    EXPECT_NEAR(box.height(), 250, 1e-6);
    EXPECT_DOUBLE_EQ(para->rollArea(), 0.06);

    // "否" on the way back: the box shows the switch as it stays.
    dialogs.answerNextMessage(QMessageBox::No);
    // The toggle has already cleared the check mark when the question comes. After No the drawing
    // and both settings stay turned, so the dialog has to set the mark again.
    toggle("check_rotate");
    EXPECT_TRUE(para->rotate());
    EXPECT_TRUE(manager->rotate());
    EXPECT_TRUE(view->item(QStringLiteral("check_rotate"))->property("checked").toBool());
    // The document manager is shared, and the drawing would otherwise still be there for the next
    // test.
    KDocumentManager::instance()->clearEntities();
}

TEST_F(CoilDialogs, TaskDialogRestoresTheLastTaskAndExportsItsSections)
{
    VarnokTest::ScriptedDialogs dialogs;
    for (auto *o : {static_cast<QObject *>(CUserParaManager::instance()),
                    static_cast<QObject *>(CUserParaConfig::instance())}) {
        o->setProperty("layerRelation", 0);
        o->setProperty("dataZero", 3);
        // Blocks of 150 without overlap lie between the smallest and largest block sizes given to
        // the galvo settings below.
        o->setProperty("blockWidth", 150);
        o->setProperty("blockHeight", 150);
        o->setProperty("blockOverlap", 0);
        o->setProperty("adjustData", false);
    }
    GalvoSettingParameter::instance()->setMaxBlockWidth(300);
    GalvoSettingParameter::instance()->setMaxBlockHeight(300);
    GalvoSettingParameter::instance()->setMinBlockWidth(10);
    GalvoSettingParameter::instance()->setMinBlockHeight(10);
    KUserSetting::instance()->setCurrentRelativeZero(QPointF(0, 0));
    // Sections of 200 divide the job of 500 at 200 and 400, which makes two boundaries.
    manager->setSectionLen(200);
    manager->setCoilWidth(100);
    para->saveSetup();
    para->resetInitDialog();
    const QString drawing = VarnokTest::workDir() + QStringLiteral("/task-coil.dxf");
    // Three circles of radius 5 whose outermost edges span 0 to 500 and 0 to 100, the size given
    // in the task row. None of them touches a section boundary.
    DxfTest::python(QStringLiteral("doc = ezdxf.new('R2000')\n"
                                   "for c in [(5, 5), (250, 50), (495, 95)]:\n"
                                   "    doc.modelspace().add_circle(c, 5)\n"
                                   "doc.saveas('%1')\n")
                        .arg(drawing)
                        .toUtf8());
    // A failed ASSERT in the helper ends only the helper; this wrapper ends the test as well. The
    // area in the row is 3 x 500 x 100 / 1e6 = 0.150.
    ASSERT_NO_FATAL_FAILURE(writeLastTask(drawing, QStringLiteral("CountAll=3,Pluse=3,WHSize=500*100,Area=0.150")));

    load("CapTaskmgrDialog.qml");
    // The last task is restored when the dialog is shown, so it is hidden and shown again after
    // loading.
    hide();
    show();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->currentIndex(), 0);
    EXPECT_FALSE(table->addFileMode());
    ASSERT_EQ(KDocumentManager::instance()->allEntities().size(), 3);
    // The job's own circles lie on layer 1. That lets the count further down tell them from the
    // section marks, which are circles on layer 0.
    for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
        EXPECT_EQ(e->layer(), 1);

    const QString saved = VarnokTest::workDir() + QStringLiteral("/task-coil-sections.vkc");
    dialogs.answerNextFile(saved);
    EXPECT_FALSE(enabled("oneKeyExportButton")) << "locked as the other settings";
    view->enterPassword(QStringLiteral("kom482"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return enabled("oneKeyExportButton"); }, 2000));
    view->click(QStringLiteral("oneKeyExportButton"));
    // The export sets the section mode itself, from the 0 it had before.
    EXPECT_EQ(para->multSectionCut(), 2);
    int marks = 0;
    for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
        marks += e->layer() == 0 && e->type() == KEntity::Circle;
    EXPECT_EQ(marks, 4) << "two boundaries of two marks";
    ASSERT_FALSE(dialogs.fileRequests().isEmpty());
    EXPECT_EQ(dialogs.fileRequests().last().mode, KInteraction::SaveFile);
    EXPECT_TRUE(QFile::exists(saved));
    // The list file would be restored by the next task dialog that is shown, so it is removed with
    // the drawing.
    QFile::remove(CapPara::taskListPath());
    KDocumentManager::instance()->clearEntities();
}

// The task dialog's preview: the file preview moved into its area in front
// of black, fitted to the job the dialog loads, zoomed by the wheel about the
// area's middle, panned with the middle button and fitted again by a right
// double click.
TEST_F(CoilDialogs, TaskDialogPreviewFitsTheLoadedJob)
{
    VarnokTest::ScriptedDialogs dialogs;
    para->resetInitDialog();
    const QString drawing = VarnokTest::workDir() + QStringLiteral("/preview-coil.dxf");
    DxfTest::python(QStringLiteral("doc = ezdxf.new('R2000')\n"
                                   "doc.modelspace().add_lwpolyline([(0, 0), (300, 0), (300, 60), (0, 60)], close=True)\n"
                                   "doc.modelspace().add_circle((150, 30), 20)\n"
                                   "doc.saveas('%1')\n")
                        .arg(drawing)
                        .toUtf8());
    ASSERT_NO_FATAL_FAILURE(writeLastTask(drawing, QStringLiteral("CountAll=1,Pluse=1,WHSize=300*60,Area=0.018")));

    FilePreView *preview = FilePreView::instance();
    // The preview is shared and may still carry the zoom and position of earlier use; a known
    // start makes the fit below the dialog's own doing.
    preview->setFactor(1);
    preview->setOffset(QPointF());
    load("CapTaskmgrDialog.qml");
    QQuickItem *area = view->item(QStringLiteral("filePreviewArea"));
    ASSERT_TRUE(area);
    EXPECT_EQ(preview->parentItem(), area);
    EXPECT_EQ(preview->z(), -1);
    // The area must be large enough for the mouse point used below, 30 and 10 away from its
    // middle, to lie inside it.
    ASSERT_GT(area->width(), 100);
    ASSERT_GT(area->height(), 100);
    EXPECT_EQ(preview->size(), area->size());
    // Shown, the dialog loads the last task and the preview fits it.
    hide();
    show();
    const QList<KEntityHandle> job = KDocumentManager::instance()->allEntities();
    ASSERT_EQ(job.size(), 2);
    const QRectF box = entitiesBoundingRect(job);
    // The tighter direction decides, with a tenth added as a margin. In an area of 600 by 300, the
    // job of 300 by 60 gives ratios of 0.5 and 0.2, so the factor is 1 / 0.55, about 1.82, and the
    // job takes up some 545 of the 600 pixels.
    const double fitted = 1 / (std::max(box.width() / area->width(), box.height() / area->height()) * 1.1);
    const QPointF middle(area->width() / 2, area->height() / 2);
    // Fitted means both the right factor and the job's centre in the middle of the area. It is
    // checked after loading and again after the double click.
    const auto expectFitted = [&] {
        EXPECT_NEAR(preview->factor(), fitted, 1e-9);
        const QPointF centre = preview->worldToScreen(box.center());
        EXPECT_NEAR(centre.x(), middle.x(), 1e-6);
        EXPECT_NEAR(centre.y(), middle.y(), 1e-6);
    };
    expectFitted();

    // A wheel step down zooms out about the middle.
    const QPoint inArea = area->mapToScene(middle + QPointF(30, 10)).toPoint();
    QWheelEvent wheel(QPointF(inArea), QPointF(view->view()->mapToGlobal(inArea)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->view(), &wheel);
    // One notch down multiplies the factor by 0.7.
    EXPECT_NEAR(preview->factor(), fitted * 0.7, 1e-9);
    EXPECT_NEAR(preview->worldToScreen(box.center()).x(), middle.x(), 1e-6);
    // The middle button pans by the mouse's movement.
    const QPointF before = preview->offset();
    QTest::mousePress(view->view(), Qt::MiddleButton, Qt::NoModifier, inArea);
    QTest::mouseMove(view->view(), inArea + QPoint(25, -15));
    QTest::mouseRelease(view->view(), Qt::MiddleButton, Qt::NoModifier, inArea + QPoint(25, -15));
    // The offset is in screen pixels, so a movement of 25 and -15 is added as it is, whatever the
    // zoom.
    EXPECT_NEAR(preview->offset().x(), before.x() + 25, 1e-9);
    EXPECT_NEAR(preview->offset().y(), before.y() - 15, 1e-9);
    // A right double click fits the whole job again.
    QTest::mouseDClick(view->view(), Qt::RightButton, Qt::NoModifier, inArea);
    // The double click must undo the wheel's zoom as well as the pan, since both the factor and
    // the centre are compared again.
    expectFitted();
    QFile::remove(CapPara::taskListPath());
    // The shared preview is not the dialog's own, so it is taken out of the dialog's area before
    // TearDown destroys the view.
    preview->setParentItem(nullptr);
    KDocumentManager::instance()->clearEntities();
}
