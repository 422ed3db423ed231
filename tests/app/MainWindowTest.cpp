/*
 * Loads the real main window over the published objects and follows one operator's session in it.
 * The file name is set before loading, then checked in the title and label, first maximized and
 * then in a narrow window. After that the window is asked to close three times, twice refused and
 * once confirmed. Each answer is scripted before the request, because the question is put and
 * answered inside the call.
 */
#include "app/QmlPublication.h"

#include "VarnokTest.h"
#include "editor/KActionDispatch.h"
#include "editor/KImageView.h"
#include "machineparams/LaserSettingParameter.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

TEST(MainWindow, FrameShowsTheFileAndClosesOnlyWhenTheOperatorConfirms)
{
    VarnokTest::ScriptedDialogs dialogs;
    KActionDispatch::instance()->setCurrentfileName(QStringLiteral("/jobs/plate.dxf"));
    QQmlApplicationEngine engine;
    std::optional<KImageView> cameraView;
    QmlPublication::publish(engine, cameraView);
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    ASSERT_TRUE(window);

    EXPECT_EQ(window->title(), QStringLiteral("Varnok /jobs/plate.dxf"));
    EXPECT_EQ(window->minimumSize(), QSize(640, 480));
    EXPECT_EQ(window->color(), QColor(QStringLiteral("#f0f0f0")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowState() & Qt::WindowMaximized, Qt::WindowMaximized);
    auto *label = window->findChild<QQuickItem *>(QStringLiteral("fileNameLabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("/jobs/plate.dxf"));
    EXPECT_EQ(label->y(), 8);
    // In a narrow window the name stays clear of the tab row and the style button.
    window->setWindowState(Qt::WindowNoState);
    window->resize(960, 720);
    // The result is not used here; the assertion on the next line ends the test if the width never
    // arrives.
    QTest::qWaitFor([&] { return window->width() == 960; });
    ASSERT_EQ(window->width(), 960);
    EXPECT_GE(label->x(), 712);
    // With 70 kept free on the right, the label may reach x = 890 at most.
    EXPECT_LE(label->x() + label->width(), 960 - 70);

    // Refused: the window stays and the lasers are not told to stop.
    LaserSettingParameter::instance()->setStoped(false);
    dialogs.answerNextMessage(QMessageBox::No);
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(LaserSettingParameter::instance()->stoped());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("软件是否要退出？"));

    // The file menu's "退出" asks the same question.
    dialogs.answerNextMessage(QMessageBox::No);
    QObject *exitItem = window->findChild<QObject *>(QStringLiteral("menu_exit"));
    ASSERT_TRUE(exitItem);
    // Emitting the item's signal directly spares opening the menu.
    QMetaObject::invokeMethod(exitItem, "triggered");
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(1).text, QStringLiteral("软件是否要退出？"));

    dialogs.answerNextMessage(QMessageBox::Yes);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(LaserSettingParameter::instance()->stoped());
}
