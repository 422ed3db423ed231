// The machine panel and the message area over the program's own objects: a
// jog step reaches the card simulator, the card command line is refused or
// answered by it, and messages reach the daily files.

#include "LogTableSupport.h"
#include "UserTableSupport.h"
#include "tests/motion/HomingFixture.h"

#include "app/CFileLog.h"
#include "app/QmlPublication.h"
#include "app/SQLiteList.h"
#include "automation/CapPara.h"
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
    PublishedRegion(const char *document, QSize size)
    {
        QmlPublication::publish(engine, cameraView);
        QQmlComponent component(&engine);
        component.setData(QByteArray("import QtQuick 2.15\n") + document, QUrl(QStringLiteral("qrc:/RegionTest.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        root->setParentItem(window.contentItem());
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QQuickItem *item(const char *name) const
    {
        QQuickItem *found = root ? root->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
        EXPECT_TRUE(found) << name;
        return found;
    }
    void click(const char *name)
    {
        QQuickItem *it = item(name);
        QTest::mouseClick(&window, Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
    }

    // Offscreen there is no OpenGL: the software renderer is chosen before the window exists.
    struct SoftwareBackend
    {
        SoftwareBackend() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }
    } backend;
    std::optional<KImageView> cameraView;
    QQmlApplicationEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

// An item by objectName in the item tree (a Repeater's items are not QObject children).
QQuickItem *findInTree(QQuickItem *root, const QString &name)
{
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findInTree(child, name))
            return found;
    return nullptr;
}

QString todaysFile(const QString &folder)
{
    return folder + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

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
        CProcessAction::instance()->setEnableProcessBtnCtrl(true);
        HomingFixture::TearDown();
    }
};

TEST_F(MachinePanelCard, AJogStepOfOneMillimetreMovesXByAThousandCounts)
{
    giveTravel(1, 100000.0);
    MotorSettingParameter::instance()->setMeasurePrecisionX(1000.0);
    MotorSettingParameter::instance()->setJogDirectReverseX(false);
    CapPara::instance()->setContinueMove(false);
    PublishedRegion panel("MainRight { width: 349; height: 1100 }", QSize(349, 1100));
    ASSERT_TRUE(panel.root);
    EXPECT_EQ(panel.item("stepList")->property("editText").toString(), QStringLiteral("1"));
    CapPara::instance()->setPullOutStep(1.0);

    const double before = sim->motorPosition(1);
    VarnokTest::MessageCapture log;
    panel.click("jogPlusX");
    EXPECT_TRUE(waitFor([&] { return !sim->isMotorMoving(1) && std::abs(sim->motorPosition(1) - before) > 0.5; }));
    EXPECT_NEAR(sim->motorPosition(1) - before, 1000.0, 1e-6);
    EXPECT_EQ(log.count(QStringLiteral("X轴往正方向移动")), 1);
}

TEST_F(MachinePanelCard, CommandLineReachesTheCardOnlyForATechnicianWhileIdle)
{
    UserTable::shipDefaults();
    SQLiteList list;
    list.openDatabase();
    PublishedRegion area("MainBottom { width: 900; height: 220 }", QSize(900, 220));
    ASSERT_TRUE(area.root);
    QQuickItem *line = area.item("commandLine");
    auto messages = [&] {
        list.flushLogRecords();
        QStringList out;
        for (const QStringList &row : LogTable::rows(QStringLiteral("VarnokLog")))
            out << row.value(3);
        return out;
    };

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
        QMetaObject::invokeMethod(line, "accepted");
        area.click("sendButton");
    }
    EXPECT_FALSE(requests().contains("ver"));

    AdminLogin::instance()->setUser({false, true, false});
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    ASSERT_TRUE(line->isEnabled());
    line->property("contentItem").value<QQuickItem *>()->forceActiveFocus();
    QTest::keyClick(&area.window, Qt::Key_Return);
    EXPECT_TRUE(requests().contains("ver"));
    const QStringList rows = messages();
    EXPECT_TRUE(rows.contains(QStringLiteral("输入指令:ver"))) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("指令反馈:VSIM MCC:20231115"))) << rows.join('\n').toStdString();
    list.closeDatabase();
}

TEST(MessageArea, MessagesAndWarningsReachTodaysFilesAndPromptsNone)
{
    CFileLog *fileLog = CFileLog::instance();
    fileLog->init();
    PublishedRegion area("MainBottom { width: 900; height: 220 }", QSize(900, 220));
    ASSERT_TRUE(area.root);
    KDrawingView *canvas = KDrawingView::instance();
    emit canvas->notifyMessage(QStringLiteral("m"));
    emit canvas->notifyWarning(QStringLiteral("w"), 1);
    emit canvas->notifyDrawInfo(QStringLiteral("d"));
    fileLog->closeFiles();

    const QByteArray messages = readAll(todaysFile(fileLog->messageFolder()));
    const QByteArray warnings = readAll(todaysFile(fileLog->warningFolder()));
    EXPECT_TRUE(messages.endsWith("]m\r\n")) << messages.toStdString();
    EXPECT_TRUE(warnings.endsWith("]w\r\n")) << warnings.toStdString();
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
    for (const QString &w : warnings)
        EXPECT_FALSE(w.contains(QLatin1String("MainRight")) || w.contains(QLatin1String("MainBottom"))
                     || w.contains(QLatin1String("MainStatusBar")) || w.contains(QLatin1String("AxisCtrl"))
                     || w.contains(QLatin1String("AxisJogRow")) || w.contains(QLatin1String("MessageView")))
            << w.toStdString();

    QQuickItem *homing = findInTree(window->contentItem(), QStringLiteral("dialogLoader_AxisReturnHomeDialog.qml"));
    ASSERT_TRUE(homing);
    auto *homingWindow = homing->property("dialogWindow").value<QQuickWindow *>();
    ASSERT_TRUE(homingWindow);
    EXPECT_FALSE(homingWindow->isVisible());
    QMetaObject::invokeMethod(right, "openDialog", Q_ARG(QString, QStringLiteral("AxisReturnHomeDialog.qml")));
    EXPECT_TRUE(homingWindow->isVisible());
    homingWindow->close();
}
