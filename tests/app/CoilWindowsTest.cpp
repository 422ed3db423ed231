// The coil windows reached from the main window as the operator does: the
// ribbon's "卷料参数" by machine type, the task dialog's neighbours, and the
// platform zero taken from the simulated card.

#include "app/CapFileTableModel.h"
#include "ServicePassword.h"
#include "app/uiStyle.h"
#include "automation/CapPara.h"
#include "common/ProgramFolder.h"
#include "documents/KDocumentManager.h"
#include "editor/KDrawingView.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/MccBinding.h"
#include "process/CProcessAction.h"
#include "settings/KUserSetting.h"
#include "tools/cardsim/CardSimRunner.h"

#include "tests/automation/CoilDrawingSupport.h"
#include "tests/machineparams/DialogTestSupport.h"
#include "MainWindowSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Clicks through the main window to the coil dialogs and compares what they show with the shared
// parameter, hardware and document singletons. Each test sets those singletons first and then
// builds the window, because the hardware's axis control mode decides which dialog the ribbon
// button opens: 2 gives the task dialog, 3 the simple one. Dialogs are fetched by their QML file
// name and awaited until visible, and their items are then found and clicked by name. Both tests
// finish by setting the mode back to 0 and searching the collected QML warnings for script errors.
QQuickWindow *shown(MainWindowTest::Window &w, const char *file)
{
    auto *window = qobject_cast<QQuickWindow *>(w.dialog(QString::fromLatin1(file)));
    EXPECT_TRUE(window) << file;
    // EXPECT does not leave the function, so a null window has to be kept out of the wait. Callers
    // assert on the returned pointer before they use it.
    if (window)
        EXPECT_TRUE(QTest::qWaitFor([window] { return window->isVisible(); }, 5000)) << file;
    return window;
}

void clickIn(QQuickWindow *window, const char *name)
{
    ParamTest::DialogView::clickItem(window, ParamTest::DialogView::find(window->contentItem(), name),
                                     QString::fromLatin1(name));
}

} // namespace

TEST(CoilWindows, RibbonOpensTheCoilDialogOfTheMachineTypeAndItsNeighbours)
{
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
    CardSimRunner sim;
    // Port 0 lets the system choose a free port. The number returned has to reach the link
    // settings before the card is configured and opened, or the card would not find the simulator.
    const quint16 port = sim.listen(0);
    ASSERT_NE(port, 0);
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
    HIMCCBase *card = CMotionControlManager::instance()->card();
    // The chain stops at the first step that fails, so Open is tried only on a card that took its
    // parameters and its configuration.
    ASSERT_TRUE(card->SetPara(CMotionControlManager::cardRecord()) && card->Config() && card->Open());
    CMotionControlManager::instance()->setCurPlatNo(1);
    ASSERT_TRUE(VarnokTest::writeServicePassword());
    CapPara *para = CapPara::instance();
    CHardwareConfig *hardware = CHardwareConfig::instance();
    hardware->setAxisCtrlMode(2);
    CapFileTableModel::instance()->clear();
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    CProcessAction::instance()->setEmergencyStopCtrl(true);
    AdminLogin::instance()->setUser({true, false, false});
    AdminLogin::instance()->setButtonEnable(QList<bool>({true, true, true, true, true, true, true, true}));
    MainWindowTest::Window w(false);
    ASSERT_TRUE(w.window);
    w.object(QStringLiteral("mainTop"))->setProperty("currentTab", 0);
    // Lets events queued by the tab change run before the ribbon button is clicked.
    QCoreApplication::processEvents();

    ASSERT_TRUE(w.click(QStringLiteral("button_capPara")));
    QQuickWindow *task = shown(w, "CapTaskmgrDialog.qml");
    ASSERT_TRUE(task);
    EXPECT_EQ(task->title(), QStringLiteral("卷料自动化"));
    EXPECT_EQ(CapFileTableModel::instance()->rowCount(), 0);
    // Searches again at every call, so a result is never a stale pointer to an item that has been
    // replaced. It can be null, which is why the first use is asserted.
    const auto field = [&](const char *name) { return ParamTest::DialogView::find(task->contentItem(), name); };
    ASSERT_TRUE(field("field_coilArea"));
    EXPECT_EQ(field("field_coilArea")->property("text").toString(), QStringLiteral("0"));
    EXPECT_FALSE(field("field_coilWidth")->isEnabled());
    clickIn(task, "passwordButton");
    QQuickItem *password = nullptr;
    // The poll itself fills the captured pointer, so once it succeeds the password item is both
    // found and visible.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            password = field("passwordField");
            return password && password->isVisible();
        },
        3000));
    password->setProperty("text", QStringLiteral("kom482"));
    // Setting the text property does not submit it; the accepted signal stands in for the Enter
    // key.
    QMetaObject::invokeMethod(password, "accepted");
    EXPECT_TRUE(QTest::qWaitFor([&] { return field("field_coilWidth")->isEnabled(); }, 3000));

    card->SetZero(0, 0);
    // The positions of axes 1 and 2 are a thousand times the values expected in the parameters:
    // 41250 becomes 41.25 and 8500 becomes 8.5. The zero is set to 0,0 first so that no earlier
    // offset enters.
    sim->setMotorPosition(1, 41250.0);
    sim->setMotorPosition(2, 8500.0);
    clickIn(task, "platformButton");
    QQuickWindow *platform = shown(w, "CapPlatformDialog.qml");
    ASSERT_TRUE(platform);
    EXPECT_EQ(platform->title(), QStringLiteral("卷料平台参数"));
    // Unlocking the task dialog is not relied on here: this dialog gets its own password entry,
    // and the position button is awaited until enabled.
    clickIn(platform, "passwordButton");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            password = ParamTest::DialogView::find(platform->contentItem(), QStringLiteral("passwordField"));
            return password && password->isVisible();
        },
        3000));
    password->setProperty("text", QStringLiteral("kom482"));
    QMetaObject::invokeMethod(password, "accepted");
    QQuickItem *current = ParamTest::DialogView::find(platform->contentItem(), "currentPositionButton");
    ASSERT_TRUE(current);
    EXPECT_TRUE(QTest::qWaitFor([current] { return current->isEnabled(); }, 3000));
    clickIn(platform, "currentPositionButton");
    // Both values are exact in binary, so plain equality works without a tolerance. They are read
    // straight after the click, which must therefore have stored them by the time it returns.
    EXPECT_EQ(para->firstZeroX(), 41.25);
    EXPECT_EQ(para->firstZeroY(), 8.5);
    platform->close();

    clickIn(task, "capLogButton");
    QQuickWindow *log = shown(w, "CapLogDialog.qml");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->title(), QStringLiteral("生产记录"));
    log->close();

    // The simple coil machine with a W axis: the same button, the other
    // dialog; the task dialog closes.
    hardware->setHaveAxisW(true);
    hardware->setAxisCtrlMode(3);
    // The mode change alone has to hide the open task dialog; nothing in the test closes it.
    EXPECT_TRUE(QTest::qWaitFor([task] { return !task->isVisible(); }, 5000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.click(QStringLiteral("button_capPara")));
    QQuickWindow *simple = shown(w, "CapParaDialog.qml");
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->title(), QStringLiteral("卷料自动化"));
    QQuickItem *pull = ParamTest::DialogView::find(simple->contentItem(), "pullAxisButton");
    ASSERT_TRUE(pull);
    EXPECT_TRUE(pull->isVisible());
    simple->close();

    hardware->setHaveAxisW(false);
    hardware->setAxisCtrlMode(0);
    // The card is closed while its library is still bound, as closing needs the library's
    // functions. The simulator was declared before the window and so outlives it.
    card->Close();
    unbindMccLibrary();
    // Other warnings are tolerated; only script errors in the QML fail the test.
    for (const QString &warning : w.warnings)
        EXPECT_FALSE(warning.contains("TypeError") || warning.contains("ReferenceError")) << warning.toStdString();
}

// The coil drawing reached from the ribbon: on the simple coil machine the
// dialog's "打开文件" loads the chosen drawing onto the canvas and "旋转90度"
// turns it after "是"; on the task machine the first showing restores the
// last task of the list and "一键生成分段数据" marks its sections and offers
// to save the job.
TEST(CoilWindows, CoilDrawingsReachTheCanvasFromBothCoilDialogs)
{
    ASSERT_TRUE(VarnokTest::writeServicePassword());
    // The casts give the list one element type, and setting by property name lets one loop put the
    // same values on two unrelated classes.
    for (auto *o : {static_cast<QObject *>(CUserParaManager::instance()),
                    static_cast<QObject *>(CUserParaConfig::instance())}) {
        o->setProperty("layerRelation", 0);
        o->setProperty("dataZero", 3);
        o->setProperty("blockWidth", 150);
        o->setProperty("blockHeight", 150);
        o->setProperty("blockOverlap", 0);
        o->setProperty("adjustData", false);
    }
    // The limits of 10 to 300 leave the block size of 150 set above inside the permitted range.
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    galvo->setMaxBlockWidth(300);
    galvo->setMaxBlockHeight(300);
    galvo->setMinBlockWidth(10);
    galvo->setMinBlockHeight(10);
    KUserSetting::instance()->setCurrentRelativeZero(QPointF(0, 0));
    const QString drawing = VarnokTest::workDir() + QStringLiteral("/ribbon-coil.dxf");
    // With radius 5 the circles span x from 40 to 540 and y from 10 to 110, a box 500 by 100 that
    // does not start at the origin.
    DxfTest::python(QStringLiteral("doc = ezdxf.new('R2000')\n"
                                   "for c in [(45, 15), (290, 60), (535, 105)]:\n"
                                   "    doc.modelspace().add_circle(c, 5)\n"
                                   "doc.saveas('%1')\n")
                        .arg(drawing)
                        .toUtf8());
    ASSERT_TRUE(QFile::exists(drawing));
    CapParaManager::instance()->setSectionLen(200);
    CapParaManager::instance()->setCoilWidth(100);
    CapParaManager::instance()->setRotate(false);
    CapPara *para = CapPara::instance();
    para->saveSetup();
    para->resetInitDialog();
    CapFileTableModel::instance()->clear();
    CHardwareConfig *hardware = CHardwareConfig::instance();
    hardware->setHaveAxisW(true);
    hardware->setAxisCtrlMode(3);
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    CProcessAction::instance()->setEmergencyStopCtrl(true);
    AdminLogin::instance()->setUser({true, false, false});
    AdminLogin::instance()->setButtonEnable(QList<bool>({true, true, true, true, true, true, true, true}));
    // Declared before the window, so the scripted answers are still there while the window is
    // destroyed.
    VarnokTest::ScriptedDialogs dialogs;
    MainWindowTest::Window w(false);
    ASSERT_TRUE(w.window);
    w.object(QStringLiteral("mainTop"))->setProperty("currentTab", 0);
    QCoreApplication::processEvents();
    KDocumentManager *documents = KDocumentManager::instance();

    ASSERT_TRUE(w.click(QStringLiteral("button_capPara")));
    QQuickWindow *simple = shown(w, "CapParaDialog.qml");
    ASSERT_TRUE(simple);
    // The answer has to be queued before the click, because the dialog is requested while the
    // click is being handled and the result is checked right after it.
    dialogs.answerNextFile(drawing);
    clickIn(simple, "openFileButton");
    ASSERT_FALSE(dialogs.fileRequests().isEmpty());
    EXPECT_EQ(dialogs.fileRequests().last().caption, QStringLiteral("打开文件"));
    ASSERT_EQ(documents->allEntities().size(), 3);
    // The document holds the entities as soon as the click returns, whereas the view may take them
    // over later and is polled.
    EXPECT_TRUE(QTest::qWaitFor([] { return KDrawingView::instance()->entitiesCount() == 3; }, 5000))
        << "on the canvas";
    QRectF box = CoilDrawingTest::jobBox();
    EXPECT_NEAR(box.width(), 500, 1e-6);
    // The drawing's left edge was at 40, so a left edge of 0 shows that loading moved it to the
    // origin.
    EXPECT_NEAR(box.left(), 0, 1e-6);
    dialogs.answerNextMessage(QMessageBox::Yes);
    clickIn(simple, "check_rotate");
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("点是则旋转并重算尺寸和面积，点否退出"));
    EXPECT_TRUE(para->rotate());
    box = CoilDrawingTest::jobBox();
    // The quarter turn swaps the sides: 500 by 100 becomes 100 by 500.
    EXPECT_NEAR(box.width(), 100, 1e-6);
    EXPECT_NEAR(box.height(), 500, 1e-6);
    simple->close();

    // The task machine: the list of the last run, its last row unturned.
    CapParaManager::instance()->setRotate(false);
    // Stores the cleared rotate flag, since the restored drawing is expected unturned, 500 wide.
    para->saveSetup();
    // Without this the three entities counted later could be those left from the simple dialog.
    documents->clearEntities();
    QDir().mkpath(programFolder());
    {
        // The enclosing block closes the file, and so writes out its buffer, before the dialog
        // reads the list.
        QFile list(CapPara::taskListPath());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The first row names a drawing that does not exist and the second the real one, so the
        // three entities on the canvas can only come from the last row.
        list.write(QStringLiteral("FileName=/gone/first.dxf,CountAll=1,Pluse=1,WHSize=1*1,Area=0.001,\r\n"
                                  "FileName=%1,CountAll=3,Pluse=3,WHSize=500*100,Area=0.150,\r\n")
                       .arg(drawing)
                       .toUtf8());
    }
    hardware->setAxisCtrlMode(2);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.click(QStringLiteral("button_capPara")));
    QQuickWindow *task = shown(w, "CapTaskmgrDialog.qml");
    ASSERT_TRUE(task);
    ASSERT_TRUE(QTest::qWaitFor([] { return CapFileTableModel::instance()->rowCount() == 2; }, 5000));
    // Index 1 is the last of the two rows.
    EXPECT_EQ(CapFileTableModel::instance()->currentIndex(), 1);
    ASSERT_EQ(documents->allEntities().size(), 3);
    EXPECT_NEAR(CoilDrawingTest::jobBox().width(), 500, 1e-6);

    const auto item = [&](const char *name) { return ParamTest::DialogView::find(task->contentItem(), name); };
    clickIn(task, "passwordButton");
    QQuickItem *password = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            password = item("passwordField");
            return password && password->isVisible();
        },
        3000));
    password->setProperty("text", QStringLiteral("kom482"));
    QMetaObject::invokeMethod(password, "accepted");
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("oneKeyExportButton")->isEnabled(); }, 3000));
    const QString saved = VarnokTest::workDir() + QStringLiteral("/ribbon-coil-sections.vkc");
    dialogs.answerNextFile(saved);
    clickIn(task, "oneKeyExportButton");
    // A length of 500 at a section length of 200 passes two full sections, at 200 and at 400.
    EXPECT_EQ(para->multSectionCut(), 2);
    int marks = 0;
    // Each comparison adds 0 or 1, so this counts the circles on layer 0.
    for (const KEntityHandle &e : documents->allEntities())
        marks += e->layer() == 0 && e->type() == KEntity::Circle;
    EXPECT_EQ(marks, 4);
    // The opening of the drawing is also in this list, so only the last entry tells about the
    // save.
    EXPECT_EQ(dialogs.fileRequests().last().mode, KInteraction::SaveFile);
    EXPECT_TRUE(QFile::exists(saved));
    task->close();

    // The list lies in the program folder and would outlast the test, where a later showing of the
    // task dialog could load it.
    QFile::remove(CapPara::taskListPath());
    CapFileTableModel::instance()->clear();
    hardware->setHaveAxisW(false);
    hardware->setAxisCtrlMode(0);
    for (const QString &warning : w.warnings)
        EXPECT_FALSE(warning.contains("TypeError") || warning.contains("ReferenceError")) << warning.toStdString();
}
