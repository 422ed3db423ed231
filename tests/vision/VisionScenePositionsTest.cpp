// Machine positions of marks seen by the vision view on the simulated machine:
// identifyAt against the scene's truth, and the automatic mark-locating task
// end to end, with the moves that KMotionManager's unconnected client never
// delivers played by the test from "cmd.txt"; and the task's end at the
// shutdown and at the program's exit.

#include "MarkerCommands.h"
#include "SceneFixture.h"
#include "SceneView.h"

#include "documents/KDocumentManager.h"
#include "vision/KVisionView.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>

using MarkerCommands::CommandLog;

namespace {

void addMarkers(const QList<QPointF> &points)
{
    KDocumentManager *documents = KDocumentManager::instance();
    documents->clearEntities();
    for (int i = 0; i < points.size(); ++i)
        documents->addEntity(MarkerCommands::markerAt(points.at(i).x(), points.at(i).y(), i + 1));
}

bool within(const QPointF &a, const QPointF &b, double mm)
{
    return std::fabs(a.x() - b.x()) <= mm && std::fabs(a.y() - b.y()) <= mm;
}

} // namespace

// The view started as the program starts it (its live task idle), camera 0
// of the scene on the stand-in's MVS layer, the own circle search for
// 0.5 mm discs.
class ScenePositions : public SceneFixture
{
protected:
    void SetUp() override
    {
        // Before the status poll starts: its card client reads the environment.
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LIBRARY_PATH);
        SceneFixture::SetUp();
        CamSimEngine::instance()->setTimeScale(0);
        KDocumentManager::instance()->clearEntities();
        prepareSceneView(view);
        ASSERT_FALSE(view->cameraName().isEmpty());
    }
    void TearDown() override
    {
        view->setIsAutoMarkLoc(false);
        waitFor([this] { return !view->autoMarkLocRunning(); });
        view->stopLive();
        KDocumentManager::instance()->clearEntities();
        SceneFixture::TearDown();
        qunsetenv("VARNOK_MVS_LIBRARY");
    }
    // Camera 0 looking from the stage reference plus the offset, which the
    // view's camera offset also holds.
    void cameraAt(double offsetX, double offsetY)
    {
        CardSimSceneCamera camera;
        camera.offsetX = offsetX;
        camera.offsetY = offsetY;
        ASSERT_TRUE(setCamera(0, camera));
        view->reconnect();
        view->setOffsetX(offsetX);
        view->setOffsetY(offsetY);
    }
    // Plays the moves of KMotionManager: each pair of axis targets that
    // appeared in the command log is driven on the card.
    void playMoves(CommandLog &log)
    {
        static const QRegularExpression move(QStringLiteral("^#([12])j=(-?\\d+)$"));
        for (const QString &line : log.taken()) {
            const QRegularExpressionMatch m = move.match(line);
            if (m.hasMatch())
                moveTo(m.captured(1).toInt(), m.captured(2).toDouble() / 1000.0);
        }
    }
    // A transform that is not the identity, to see that none is fitted.
    void fitSomething()
    {
        view->setTheory({{0, 0}, {10, 0}, {0, 10}});
        view->setActual({{1, 1}, {11, 1}, {1, 11}});
        view->calTransForm();
        ASSERT_FALSE(view->resultTransform().isIdentity());
    }

    KVisionView *view = KVisionView::instance();
};

// A circle where the scene puts it is stored as its machine position: stage
// plus camera offset plus its offset in the picture.
TEST_F(ScenePositions, IdentifyAtStoresTheMachinePosition)
{
    cameraAt(2, 3);
    ASSERT_TRUE(standAt(100, 50));
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(102.4, 52.9, 0.5)));
    view->setActual({QPointF(), QPointF(7, 7)});
    QSignalSpy changed(view, &KVisionView::actualChanged);
    view->identifyAt(0);
    const QList<QPointF> actual = view->actual();
    ASSERT_EQ(actual.size(), 2);
    EXPECT_TRUE(within(actual.at(0), QPointF(102.4, 52.9), 0.01)) << actual.at(0).x() << ", " << actual.at(0).y();
    EXPECT_EQ(actual.at(1), QPointF(7, 7));
    EXPECT_EQ(changed.count(), 1);

    // Elsewhere on the table, the same circle seen after a move.
    ASSERT_TRUE(standAt(100.3, 49.8));
    view->identifyAt(1);
    EXPECT_TRUE(within(view->actual().at(1), QPointF(102.4, 52.9), 0.01));
}

// Three marks, their circles turned by 0.2 degrees, scaled by 1.001 and
// shifted by (0.3, -0.2) on the table: the task visits each and fits the
// transform that carries every theory point onto the scene.
TEST_F(ScenePositions, TheAutomaticTaskFitsTheMarksOfTheScene)
{
    cameraAt(-2, -3);
    const QList<QPointF> theory = {{0, 0}, {40, 0}, {0, 30}};
    QTransform truth;
    truth.translate(0.3, -0.2);
    truth.rotate(0.2);
    truth.scale(1.001, 1.001);
    addMarkers(theory);
    for (const QPointF &p : theory)
        ASSERT_TRUE(addMark(CardSimSceneMark::circle(truth.map(p).x(), truth.map(p).y(), 0.5)));

    // Measured positions of another job: one entry, replaced by one per mark.
    view->setActual({{5, 5}});
    CommandLog log;
    log.clear();
    QElapsedTimer t;
    t.start();
    view->execAutoMarkLoc();
    EXPECT_LT(t.elapsed(), 1000) << "returns at once";
    ASSERT_TRUE(waitFor([&] {
        playMoves(log);
        return !view->autoMarkLocRunning();
    }, 4 * kHangBoundMs));
    EXPECT_FALSE(view->isAutoMarkLoc());
    EXPECT_FALSE(view->isAutoMarkLocFail());
    EXPECT_EQ(view->markIndex(), 2);
    const QTransform fitted = view->resultTransform();
    for (const QPointF &p : theory)
        EXPECT_TRUE(within(fitted.map(p), truth.map(p), 0.01))
            << p.x() << ", " << p.y() << " -> " << fitted.map(p).x() << ", " << fitted.map(p).y();
    const QList<QPointF> actual = view->actual();
    ASSERT_EQ(actual.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(within(actual.at(i), truth.map(theory.at(i)), 0.01)) << i;
    // A point between the marks too.
    EXPECT_TRUE(within(fitted.map(QPointF(20, 15)), truth.map(QPointF(20, 15)), 0.01));
}

// Cleared during a travel, the task ends at its next look and fits nothing;
// a mark not found ends it as failed; without marks the identity is fitted
// at once.
TEST_F(ScenePositions, TheAutomaticTaskEndsWhenTold)
{
    cameraAt(-2, -3);
    addMarkers({{0, 0}, {40, 0}});
    fitSomething();
    const QTransform before = view->resultTransform();
    CommandLog log;
    log.clear();
    view->execAutoMarkLoc();
    ASSERT_TRUE(waitFor([&] { return view->isAutoMarkLoc() && log.taken().size() >= 2; }));
    view->setIsAutoMarkLoc(false);
    ASSERT_TRUE(waitFor([&] { return !view->autoMarkLocRunning(); }));
    EXPECT_EQ(view->resultTransform(), before);
    EXPECT_FALSE(view->isAutoMarkLocFail());

    // No circle under the first mark: failed, nothing fitted.
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(40, 0, 0.5)));
    log.clear();
    view->execAutoMarkLoc();
    ASSERT_TRUE(waitFor([&] {
        playMoves(log);
        return !view->autoMarkLocRunning();
    }, 4 * kHangBoundMs));
    EXPECT_TRUE(view->isAutoMarkLocFail());
    EXPECT_FALSE(view->isAutoMarkLoc());
    EXPECT_EQ(view->markIndex(), 0);
    EXPECT_EQ(view->resultTransform(), before);

    KDocumentManager::instance()->clearEntities();
    view->execAutoMarkLoc();
    ASSERT_TRUE(waitFor([&] { return !view->autoMarkLocRunning(); }));
    EXPECT_TRUE(view->resultTransform().isIdentity());
    EXPECT_FALSE(view->isAutoMarkLoc());
    EXPECT_TRUE(view->theory().isEmpty());
}

// The stage never arrives (nobody plays the moves): the shutdown ends the
// wait within a pass, and nothing is fitted.
TEST_F(ScenePositions, TheShutdownEndsAWaitingTask)
{
    cameraAt(-2, -3);
    addMarkers({{0, 0}, {40, 0}, {0, 30}});
    fitSomething();
    const QTransform before = view->resultTransform();
    view->execAutoMarkLoc();
    ASSERT_TRUE(waitFor([&] { return view->isAutoMarkLoc(); }));
    QThread::msleep(100); // several passes of waiting
    ASSERT_TRUE(view->autoMarkLocRunning());
    view->stopAndSave();
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(waitFor([&] { return !view->autoMarkLocRunning(); }));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_FALSE(view->isAutoMarkLoc());
    EXPECT_EQ(view->resultTransform(), before);
}

// Run by the next test as a program of its own: it leaves a task waiting for
// a stage that never arrives and returns, so the program exits during the wait.
TEST(AutoMarkLocExit, ChildLeavesATaskWaiting)
{
    if (!qEnvironmentVariableIsSet("VARNOK_AUTOMARKLOC_EXIT_CHILD"))
        GTEST_SKIP() << "run by AutoMarkLocExit.TheProgramExitsDuringTheWait";
    addMarkers({{10, 10}, {20, 10}});
    KVisionView *view = KVisionView::instance();
    view->execAutoMarkLoc();
    QElapsedTimer t;
    t.start();
    while (!view->isAutoMarkLoc() && t.elapsed() < kHangBoundMs)
        QThread::msleep(5);
    ASSERT_TRUE(view->isAutoMarkLoc());
    ASSERT_TRUE(view->autoMarkLocRunning());
}

TEST(AutoMarkLocExit, TheProgramExitsDuringTheWait)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNOK_AUTOMARKLOC_EXIT_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AutoMarkLocExit.ChildLeavesATaskWaiting")});
    const bool finished = child.waitForFinished(kHangBoundMs);
    if (!finished) {
        child.kill();
        child.waitForFinished(kHangBoundMs);
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_TRUE(finished) << "the exit waited for the task\n" << out.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[       OK ] AutoMarkLocExit.ChildLeavesATaskWaiting")))
        << out.toStdString();
}
