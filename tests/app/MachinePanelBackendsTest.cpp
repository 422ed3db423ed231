// The machine panel and the message area over the program's own objects: a
// jog step reaches the card simulator, the card command line is refused or
// answered by it, the automatic locating runs over the simulator's camera
// scene, and messages reach the daily files.

#include "LogTableSupport.h"
#include "UserTableSupport.h"
#include "tests/motion/HomingFixture.h"

#include "tests/vision/LocatingMachine.h"
#include "tests/vision/SceneView.h"

#include "app/AutoLocationModel.h"
#include "app/CFileLog.h"
#include "app/QmlPublication.h"
#include "app/SQLiteList.h"
#include "automation/CapPara.h"
#include "common/KWait.h"
#include "documents/KDocumentManager.h"
#include "entities/KEntityCircle.h"
#include "layers/CUserParaConfig.h"
#include "motion/HIMCCBase.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CameraSettingParameter.h"
#include "process/KCutter.h"
#include "tools/camsim/CamSimEngine.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KVisionView.h"
#include "editor/KDrawingView.h"
#include "editor/KImageView.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/MotorSettingParameter.h"
#include "process/CProcessAction.h"

#include <QDate>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest/QTest>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// One region of the main window in a window of its own, with every object
// the program publishes.
class PublishedRegion
{
public:
    // Loads a snippet of QML as the region. A constructor cannot use ASSERT, so a snippet that
    // does not load is recorded as a failure and `root` stays null; callers assert on `root`
    // before going on.
    PublishedRegion(const char *document, QSize size)
    {
        // Publishing comes before the component is created, because its bindings read the
        // published objects as soon as they are evaluated.
        QmlPublication::publish(engine, cameraView);
        QQmlComponent component(&engine);
        // The URL gives the snippet a place in the resource root, so types such as MainRight are
        // looked up in that folder.
        component.setData(QByteArray("import QtQuick 2.15\n") + document, QUrl(QStringLiteral("qrc:/RegionTest.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        // This sets the visual parent, which puts the item on screen; the object itself stays
        // owned by `root`.
        root->setParentItem(window.contentItem());
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QQuickItem *item(const char *name) const
    {
        // findChild() walks QObject children, so items made by a Repeater are out of its reach;
        // findInTree() below follows the visual tree instead.
        QQuickItem *found = root ? root->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
        EXPECT_TRUE(found) << name;
        return found;
    }
    void click(const char *name)
    {
        QQuickItem *it = item(name);
        // The click lands on the item's centre, mapped to scene coordinates, which are those of
        // the window.
        QTest::mouseClick(&window, Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
    }

    // Offscreen there is no OpenGL: the software renderer is chosen before the window exists.
    struct SoftwareBackend
    {
        // Members are built in the order they are declared, so `backend` has to stay ahead of
        // `window`.
        SoftwareBackend() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }
    } backend;
    // Declared before the engine, so it is destroyed after the engine whose QML may refer to it.
    std::optional<KImageView> cameraView;
    QQmlApplicationEngine engine;
    QQuickWindow window;
    // The last member goes first on destruction, so the item is deleted while its window and
    // engine still exist.
    std::unique_ptr<QQuickItem> root;
};

// An item by objectName in the item tree (a Repeater's items are not QObject children).
QQuickItem *findInTree(QQuickItem *root, const QString &name)
{
    // A null root and a match both end the search here. The walk is depth first, and the first
    // item of that name wins.
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findInTree(child, name))
            return found;
    return nullptr;
}

QString todaysFile(const QString &folder)
{
    // The folder is joined without a separator, so it must bring its own. On 2026-03-01 the name
    // would be the folder followed by "20260301.txt".
    return folder + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which then fails the checks on how its content
    // ends.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Puts the panel on the card simulator with a known user and known button states. These live in
// singletons, so each test sets them again instead of relying on what the one before left.
class MachinePanelCard : public HomingFixture
{
protected:
    void SetUp() override
    {
        HomingFixture::SetUp();
        startManager(0);
        AdminLogin::instance()->setUser({true, false, false});
        CProcessAction *action = CProcessAction::instance();
        action->setEnableProcessBtnCtrl(true);
        action->setEnableMarkLocateBtnCtrl(true);
        action->setEmergencyStopCtrl(true);
    }
    void TearDown() override
    {
        // The command line test switches this off to play a busy machine, so it is put back on for
        // whatever runs next.
        CProcessAction::instance()->setEnableProcessBtnCtrl(true);
        HomingFixture::TearDown();
    }
};

TEST_F(MachinePanelCard, AJogStepOfOneMillimetreMovesXByAThousandCounts)
{
    giveTravel(1, 100000.0);
    // With 1000 counts per millimetre, a step of 1.0 has to come out as 1.0 * 1000 = 1000 counts.
    MotorSettingParameter::instance()->setMeasurePrecisionX(1000.0);
    MotorSettingParameter::instance()->setJogDirectReverseX(false);
    // With continuous movement off, one click makes one step of set length.
    CapPara::instance()->setContinueMove(false);
    PublishedRegion panel("MainRight { width: 349; height: 1100 }", QSize(349, 1100));
    ASSERT_TRUE(panel.root);
    EXPECT_EQ(panel.item("stepList")->property("editText").toString(), QStringLiteral("1"));
    CapPara::instance()->setPullOutStep(1.0);

    const double before = sim->motorPosition(1);
    VarnokTest::MessageCapture log;
    panel.click("jogPlusX");
    // Standing still is not enough, since the axis also stands still before the command arrives.
    // The wait asks for a changed position as well.
    EXPECT_TRUE(waitFor([&] { return !sim->isMotorMoving(1) && std::abs(sim->motorPosition(1) - before) > 0.5; }));
    EXPECT_NEAR(sim->motorPosition(1) - before, 1000.0, 1e-6);
    EXPECT_EQ(log.count(QStringLiteral("X轴往正方向移动")), 1);
}

// Two conditions guard the command line, the user's rights and an idle machine. Each refused case
// breaks just one of them, then the accepted case meets both.
TEST_F(MachinePanelCard, CommandLineReachesTheCardOnlyForATechnicianWhileIdle)
{
    UserTable::shipDefaults();
    SQLiteList list;
    list.openDatabase();
    PublishedRegion area("MainBottom { width: 900; height: 220 }", QSize(900, 220));
    ASSERT_TRUE(area.root);
    QQuickItem *line = area.item("commandLine");
    auto messages = [&] {
        // Log records are held back until flushed, and the rows are read over a second connection,
        // so the flush comes first.
        list.flushLogRecords();
        QStringList out;
        for (const QStringList &row : LogTable::rows(QStringLiteral("VarnokLog")))
            out << row.value(3);
        return out;
    };

    // The first case has the wrong user on an idle machine, the second the right user on a busy
    // one.
    const struct
    {
        QList<bool> user;
        bool idle;
    } refused[] = {{{false, false, true}, true}, {{false, true, false}, false}};
    for (const auto &c : refused) {
        AdminLogin::instance()->setUser(c.user);
        CProcessAction::instance()->setEnableProcessBtnCtrl(c.idle);
        EXPECT_FALSE(line->isEnabled());
        line->setProperty("editText", QStringLiteral("ver"));
        // Emitting the signal directly gets past the disabled state, so this shows that the
        // handler itself refuses the command and not just that the input is greyed out.
        QMetaObject::invokeMethod(line, "accepted");
        area.click("sendButton");
    }
    // Checked once after both cases: neither the signal nor the button let the command through to
    // the simulator.
    EXPECT_FALSE(requests().contains("ver"));

    AdminLogin::instance()->setUser({false, true, false});
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    ASSERT_TRUE(line->isEnabled());
    // The key press has to reach the text field inside the editable box. The text "ver" is still
    // there from the refused attempts.
    line->property("contentItem").value<QQuickItem *>()->forceActiveFocus();
    QTest::keyClick(&area.window, Qt::Key_Return);
    EXPECT_TRUE(requests().contains("ver"));
    const QStringList rows = messages();
    // The command and the card's reply are logged as separate rows.
    EXPECT_TRUE(rows.contains(QStringLiteral("输入指令:ver"))) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("指令反馈:VSIM MCC:20231115"))) << rows.join('\n').toStdString();
    list.closeDatabase();
}

// A job of four marks under the scene's circles, the locating table fed by
// the locator, and camera 0 of the scene on the camera stand-in.
class MachinePanelLocating : public MachinePanelCard
{
protected:
    void SetUp() override
    {
        // Before the status poll starts: its card client reads the environment.
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_PATH);
        MachinePanelCard::SetUp();
        LocatingMachine::setUp(kept);
        KCutter::instance()->switchPlatform(1);
        // The zero starts at (0, 0), so that the zero read after locating is the measured shift
        // itself.
        manager->card()->SetZero(0, 0);

        ASSERT_TRUE(sim->setSceneCamera(0, CardSimSceneCamera()));
        CamSimDevice device;
        device.modelName = QStringLiteral("CardSim-Camera-0");
        device.serialNumber = QStringLiteral("CSC000");
        device.width = 1280;
        device.height = 960;
        CamSimEngine *cameras = CamSimEngine::instance();
        cameras->setConfiguration({device});
        cameras->setFrameProvider(0, sim->cameraFrameProvider(0));
        cameras->setTimeScale(0);
        KWait::setTimeScale(0.05);
        prepareSceneView(view);
        // An empty name means that no camera is open, and the locating could not get any picture.
        ASSERT_FALSE(view->cameraName().isEmpty());

        // SetUp() runs for each test while these objects last for the whole process. The static
        // makes the connections once; a second round would deliver each signal twice.
        static const bool connected = [] {
            AutoLocationModel::instance()->connectSignals();
            AutoLocationModel::connectSeams();
            return true;
        }();
        Q_UNUSED(connected)
        KDocumentManager *documents = KDocumentManager::instance();
        documents->clearEntities();
        // Each mark exists twice: in the drawing at its theory position, and in the camera scene
        // at truth(), where it is really found.
        for (int i = 0; i < kMarks.size(); ++i) {
            KEntityHandle e(new KEntityCircle(kMarks[i].x(), kMarks[i].y(), 0.25, 0, false));
            e->setLayer(0);
            e->setModule(1);
            // The index keeps the marks in the order of kMarks, which the test relies on when it
            // compares table row i with kMarks[i].
            e->setUsrExt({{QStringLiteral("MarkAdd"), true}, {QStringLiteral("IndexPos"), i}});
            documents->addEntity(e);
            ASSERT_TRUE(sim->addSceneMark(CardSimSceneMark::circle(truth(kMarks[i]).x(), truth(kMarks[i]).y(), 0.5)));
        }
        // The locator reads its marks from the document, so all four entities must have been added
        // by now.
        locator->loadMarkPoint();
        ASSERT_EQ(locator->getMarkCount(), 4);
        // Drops the requests made during set-up, so that targets() sees the moves of the locating
        // run alone.
        sim->clearLog();
    }
    void TearDown() override
    {
        // The pause is lifted before the stop is asked for, so that a held run can reach its end.
        // The modules are cleared only after the wait, because a running locator works on them.
        locator->setPause(false);
        locator->requestStop();
        waitFor([&] { return locator->isFinished() || !locator->isRunning(); });
        locator->modules.clear();
        view->stopLive();
        CamSimEngine *cameras = CamSimEngine::instance();
        // The frame provider draws on the simulator, so it is taken away before the base class
        // tears that down.
        cameras->setFrameProvider(0, {});
        cameras->useEnvironmentConfiguration();
        KDocumentManager::instance()->clearEntities();
        kept.restore();
        MachinePanelCard::TearDown();
        qunsetenv("VARNOK_MVS_LIBRARY");
    }
    // The part lies shifted by (0.4, -0.3) from its drawing: the mark at (10, 10) is really at
    // (10.4, 9.7).
    static QPointF truth(const QPointF &p) { return p + QPointF(0.4, -0.3); }
    QList<QPointF> targets() const { return LocatingMachine::platformTargets(requests()); }

    const QList<QPointF> kMarks = {{10, 10}, {40, 10}, {10, 30}, {40, 30}};
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    KVisionView *view = KVisionView::instance();
    PropertyKeeper kept;
};

// Follows one run from the click to the filled table: the caption changes and returns, the stage
// visits each mark, and the shift found ends up in the card's zero.
TEST_F(MachinePanelLocating, TheLocateButtonRunsOverTheMarksAndFillsTheTable)
{
    PublishedRegion panel("MainRight { width: 349; height: 1100 }", QSize(349, 1100));
    ASSERT_TRUE(panel.root);
    QQuickItem *button = panel.item("autoLocateButton");
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("   自动定位"));

    // Held before its first recognition, so that the caption is seen.
    locator->setPause(true);
    panel.click("autoLocateButton");
    EXPECT_TRUE(waitFor([&] { return button->property("text").toString() == QStringLiteral("   停止定位"); }));
    locator->setPause(false);
    // Four marks are moved to and recognised in one run, so the wait is four times the usual
    // bound.
    ASSERT_TRUE(waitFor([&] { return !locator->running && locator->isFinished(); }, 4 * kHangBoundMs));
    ASSERT_TRUE(waitFor([&] { return button->property("text").toString() == QStringLiteral("   自动定位"); }));

    // The stage went under each mark (the first aimed at its theory point,
    // the later ones by the offset of the one before).
    const QList<QPointF> visited = targets();
    for (const QPointF &mark : kMarks) {
        const bool seen = std::any_of(visited.cbegin(), visited.cend(), [&](const QPointF &t) {
            // The first move aims at the theory point and so misses the true one by 0.4 and 0.3,
            // which 0.6 lets pass. The marks are at least 20 apart, so no target can match two of
            // them.
            return std::abs(t.x() - truth(mark).x()) < 0.6 && std::abs(t.y() - truth(mark).y()) < 0.6;
        });
        EXPECT_TRUE(seen) << mark.x() << ", " << mark.y();
    }
    EXPECT_GE(visited.size(), 4);

    // The table shows each actual point (moved back by the zero's shift) and the module located.
    double zx = 0, zy = 0;
    manager->card()->GetZero(&zx, &zy);
    // Starting from (0, 0), the zero has moved by the offset between drawing and scene.
    EXPECT_NEAR(zx, 0.4, 0.02);
    EXPECT_NEAR(zy, -0.3, 0.02);
    AutoLocationModel *table = AutoLocationModel::instance();
    // The table may be filled after the locator has finished, so the test waits for the last row
    // before it reads any.
    ASSERT_TRUE(waitFor([&] { return table->cell(3, 260).endsWith(QStringLiteral("[Y]")); }))
        << table->cell(3, 260).toStdString();
    for (int row = 0; row < 4; ++row) {
        const MarkPoint &m = locator->modules[0].marks[std::size_t(row)];
        EXPECT_EQ(table->cell(row, 259), QString::asprintf("(%.2f,%.2f)", m.actualX, m.actualY));
        // Actual points are relative to the new zero. For the first mark about 10.0 + 0.4 gives
        // 10.4, its true place in the scene.
        EXPECT_NEAR(m.actualX + zx, truth(kMarks[row]).x(), 0.02);
        EXPECT_NEAR(m.actualY + zy, truth(kMarks[row]).y(), 0.02);
        EXPECT_EQ(table->cell(row, 260), QStringLiteral("1[Y]"));
    }
}

TEST(MessageArea, MessagesAndWarningsReachTodaysFilesAndPromptsNone)
{
    CFileLog *fileLog = CFileLog::instance();
    fileLog->init();
    PublishedRegion area("MainBottom { width: 900; height: 220 }", QSize(900, 220));
    ASSERT_TRUE(area.root);
    KDrawingView *canvas = KDrawingView::instance();
    // Three kinds of notice go out with distinct texts, so a line in the wrong file can be told by
    // its letter.
    emit canvas->notifyMessage(QStringLiteral("m"));
    emit canvas->notifyWarning(QStringLiteral("w"), 1);
    emit canvas->notifyDrawInfo(QStringLiteral("d"));
    // Closing the files makes sure that the lines are written out before they are read back.
    fileLog->closeFiles();

    const QByteArray messages = readAll(todaysFile(fileLog->messageFolder()));
    const QByteArray warnings = readAll(todaysFile(fileLog->warningFolder()));
    // Just the end of the file is compared, because the day's file may already hold earlier lines.
    EXPECT_TRUE(messages.endsWith("]m\r\n")) << messages.toStdString();
    EXPECT_TRUE(warnings.endsWith("]w\r\n")) << warnings.toStdString();
    // Drawing prompts belong in neither file, and a message must not turn up among the warnings.
    EXPECT_FALSE(messages.contains("]d\r\n"));
    EXPECT_FALSE(warnings.contains("]d\r\n") || warnings.contains("]m\r\n"));
    EXPECT_EQ(area.item("alarmView")->property("text").toString().count(QStringLiteral(" >> w")), 1);
}

TEST(MainWindowRegions, PanelMessageAreaAndStatusBarLoadInTheWindowAndThePanelOpensItsDialogs)
{
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    VarnokTest::ScriptedDialogs dialogs;
    std::optional<KImageView> cameraView;
    QQmlApplicationEngine engine;
    QStringList warnings;
    // Connected before the load, since warnings about the regions are raised while main.qml is
    // being created.
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &list) {
        for (const QQmlError &e : list)
            warnings << e.toString();
    });
    QmlPublication::publish(engine, cameraView);
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    ASSERT_TRUE(window);

    QQuickItem *right = nullptr;
    for (const char *name : {"region_MainRight", "region_MainBottom", "region_MainStatusBar"}) {
        QQuickItem *loader = findInTree(window->contentItem(), QLatin1String(name));
        ASSERT_TRUE(loader) << name;
        EXPECT_EQ(loader->property("status").toInt(), 1) << name; // Loader.Ready
        if (QByteArray(name) == "region_MainRight")
            right = loader->property("item").value<QQuickItem *>();
    }
    ASSERT_TRUE(right);
    // Warnings count against the test when they name one of these region files; those from other
    // parts of the window are let through.
    for (const QString &w : warnings)
        EXPECT_FALSE(w.contains(QLatin1String("MainRight")) || w.contains(QLatin1String("MainBottom"))
                     || w.contains(QLatin1String("MainStatusBar")) || w.contains(QLatin1String("AxisCtrl"))
                     || w.contains(QLatin1String("AxisJogRow")) || w.contains(QLatin1String("MessageView")))
            << w.toStdString();

    QQuickItem *homing = findInTree(window->contentItem(), QStringLiteral("dialogLoader_AxisReturnHomeDialog.qml"));
    ASSERT_TRUE(homing);
    // The dialog's window already exists before it is asked for, but hidden.
    auto *homingWindow = homing->property("dialogWindow").value<QQuickWindow *>();
    ASSERT_TRUE(homingWindow);
    EXPECT_FALSE(homingWindow->isVisible());
    // The request is made on the panel and the window watched belongs to the main window's loader,
    // so this covers the link between the two.
    QMetaObject::invokeMethod(right, "openDialog", Q_ARG(QString, QStringLiteral("AxisReturnHomeDialog.qml")));
    EXPECT_TRUE(homingWindow->isVisible());
    homingWindow->close();
}
