#include "jobedit/CutPreView.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The paths handed to the vision view, each call's list.
class HandedPaths
{
public:
    explicit HandedPaths(CutPreView &preview)
    {
        QObject::connect(
            &preview, &CutPreView::previewPaths, &preview,
            [this](const QList<QPolygonF> &paths) {
                lists << paths;
                threads << QThread::currentThread();
            },
            Qt::DirectConnection);
    }
    QList<QList<QPolygonF>> lists;
    QList<QThread *> threads;
};

} // namespace

TEST(CutPreView, DeletingEmptiesTheOverlayAndMayRepeat)
{
    CutPreView *preview = CutPreView::instance();
    EXPECT_EQ(preview, CutPreView::instance());
    preview->setShowPreView(true);
    HandedPaths handed(*preview);
    QSignalSpy changed(preview, &CutPreView::showPreViewChanged);

    preview->deletePreView();
    ASSERT_EQ(handed.lists.size(), 1);
    EXPECT_TRUE(handed.lists.at(0).isEmpty());
    EXPECT_FALSE(preview->showPreView());
    EXPECT_EQ(changed.count(), 1);

    preview->deletePreView();
    ASSERT_EQ(handed.lists.size(), 2);
    EXPECT_TRUE(handed.lists.at(1).isEmpty());
    EXPECT_FALSE(preview->showPreView());
    EXPECT_EQ(changed.count(), 1);
}

TEST(CutPreView, DeletingFromAWorkerRunsOnTheOwnThread)
{
    CutPreView *preview = CutPreView::instance();
    preview->setShowPreView(true);
    HandedPaths handed(*preview);
    QThread *changedOn = nullptr;
    QObject::connect(preview, &CutPreView::showPreViewChanged, preview,
                     [&] { changedOn = QThread::currentThread(); }, Qt::DirectConnection);

    std::atomic<bool> returned{false};
    QThread *worker = QThread::create([&] {
        preview->deletePreView();
        // The worker goes on only after the deletion is done.
        EXPECT_FALSE(preview->showPreView());
        EXPECT_EQ(handed.lists.size(), 1);
        returned = true;
    });
    worker->start();
    while (!worker->wait(10))
        QCoreApplication::processEvents();
    delete worker;
    EXPECT_TRUE(returned);
    EXPECT_EQ(changedOn, QThread::currentThread());
    ASSERT_EQ(handed.threads.size(), 1);
    EXPECT_EQ(handed.threads.at(0), QThread::currentThread());
    EXPECT_TRUE(handed.lists.at(0).isEmpty());
}
