#include "editor/KDrawingView.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <cmath>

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

TEST(KDrawingView, ViewStateStartsAsAFreshCanvasAndSignalsOnlyChanges)
{
    KDrawingView view;
    EXPECT_EQ(view.factor(), 1.0);
    EXPECT_EQ(view.offset(), QPointF(0, 0));
    EXPECT_TRUE(view.startPointVisible());
    EXPECT_FALSE(view.orderVisible());
    EXPECT_TRUE(view.arrowVisible());
    EXPECT_FALSE(view.jumplineVisible());
    EXPECT_FALSE(view.notClosedRectVisible());
    EXPECT_FALSE(view.notClosedRedVisible());
    EXPECT_EQ(view.cutRangeColor(), QColor(0xff, 0xff, 0xff));
    EXPECT_EQ(view.jumpLineColor(), QColor(0xff, 0xff, 0x00));
    EXPECT_TRUE(view.startPntOrderArrowJLineOmitLayers().isEmpty());

    QSignalSpy arrows(&view, &KDrawingView::arrowVisibleChanged);
    QSignalSpy omit(&view, &KDrawingView::startPntOrderArrowJLineOmitLayersChanged);
    QSignalSpy factor(&view, &KDrawingView::factorChanged);
    view.setArrowVisible(true);
    view.setArrowVisible(false);
    view.setArrowVisible(false);
    EXPECT_EQ(arrows.count(), 1);
    view.setStartPntOrderArrowJLineOmitLayers({0, 13});
    view.setStartPntOrderArrowJLineOmitLayers({13, 0});
    EXPECT_EQ(omit.count(), 1);
    EXPECT_TRUE(view.isLayerOmitted(13));
    EXPECT_FALSE(view.isLayerOmitted(1));
    // Painting divides by the factor: nonsense scales are refused.
    view.setFactor(0);
    view.setFactor(-2);
    view.setFactor(std::nan(""));
    EXPECT_EQ(view.factor(), 1.0);
    EXPECT_EQ(factor.count(), 0);

    // QML writes the same properties by name.
    QVariant layers = view.property("startPntOrderArrowJLineOmitLayers");
    EXPECT_EQ(layers.value<QSet<int>>(), (QSet<int>{0, 13}));
    EXPECT_TRUE(view.setProperty("notClosedRedVisible", true));
    EXPECT_TRUE(view.notClosedRedVisible());
}

TEST(KDrawingView, FitZoomAndMoveKeepTheViewTransform)
{
    KDrawingView view;
    view.setSize(QSizeF(400, 300));
    QSignalSpy updates(&view, &KDrawingView::notifyUpdate);

    // Twice as wide as the item, not higher: factor 1 / 2.2, centred.
    view.fitRect(QRectF(100, 50, 800, 200));
    EXPECT_DOUBLE_EQ(view.factor(), 1 / 2.2);
    EXPECT_NEAR(view.worldToScreen(QPointF(500, 150)).x(), 200, 1e-9);
    EXPECT_NEAR(view.worldToScreen(QPointF(500, 150)).y(), 150, 1e-9);
    EXPECT_EQ(updates.count(), 1);

    // Zooming in and out about a point keeps the point and restores the view.
    const QPointF ref(123, 77);
    const QPointF world = view.screenToWorld(ref);
    const double f0 = view.factor();
    const QPointF o0 = view.offset();
    QSignalSpy factorSignals(&view, &KDrawingView::factorChanged);
    view.zoomIn(ref);
    EXPECT_NEAR(view.factor(), f0 / 0.7, 1e-12);
    EXPECT_NEAR(view.screenToWorld(ref).x(), world.x(), 1e-9);
    EXPECT_NEAR(view.screenToWorld(ref).y(), world.y(), 1e-9);
    view.zoomOut(ref);
    EXPECT_NEAR(view.factor(), f0, 1e-12);
    EXPECT_NEAR(view.offset().x(), o0.x(), 1e-9);
    EXPECT_NEAR(view.offset().y(), o0.y(), 1e-9);
    EXPECT_EQ(factorSignals.count(), 0); // zooms leave factorChanged to notifyUpdate readers

    // Zoom clamps.
    view.setFactor(9000);
    view.zoomIn(ref);
    EXPECT_EQ(view.factor(), 10000.0);
    view.setFactor(0.011);
    view.zoomOut(ref);
    EXPECT_EQ(view.factor(), 0.01);

    // An empty rectangle fits at the largest scale.
    view.fitRect(QRectF(5, 5, 0, 0));
    EXPECT_DOUBLE_EQ(view.factor(), 100);
    EXPECT_NEAR(view.worldToScreen(QPointF(5, 5)).x(), 200, 1e-9);

    const QPointF before = view.offset();
    view.move(QPointF(10, -4));
    EXPECT_EQ(view.offset(), before + QPointF(10, -4));
}
