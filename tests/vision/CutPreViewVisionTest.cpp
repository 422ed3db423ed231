// The cut preview with the vision view, the cutter and the mark locator it is
// wired to in the program: the camera offsets land in the view's pairs, the
// platform moves on the simulated card and the outlines are mapped through
// what the real locator located.

#include "tests/process/CutterFixture.h"
#include "VarnokTest.h"

#include "documents/KDocumentManager.h"
#include "entities/KEntityLine.h"
#include "jobedit/CutPreView.h"
#include "machineparams/CGlobalParameter.h"
#include "tests/jobedit/PreviewCardFixture.h"
#include "tests/jobedit/CoilProductionStandIn.h"
#include "tests/jobedit/FlyingCutStandIn.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KVisionView.h"

#include <QSignalSpy>

namespace {

// A quarter turn about the origin: (100, 0) becomes (0, 100) and (0, 100) becomes (-100, 0).
QPointF turned90(const QPointF &p)
{
    return {-p.y(), p.x()};
}

} // namespace

// The view, the preview, the locator, the cutter and the document are process-wide instances, so
// what a test sets on them outlives the fixture object. TearDown therefore puts the head, the
// platform, the locating mode and the located modules back.
class CutPreViewVision : public CutterFixture
{
protected:
    void SetUp() override
    {
        CutterFixture::SetUp();
        fastMotors();
        // Cleared after the motors are set up, since the first test compares the complete list of
        // requests.
        sim->clearLog();
        setPreviewCameraOffsets();
        KDocumentManager::instance()->clearEntities();
    }
    void TearDown() override
    {
        KDocumentManager::instance()->clearEntities();
        KCutter::instance()->switchCutHead(1);
        KCutter::instance()->switchPlatform(1);
        CGlobalParameter::instance()->setUseOneMarkLocator(false);
        locator->modules.clear();
        locator->locatedPlatform1 = false;
        CutterFixture::TearDown();
    }

    // The module number is what ties the line to an entry of locator->modules when the preview
    // maps its outline.
    static KEntityHandle add(double x1, double y1, double x2, double y2, int module)
    {
        KEntityHandle line(new KEntityLine(x1, y1, x2, y2));
        line->setLayer(1);
        line->setModule(module);
        KDocumentManager::instance()->addEntity(line);
        return line;
    }
    // A module of four marks found turned by 90° about the origin, solved by
    // the locator for platform 1.
    MarkModule turnedModule(int moduleNo)
    {
        const QPointF theory[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
        MarkModule m;
        m.moduleNo = moduleNo;
        m.markCount = 4;
        for (int i = 0; i < 4; ++i) {
            m.marks[i].theoryX = theory[i].x();
            m.marks[i].theoryY = theory[i].y();
            m.marks[i].actualX = turned90(theory[i]).x();
            m.marks[i].actualY = turned90(theory[i]).y();
            m.recognized[i] = true;
        }
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(locator->calcModuleTransform(m, m.transforms[0]));
        return m;
    }
    QList<QPolygonF> overlay() const { return view->overlayPaths(); }

    KVisionView *view = KVisionView::instance();
    CutPreView *preview = CutPreView::instance();
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
    FlyingCutStandIn &flyingCut = FlyingCutStandIn::plugged();
};

// The preview moves the platform to the chosen position less the camera offset and writes that
// offset into the view: the first pair for head 1 on platform 1, the second pair for head 2 or
// platform 2.
TEST_F(CutPreViewVision, OffsetsOfTheHeadInUseReachTheView)
{
    add(0, 0, 10, 0, 0);
    QSignalSpy x1(view, &KVisionView::offsetXChanged), y1(view, &KVisionView::offsetYChanged);
    QSignalSpy x2(view, &KVisionView::offsetX2Changed), y2(view, &KVisionView::offsetY2Changed);
    preview->getPosition(QPointF(100, 50));
    preview->cutPreView();
    EXPECT_EQ(view->offsetX(), 10.0);
    EXPECT_EQ(view->offsetY(), 5.0);
    EXPECT_EQ(x1.count(), 1);
    EXPECT_EQ(y1.count(), 1);
    // 100 - 10 = 90 and 50 - 5 = 45, which go to motors 1 and 2 as 90000 and 45000, a factor of
    // 1000.
    EXPECT_EQ(requests(), (QList<QByteArray>{"#1j=90000.0000", "#2j=45000.0000"}));
    ASSERT_TRUE(waitStill(1) && waitStill(2));
    EXPECT_EQ(sim->motorPosition(1), 90000.0);
    EXPECT_EQ(sim->motorPosition(2), 45000.0);
    EXPECT_EQ(overlay().size(), 1);
    preview->cutPreView(); // the offsets already are these
    EXPECT_EQ(x1.count(), 1);
    EXPECT_EQ(y1.count(), 1);
    EXPECT_EQ(x2.count() + y2.count(), 0);

    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "cut head 2" : "platform 2");
        // The second pair starts from 0 in each round. Without this the platform round would find
        // -20 and 30 left by the head round, and no change signal would come.
        view->setOffsetX2(0);
        view->setOffsetY2(0);
        x1.clear();
        y1.clear();
        x2.clear();
        y2.clear();
        if (way == 0)
            KCutter::instance()->switchCutHead(2);
        else
            KCutter::instance()->switchPlatform(2, false);
        sim->clearLog();
        preview->cutPreView();
        EXPECT_EQ(view->offsetX2(), -20.0);
        EXPECT_EQ(view->offsetY2(), 30.0);
        EXPECT_EQ(x2.count(), 1);
        EXPECT_EQ(y2.count(), 1);
        EXPECT_EQ(x1.count() + y1.count(), 0);
        EXPECT_EQ(view->offsetX(), 10.0);
        // The two ways do not end on the same axes, so the wait covers motors 1 to 8 before a
        // position is read.
        for (int motor = 1; motor <= 8; ++motor)
            ASSERT_TRUE(waitStill(motor));
        double x = 0, y = 0, z = 0, w = 0;
        // Head 2 is read through GetPos and platform 2 through GetPos2. Both must stand at 100 -
        // (-20) = 120 and 50 - 30 = 20.
        ASSERT_TRUE(way == 0 ? card.GetPos(&x, &y, &z, &w) : card.GetPos2(&x, &y, &z, &w));
        EXPECT_NEAR(x, 120, 1e-9);
        EXPECT_NEAR(y, 20, 1e-9);
        // Back to head 1 and platform 1, so that the next round differs from the start in one
        // choice only.
        KCutter::instance()->switchCutHead(1);
        KCutter::instance()->switchPlatform(1);
    }
    preview->deletePreView();
    EXPECT_TRUE(overlay().isEmpty());
    EXPECT_FALSE(preview->showPreView());
}

// Two equal lines, one in module 1 and one in module 0, show that a located module moves its own
// outlines and leaves the others.
TEST_F(CutPreViewVision, OutlinesFollowTheLocatedModules)
{
    add(10, 0, 20, 0, 1);
    add(10, 0, 20, 0, 0);
    preview->cutPreView();
    const QPolygonF sampled(QVector<QPointF>{{10, 0}, {20, 0}});
    EXPECT_EQ(overlay(), (QList<QPolygonF>{sampled, sampled})) << "nothing located";

    // The modules and the platform's located flag are both set before update(), which maps the
    // existing preview anew without another cutPreView().
    locator->modules = {turnedModule(1)};
    locator->locatedPlatform1 = true;
    preview->update();
    const QList<QPolygonF> paths = overlay();
    ASSERT_EQ(paths.size(), 2);
    ASSERT_EQ(paths.at(0).size(), 2);
    // The line from (10, 0) to (20, 0) must now run from (0, 10) to (0, 20). The tolerance is
    // there because the transform was solved numerically from the marks.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(paths.at(0).at(i).x(), turned90(sampled.at(i)).x(), 1e-6);
        EXPECT_NEAR(paths.at(0).at(i).y(), turned90(sampled.at(i)).y(), 1e-6);
    }
    EXPECT_EQ(paths.at(1), sampled) << "module 0 is not located";
}

// Single-mark locating: the module of the entity's number shifts and turns
// its points about the module's mark; a number without a module leaves them.
TEST_F(CutPreViewVision, SingleMarkLocatingOffsetsByModuleNumber)
{
    CGlobalParameter::instance()->setUseOneMarkLocator(true);
    add(59, 48, 60, 48, 2);
    // No module has number 5, so this line serves as the unmoved control.
    add(59, 48, 60, 48, 5);
    MarkModule single;
    single.moduleNo = 2;
    single.markCount = 1;
    // Theory and actual position are the same, so the whole shift and turn come from results[0].
    single.marks[0].theoryX = single.marks[0].actualX = 50;
    single.marks[0].theoryY = single.marks[0].actualY = 50;
    single.results[0].offsetX = 1;
    single.results[0].offsetY = 2;
    single.results[0].angle = 90;
    locator->modules = {single};
    locator->locatedPlatform1 = true;
    preview->cutPreView();
    const QList<QPolygonF> paths = overlay();
    ASSERT_EQ(paths.size(), 2);
    ASSERT_EQ(paths.at(0).size(), 2);
    // (59, 48) + (1, 2) = (60, 50), then -90° about the mark (50, 50).
    EXPECT_NEAR(paths.at(0).at(0).x(), 50, 1e-9);
    EXPECT_NEAR(paths.at(0).at(0).y(), 40, 1e-9);
    // The end point: (60, 48) + (1, 2) = (61, 50), 11 to the right of the mark, which the turn
    // puts 11 below it at (50, 39).
    EXPECT_NEAR(paths.at(0).at(1).x(), 50, 1e-9);
    EXPECT_NEAR(paths.at(0).at(1).y(), 39, 1e-9);
    EXPECT_EQ(paths.at(1), QPolygonF(QVector<QPointF>{{59, 48}, {60, 48}}));
}
