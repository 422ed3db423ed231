// The live-image mode as moves below the vision view switch it: with the view
// plugged in (as this binary's seams are), the mode is the view's
// refreshIndex, both ways.

#include "motion/KLiveImageMode.h"
#include "vision/KVisionView.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(LiveImageSeam, ModeIsTheViewsRefreshIndex)
{
    KVisionView::connectSeams(); // idempotent
    KVisionView *view = KVisionView::instance();
    QSignalSpy changed(view, &KVisionView::refreshIndexChanged);
    EXPECT_EQ(KLiveImageMode::refreshIndex(), 1);
    KLiveImageMode::setRefreshIndex(0);
    EXPECT_EQ(view->refreshIndex(), 0);
    EXPECT_EQ(changed.count(), 1);
    KLiveImageMode::setRefreshIndex(0);
    EXPECT_EQ(changed.count(), 1);
    view->setRefreshIndex(1);
    EXPECT_EQ(KLiveImageMode::refreshIndex(), 1);
}
