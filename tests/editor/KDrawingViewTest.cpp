/*
 * Checks how the drawing view reports to QML, guards its display properties, and keeps the mapping
 * between drawing and screen through fits, zooms and moves. Signal spies count emissions, which
 * tells a call that changes nothing from one that does. The transform tests build a view of their
 * own with a fixed size, while entities go into the shared document and the cut range into the
 * shared device configuration, where the fits find them. The tests that add entities count on that
 * document being empty when they begin.
 */
#include "documents/KDocumentManager.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityCustom.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "settings/KDeviceConfig.h"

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
    // The Connections target looks up drawingView by name, so the name must be in the context
    // before the object is created.
    engine.rootContext()->setContextProperty("drawingView", view);
    QQmlComponent component(&engine);
    // lastLevel starts at -1 because the warning below is sent with level 0, which an int property
    // would also show if the handler had not run.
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
    // Emitter and receivers live in one thread, so the handlers have run when emit returns and no
    // event loop is needed.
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
    // True is already the value, so this call is silent; of the three only the change from true to
    // false counts.
    view.setArrowVisible(true);
    view.setArrowVisible(false);
    view.setArrowVisible(false);
    EXPECT_EQ(arrows.count(), 1);
    view.setStartPntOrderArrowJLineOmitLayers({0, 13});
    view.setStartPntOrderArrowJLineOmitLayers({13, 0});
    EXPECT_EQ(omit.count(), 1);
    EXPECT_TRUE(view.isLayerOmitted(13));
    EXPECT_FALSE(view.isLayerOmitted(1));
    // The highest layer an entity holds, layers past it and a replaced set.
    view.setStartPntOrderArrowJLineOmitLayers({63, 64, -1});
    // A mask of 64 bits would hold layers 0 to 63 only; 64 and -1 must be found as well.
    EXPECT_TRUE(view.isLayerOmitted(63));
    EXPECT_TRUE(view.isLayerOmitted(64));
    EXPECT_TRUE(view.isLayerOmitted(-1));
    EXPECT_FALSE(view.isLayerOmitted(13));
    EXPECT_FALSE(view.isLayerOmitted(0));
    view.setStartPntOrderArrowJLineOmitLayers({0, 13});
    EXPECT_FALSE(view.isLayerOmitted(63));
    // Painting divides by the factor: nonsense scales are refused.
    view.setFactor(0);
    view.setFactor(-2);
    // NaN fails every ordered comparison, so a test such as factor <= 0 alone would let it
    // through.
    view.setFactor(std::nan(""));
    EXPECT_EQ(view.factor(), 1.0);
    EXPECT_EQ(factor.count(), 0);

    // QML writes the same properties by name.
    QVariant layers = view.property("startPntOrderArrowJLineOmitLayers");
    EXPECT_EQ(layers.value<QSet<int>>(), (QSet<int>{0, 13}));
    // setProperty returns true for a declared property only; for an unknown name it would add a
    // dynamic one and return false.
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
    // 10 % is added to the rectangle: the width asks for 400 / 880 = 0.4545, the height for 300 /
    // 220 = 1.36, and the smaller scale wins so that both fit.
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
    // One step in divides by 0.7, here from 0.4545 to 0.649; a step out multiplies by 0.7, so the
    // pair cancels up to rounding.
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
    // 9000 / 0.7 is about 12857 and stops at 10000; below, 0.011 * 0.7 = 0.0077 stops at 0.01.
    view.zoomIn(ref);
    EXPECT_EQ(view.factor(), 10000.0);
    view.setFactor(0.011);
    view.zoomOut(ref);
    EXPECT_EQ(view.factor(), 0.01);

    // A fit clamps the scale: a rectangle a billion units wide shows at 0.0001.
    QSignalSpy factorChanges(&view, &KDrawingView::factorChanged);
    QSignalSpy offsetChanges(&view, &KDrawingView::offsetChanged);
    updates.clear();
    view.fitRect(QRectF(-5e8, 0, 1e9, 10));
    // 400 / 1.1e9 would be about 3.6e-7. A fit has its own limits, 0.0001 to 100, not those of the
    // zoom, 0.01 to 10000.
    EXPECT_DOUBLE_EQ(view.factor(), 0.0001);
    EXPECT_EQ(factorChanges.count(), 1);
    EXPECT_EQ(offsetChanges.count(), 1);
    EXPECT_EQ(updates.count(), 1);

    // An empty rectangle fits at the largest scale.
    view.fitRect(QRectF(5, 5, 0, 0));
    EXPECT_DOUBLE_EQ(view.factor(), 100);
    EXPECT_NEAR(view.worldToScreen(QPointF(5, 5)).x(), 200, 1e-9);

    const QPointF before = view.offset();
    view.move(QPointF(10, -4));
    // The step is added to the offset as it is, not scaled by the factor, which is 100 here.
    EXPECT_EQ(view.offset(), before + QPointF(10, -4));
}

namespace {

KEntityHandle line(double x1, double y1, double x2, double y2, bool selected = false)
{
    KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setFlag(KEntity::Selected, selected);
    return e;
}

// The drawing rectangle that the item shows.
QRectF shown(const KDrawingView &view)
{
    // Drawing y grows upwards and screen y downwards, so the item's lower left corner gives the
    // smallest x and y and the rectangle gets a positive width and height.
    return QRectF(view.screenToWorld(QPointF(0, view.height())), view.screenToWorld(QPointF(view.width(), 0)));
}

void expectFitted(const KDrawingView &view, const QRectF &box)
{
    const QRectF s = shown(view);
    EXPECT_NEAR(s.center().x(), box.center().x(), 1e-6);
    EXPECT_NEAR(s.center().y(), box.center().y(), 1e-6);
    // The box fills the item along its tighter side, with 10 % to spare.
    EXPECT_NEAR(std::max(box.width() / s.width(), box.height() / s.height()), 1 / 1.1, 1e-9);
}

} // namespace

TEST(KDrawingView, FitAllAndFitSelectedFollowTheDocument)
{
    KDrawingView view;
    view.setSize(QSizeF(800, 600));
    KDocumentManager *manager = KDocumentManager::instance();
    QSignalSpy updates(&view, &KDrawingView::notifyUpdate);
    QSignalSpy factors(&view, &KDrawingView::factorChanged);
    QSignalSpy offsets(&view, &KDrawingView::offsetChanged);

    // Nothing to fit: the view stays and says nothing.
    view.fitAll();
    view.fitSelected();
    EXPECT_EQ(view.factor(), 1.0);
    EXPECT_EQ(view.offset(), QPointF(0, 0));
    EXPECT_EQ(updates.count() + factors.count() + offsets.count(), 0);

    manager->addEntity(line(0, 0, 100, 50));
    manager->addEntity(line(300, -20, 400, 10));
    manager->addEntity(KEntityHandle(new KEntityCustom(1e6, 1e6))); // no place in any box
    view.fitSelected();
    EXPECT_EQ(updates.count() + factors.count() + offsets.count(), 0);

    view.fitAll();
    expectFitted(view, QRectF(QPointF(0, -20), QPointF(400, 50)));
    EXPECT_EQ(updates.count(), 1);

    manager->addEntity(line(-60, 200, -40, 260, true));
    view.fitSelected();
    // This box is 20 by 60, so here the height sets the scale: 600 / 66 against 800 / 22.
    expectFitted(view, QRectF(QPointF(-60, 200), QPointF(-40, 260)));
}

TEST(KDrawingView, FitAllOfPointsGoesToThePoints)
{
    // Boxes without extent add nothing to the union; the fit must still
    // show where they are, not the drawing origin.
    KDrawingView view;
    view.setSize(QSizeF(800, 600));
    KDocumentManager::instance()->addEntity(KEntityHandle(new KEntityPoint(500, 300)));
    KDocumentManager::instance()->addEntity(KEntityHandle(new KEntityPoint(520, 330)));
    view.fitAll();
    // The box of both points is 20 by 30 and fits at 600 / 33, about 18.2, well under the limit of
    // 100 for a fit.
    expectFitted(view, QRectF(QPointF(500, 300), QPointF(520, 330)));
}

TEST(KDrawingView, FitCutRangeCentresTheMachineRange)
{
    KDrawingView view;
    view.setSize(QSizeF(800, 600));
    KDeviceConfig *config = KDeviceConfig::instance();
    config->setCutRangeLeft(-100);
    config->setCutRangeRight(500);
    config->setCutRangeBottom(20);
    config->setCutRangeTop(320);
    view.fitCutRange();
    expectFitted(view, QRectF(QPointF(-100, 20), QPointF(500, 320)));
    // The range is 600 by 300; its width allows 1.21, its height 600 / 330 = 1.82, so the width
    // decides.
    EXPECT_DOUBLE_EQ(view.factor(), 800 / (600 * 1.1));
}
