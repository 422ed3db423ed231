#include "editor/KDrawingView.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(KDrawingView, NotificationChannelReachesQml)
{
    KDrawingView *view = KDrawingView::instance();
    ASSERT_EQ(view, KDrawingView::instance());
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("drawingView", view);
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\n"
                      "QtObject {\n"
                      "  property string lastWarning\n"
                      "  property int lastLevel: -1\n"
                      "  property int updates: 0\n"
                      "  property var c1: Connections { target: drawingView\n"
                      "    function onNotifyWarning(text, level) { lastWarning = text; lastLevel = level }\n"
                      "    function onNotifyUpdate() { updates += 1 } }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();

    QSignalSpy info(view, &KDrawingView::notifyDrawInfo);
    QSignalSpy message(view, &KDrawingView::notifyMessage);
    emit view->notifyWarning(QStringLiteral("曲线点为空"), 0);
    emit view->notifyUpdate();
    emit view->notifyDrawInfo(QStringLiteral("取消"));
    emit view->notifyMessage(QStringLiteral("info"));
    EXPECT_EQ(root->property("lastWarning").toString(), QStringLiteral("曲线点为空"));
    EXPECT_EQ(root->property("lastLevel").toInt(), 0);
    EXPECT_EQ(root->property("updates").toInt(), 1);
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info.at(0).at(0).toString(), QStringLiteral("取消"));
    EXPECT_EQ(message.count(), 1);
}
