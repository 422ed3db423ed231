// The card command console and the motion dialogs, loaded offscreen with
// the program's process control.

#include "tests/motion/HomingFixture.h"
#include "tests/machineparams/DialogTestSupport.h"

#include "machineparams/AdminLogin.h"
#include "motion/CMotionCtrl.h"
#include "process/CProcessAction.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <memory>

namespace {

// A dialog of the resources (a window) with the program's back-ends.
class DialogWindow
{
public:
    // Loads the QML file from the resources and creates its root object at once. The window stays
    // null when creation fails or the root is not a QQuickWindow, so a test must assert window()
    // before it uses the dialog.
    explicit DialogWindow(const QString &file)
    {
        // This binary runs offscreen, where there is no OpenGL.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        // The names go into the context before create(), because the QML bindings are evaluated
        // while the object is being built.
        QQmlContext *context = m_engine.rootContext();
        context->setContextProperty(QStringLiteral("motionControlManager"), CMotionControlManager::instance());
        context->setContextProperty(QStringLiteral("motionCtrl"), CMotionCtrl::instance());
        context->setContextProperty(QStringLiteral("processAction"), CProcessAction::instance());
        context->setContextProperty(QStringLiteral("adminLogin"), AdminLogin::instance());
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/") + file));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        // Read after create(), so that errors raised while creating the object are included along
        // with those of compiling it.
        for (const QQmlError &e : component.errors())
            m_errors += e.toString() + QLatin1Char('\n');
    }
    QQuickWindow *window() const { return m_window.get(); }
    QString errors() const { return m_errors; }

    // The search starts at the content item, since a window is not itself a QQuickItem. Null
    // without a window.
    QQuickItem *item(const QString &name) const
    {
        return m_window ? ParamTest::DialogView::find(m_window->contentItem(), name) : nullptr;
    }
    // Calls the QML function by name and needs a loaded window. The call's result is dropped, so a
    // missing openWindow shows only in the visibility check that follows.
    void open() { QMetaObject::invokeMethod(m_window.get(), "openWindow"); }

private:
    QQmlEngine m_engine;
    // Declared after the engine and therefore destroyed before it: the QML objects must not
    // outlive their engine.
    std::unique_ptr<QQuickWindow> m_window;
    QString m_errors;
};

} // namespace

class ConsoleCommand : public HomingFixture
{
protected:
    void SetUp() override
    {
        HomingFixture::SetUp();
        startManager(0);
    }
};

TEST_F(ConsoleCommand, DialogFollowsTheCheckAndTheReply)
{
    DialogWindow dialog(QStringLiteral("MotionCtrlCmd.qml"));
    ASSERT_TRUE(dialog.window()) << dialog.errors().toStdString();
    QQuickItem *field = dialog.item(QStringLiteral("commandField"));
    QQuickItem *send = dialog.item(QStringLiteral("sendButton"));
    QQuickItem *reply = dialog.item(QStringLiteral("replyView"));
    ASSERT_TRUE(field && send && reply);

    struct Case
    {
        QList<bool> user;
        bool idle;
        bool enabled;
    };
    // The second user flag enables the field and button while idle is true; the same flag with
    // idle false does not, nor does the third flag alone or no flag at all.
    for (const Case &c : QList<Case>{{{false, true, false}, true, true},
                                     {{false, false, true}, true, false},
                                     {{false, false, false}, true, false},
                                     {{false, true, false}, false, false}}) {
        AdminLogin::instance()->setUser(c.user);
        CProcessAction::instance()->setEnableProcessBtnCtrl(c.idle);
        // Checked straight after the setters with no event loop turn, so the bindings have to
        // update synchronously.
        EXPECT_EQ(field->isEnabled(), c.enabled);
        EXPECT_EQ(send->isEnabled(), c.enabled);
    }

    // Enter on the command line sends, and the reply view shows the answer.
    AdminLogin::instance()->setUser({true, false, false});
    // The last row of the table left this false.
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    field->setProperty("text", QStringLiteral("ver"));
    // Emits the field's signal by name, which needs neither keyboard focus nor a key event.
    QMetaObject::invokeMethod(field, "accepted");
    EXPECT_TRUE(requests().contains("ver"));
    EXPECT_EQ(reply->property("text").toString(), QStringLiteral("VSIM MCC:20231115"));
    // Changes the text without sending a command, so the view must follow the manager's value and
    // not just refresh on a send.
    manager->setStrCmd(QStringLiteral("OK"));
    EXPECT_EQ(reply->property("text").toString(), QStringLiteral("OK"));

    dialog.open();
    EXPECT_TRUE(dialog.window()->isVisible());
    // Emitting the signal alone stands for a process start; no job runs.
    emit CProcessAction::instance()->process();
    EXPECT_FALSE(dialog.window()->isVisible());
}

TEST(MotionDialogs, AxisDialogsLoadAndCloseOnAProcess)
{
    DialogWindow axis(QStringLiteral("MotionCtrlDialog.qml"));
    ASSERT_TRUE(axis.window()) << axis.errors().toStdString();
    EXPECT_TRUE(axis.item(QStringLiteral("homingButton")));
    axis.open();
    EXPECT_TRUE(axis.window()->isVisible());
    emit CProcessAction::instance()->process();
    EXPECT_FALSE(axis.window()->isVisible());

    DialogWindow homing(QStringLiteral("AxisReturnHomeDialog.qml"));
    ASSERT_TRUE(homing.window()) << homing.errors().toStdString();
    const QList<std::function<void()>> closers{
        [] { emit CMotionCtrl::instance()->finishReturnHome(); },
        [] { emit CMotionControlManager::instance()->finishReturnHome(); },
        [] { emit CProcessAction::instance()->process(); },
    };
    // The dialog is reopened each round because the previous signal hid it, so each of the three
    // signals must close it by itself.
    for (const auto &close : closers) {
        homing.open();
        EXPECT_TRUE(homing.window()->isVisible());
        close();
        EXPECT_FALSE(homing.window()->isVisible());
    }
}
