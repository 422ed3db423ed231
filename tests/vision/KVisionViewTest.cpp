/*
 * Checks the view's scale, its overlay and its recognition settings, reading results back through
 * getters, signal counts and Qt properties. All the tests but the settings table share the one
 * object from instance(), so a scale or overlay set in one test is still there in the next. The
 * scale test expects 200.0 at its start and therefore has to run before anything else in the
 * process changes the scale.
 */
#include "vision/KVisionView.h"

#include "jobedit/CutPreView.h"
#include "machineparams/CCameraParaManager.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

TEST(KVisionView, ImageScale)
{
    KVisionView *view = KVisionView::instance();
    EXPECT_EQ(view, KVisionView::instance());
    EXPECT_EQ(view->pixelsPerMM(), 200.0);
    QSignalSpy changed(view, &KVisionView::pixelsPerMMChanged);
    view->setPixelsPerMM(200.0);
    EXPECT_EQ(changed.count(), 0);
    // 151.25 has an exact binary form, so the plain equality below is sound; a value such as 151.3
    // could need a tolerance after a conversion.
    view->setPixelsPerMM(151.25);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(view->property("pixelsPerMM").toDouble(), 151.25);
}

TEST(KVisionView, OverlayPathsAreReplacedWhole)
{
    KVisionView *view = KVisionView::instance();
    // The empty second polygon must survive as an entry of its own, since the whole list is
    // compared.
    const QList<QPolygonF> paths = {QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(10, 0), QPointF(10, 5)}),
                                    QPolygonF()};
    view->drawPath(paths);
    EXPECT_EQ(view->overlayPaths(), paths);
    // One path after two gives a size of 1; appending would give 3.
    view->drawPath({QPolygonF(QVector<QPointF>{QPointF(1, 1)})});
    EXPECT_EQ(view->overlayPaths().size(), 1);
    view->drawPath({});
    EXPECT_TRUE(view->overlayPaths().isEmpty());
}

// The cut preview hands its paths to the view; its removal empties the
// overlay, whichever thread asks for it.
TEST(KVisionView, RemovingTheCutPreviewEmptiesTheOverlay)
{
    KVisionView *view = KVisionView::instance();
    CutPreView *preview = CutPreView::instance();
    for (bool fromWorker : {false, true}) {
        // The overlay is filled anew in each round, otherwise the worker's round would find it
        // already empty and prove nothing.
        view->drawPath({QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(3, 4)})});
        preview->setShowPreView(true);
        if (fromWorker) {
            QThread *worker = QThread::create([preview] { preview->deletePreView(); });
            worker->start();
            // wait(10) returns false until the worker has ended, so events sent to the GUI thread
            // are handled between tries. A bare wait() would leave them queued, and a worker
            // waiting for one would never finish.
            while (!worker->wait(10))
                QCoreApplication::processEvents();
            delete worker;
        } else {
            preview->deletePreView();
        }
        EXPECT_TRUE(view->overlayPaths().isEmpty()) << fromWorker;
        EXPECT_FALSE(preview->showPreView()) << fromWorker;
    }
}

// The camera settings' copy from their manager sets the view's scale.
TEST(KVisionView, ScaleFollowsTheCameraSettings)
{
    CCameraParaManager::instance()->fromJson({{"kcr", 150.5}});
    EXPECT_EQ(KVisionView::instance()->pixelsPerMM(), 150.5);
}

// The locator and line-finder settings: their defaults, and a change signal
// only when a value changes.
TEST(KVisionView, RecognitionSettings)
{
    struct Case
    {
        const char *name;
        QVariant initial, other;
    };
    // The C++ type of each literal counts, because userType() is compared too: 5.0f stands for a
    // float property, 5.0 for a double and 5 for an int.
    const Case cases[] = {
        {"locatorLevel", 5, 3},
        {"recognizeLevel", 5, 8},
        {"polarityIndex", 0, 2},
        {"enableScaleFactor", false, true},
        {"userScaleFactor", 1.0, 1.5},
        {"hsMinscaleRatio", 0.8, 0.9},
        {"hsMaxscaleRatio", 1.2, 1.1},
        {"enableFixAngle", false, true},
        {"userAngle", 10.0, -3.5},
        {"hsMinAngle", -10.0, -20.0},
        {"hsMaxAngle", 10.0, 20.0},
        {"subSampleLevel", 1, 4},
        {"finderPolarMode", 0, 1},
        {"finderSearchMode", 0, 3},
        {"maxAngleDeviation", 5.0f, 7.5f},
        {"finderContrastThresMode", 1, 2},
        {"imgWidth", 1280, 2448},
        {"imgHeight", 960, 2048},
    };
    // A fresh view, because the shared instance may no longer hold its defaults.
    KVisionView view;
    const QMetaObject *meta = view.metaObject();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An unknown name gives index -1 and an invalid property, which ends the test at the
        // assertion.
        const QMetaProperty property = meta->property(meta->indexOfProperty(c.name));
        ASSERT_TRUE(property.isValid());
        EXPECT_EQ(property.userType(), c.initial.userType());
        EXPECT_EQ(property.read(&view), c.initial);
        QSignalSpy changed(&view, property.notifySignal());
        ASSERT_TRUE(changed.isValid());
        property.write(&view, c.initial);
        EXPECT_EQ(changed.count(), 0);
        property.write(&view, c.other);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(property.read(&view), c.other);
    }
}
