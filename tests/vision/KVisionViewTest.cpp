#include "vision/KVisionView.h"

#include "machineparams/CCameraParaManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(KVisionView, ImageScale)
{
    KVisionView *view = KVisionView::instance();
    EXPECT_EQ(view, KVisionView::instance());
    EXPECT_EQ(view->pixelsPerMM(), 200.0);
    QSignalSpy changed(view, &KVisionView::pixelsPerMMChanged);
    view->setPixelsPerMM(200.0);
    EXPECT_EQ(changed.count(), 0);
    view->setPixelsPerMM(151.25);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(view->property("pixelsPerMM").toDouble(), 151.25);
}

TEST(KVisionView, OverlayPathsAreReplacedWhole)
{
    KVisionView *view = KVisionView::instance();
    const QList<QPolygonF> paths = {QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(10, 0), QPointF(10, 5)}),
                                    QPolygonF()};
    view->drawPath(paths);
    EXPECT_EQ(view->overlayPaths(), paths);
    view->drawPath({QPolygonF(QVector<QPointF>{QPointF(1, 1)})});
    EXPECT_EQ(view->overlayPaths().size(), 1);
    view->drawPath({});
    EXPECT_TRUE(view->overlayPaths().isEmpty());
}

// The camera settings' copy from their manager sets the view's scale.
TEST(KVisionView, ScaleFollowsTheCameraSettings)
{
    CCameraParaManager::instance()->fromJson({{"kcr", 150.5}});
    EXPECT_EQ(KVisionView::instance()->pixelsPerMM(), 150.5);
}
