#include "jobedit/CutPreView.h"
#include "vision/KVisionView.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

void showSomePreview(CutPreView &preview)
{
    KVisionView::instance()->drawPath({QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(3, 4)})});
    preview.setShowPreView(true);
}

} // namespace

TEST(CutPreView, DeletingEmptiesTheOverlayAndMayRepeat)
{
    CutPreView *preview = CutPreView::instance();
    EXPECT_EQ(preview, CutPreView::instance());
    showSomePreview(*preview);
    QSignalSpy changed(preview, &CutPreView::showPreViewChanged);

    preview->deletePreView();
    EXPECT_TRUE(KVisionView::instance()->overlayPaths().isEmpty());
    EXPECT_FALSE(preview->showPreView());
    EXPECT_EQ(changed.count(), 1);

    preview->deletePreView();
    EXPECT_TRUE(KVisionView::instance()->overlayPaths().isEmpty());
    EXPECT_FALSE(preview->showPreView());
    EXPECT_EQ(changed.count(), 1);
}

TEST(CutPreView, DeletingFromAWorkerRunsOnTheOwnThread)
{
    CutPreView *preview = CutPreView::instance();
    showSomePreview(*preview);
    QThread *changedOn = nullptr;
    QObject::connect(preview, &CutPreView::showPreViewChanged, preview,
                     [&] { changedOn = QThread::currentThread(); }, Qt::DirectConnection);

    std::atomic<bool> returned{false};
    QThread *worker = QThread::create([&] {
        preview->deletePreView();
        // The worker goes on only after the deletion is done.
        EXPECT_FALSE(preview->showPreView());
        EXPECT_TRUE(KVisionView::instance()->overlayPaths().isEmpty());
        returned = true;
    });
    worker->start();
    while (!worker->wait(10))
        QCoreApplication::processEvents();
    delete worker;
    EXPECT_TRUE(returned);
    EXPECT_EQ(changedOn, QThread::currentThread());
}
