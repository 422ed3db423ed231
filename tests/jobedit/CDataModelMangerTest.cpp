/*
 * Tests the job-wide queries and selection commands of CDataModelManger, called directly or by
 * name through Qt's meta-object system. A test fills the shared KDocumentManager with entities,
 * calls the manager, and reads the result from return values, signals or the flags of the handles
 * it kept. Manager and document are singletons that outlive a test, so tests that add entities
 * empty the document again, directly or through the Selection fixture.
 */
#include "jobedit/CDataModelManger.h"

#include "BlockTestSupport.h"
#include "FlyingCutStandIn.h"
#include "VarnokTest.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "entities/text/KEntityText.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUndoStack>

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

TEST(CDataModelManger, PreparedDataValidity)
{
    CDataModelManger *manager = CDataModelManger::instance();
    EXPECT_EQ(manager, CDataModelManger::instance());
    // Holds only while no earlier test in the process has left the flag set; this test itself ends
    // with false.
    EXPECT_FALSE(manager->dataReady()); // nothing prepared at start
    FlyingCutStandIn &flying = FlyingCutStandIn::plugged();
    flying.previewShown = true;
    manager->setDataReadySucceed(true);
    EXPECT_TRUE(manager->dataReady());
    EXPECT_TRUE(flying.previewShown) << "true leaves the flying preview";
    // QML reaches both slots by name.
    ASSERT_TRUE(QMetaObject::invokeMethod(manager, "setDataReadySucceed", Q_ARG(bool, false)));
    bool ready = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(manager, "dataReady", Q_RETURN_ARG(bool, ready)));
    EXPECT_FALSE(ready);
    EXPECT_FALSE(flying.previewShown) << "false clears it";
}

TEST(CDataModelManger, SmallEntityIsAtMostHalfAMillimetreBothWays)
{
    struct Case
    {
        KEntityHandle entity;
        bool small;
    };
    // The limit applies to width and height of the bounding box separately and includes 0.5
    // itself. Radius 0.25 gives a box of 0.5, which a double holds exactly, so that row tests
    // equality and not rounding. A null handle is not small.
    const Case cases[] = {
        {KEntityHandle(new KEntityCircle(0, 0, 0.2, 0, false)), true},   // 0.4 across
        {KEntityHandle(new KEntityCircle(0, 0, 0.25, 0, false)), true},  // exactly 0.5
        {KEntityHandle(new KEntityCircle(0, 0, 0.3, 0, false)), false},  // 0.6 across
        {KEntityHandle(new KEntityLine(0, 0, 0.4, 0)), true},            // no height
        {KEntityHandle(new KEntityLine(0, 0, 0.1, 0.7)), false},         // narrow but tall
        {BlockTest::polyline({{0, 0}, {0.5, 0.2}}), true},                 // 0.5 x 0.2
        {BlockTest::polyline({{0, 0}, {0.5001, 0.1}}), false},             // 0.5001 x 0.1
        {KEntityHandle(new KEntityPoint(3, 4)), true},
        {KEntityHandle(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CDataModelManger::isSmallEntity(c.entity), c.small)
            << (c.entity ? c.entity->boundingRect().width() : -1.0);
}

TEST(CDataModelManger, BlockModeWhileSomeEntityLiesOnTheBlockLayer)
{
    CDataModelManger *manager = CDataModelManger::instance();
    KDocumentManager *documents = KDocumentManager::instance();
    documents->clearEntities();
    EXPECT_FALSE(manager->splitBlockModel()); // empty job

    struct Step
    {
        int layer;
        bool blockMode; // after adding an entity on `layer`
    };
    // Layers 0, 12 and 14 are neighbours of the block layer (13), not it.
    const Step steps[] = {{0, false}, {12, false}, {14, false}, {13, true}, {1, true}};
    // The document is not cleared between rows, so their order matters: the neighbours come before
    // layer 13, and the last row adds a layer-1 entity while the layer-13 one is still present.
    // The mode thus depends on the whole document, not on the newest entity.
    for (const Step &s : steps) {
        KEntityHandle e(new KEntityCircle(s.layer, 0, 1, 0, false));
        e->setLayer(s.layer);
        documents->addEntity(e);
        EXPECT_EQ(manager->splitBlockModel(), s.blockMode) << "after layer " << s.layer;
    }
    bool blockMode = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(manager, "splitBlockModel", Q_RETURN_ARG(bool, blockMode)));
    EXPECT_TRUE(blockMode); // the editing dialogs ask it by name

    documents->clearEntities();
    EXPECT_FALSE(manager->splitBlockModel());
}

TEST(CDataModelManger, PublishedStringsAndTheReadyFlagSignalOnlyOnChange)
{
    CDataModelManger *manager = CDataModelManger::instance();
    QSignalSpy width(manager, &CDataModelManger::rangeWidthChanged);
    QSignalSpy height(manager, &CDataModelManger::rangeHeightChanged);
    QSignalSpy ready(manager, &CDataModelManger::dataReadyedChanged);
    // A separate flag from the one behind dataReady(): this one starts as true, the other as
    // false.
    EXPECT_TRUE(manager->dataReadyed());
    // The second round writes the same values again and must add no signal, so each spy ends at 1
    // and not 2.
    for (int i = 0; i < 2; ++i) {
        manager->setProperty("rangeWidth", QStringLiteral("12.5"));
        manager->setProperty("rangeHeight", QStringLiteral("7"));
        manager->setProperty("dataReadyed", false);
    }
    EXPECT_EQ(manager->property("rangeWidth").toString(), QStringLiteral("12.5"));
    EXPECT_EQ(manager->rangeHeight(), QStringLiteral("7"));
    EXPECT_EQ(width.count(), 1);
    EXPECT_EQ(height.count(), 1);
    EXPECT_EQ(ready.count(), 1);
    // The manager is shared, so the flag goes back to the true that this test expects at its
    // start.
    manager->setRangeWidth(QString());
    manager->setRangeHeight(QString());
    manager->setDataReadyed(true);
}

TEST(CDataModelManger, LengthsOfEveryKind)
{
    const double pi = M_PI;
    // A bulge is the tangent of a quarter of the arc's angle: 270 / 4 = 67.5 degrees gives about
    // 2.414. Its sign carries only the direction.
    const double t = std::tan(3 * pi / 8); // a bulge of 270 degrees
    struct Case
    {
        const char *what;
        QList<KPolylineVertex> vertices;
        double length;
    };
    // The radius is chord / (2 sin(angle / 2)), so the chord of 2 gives radius 1 for the half
    // circle and sqrt(2) for 90 and 270 degrees; the latter then measures sqrt(2) * 3 pi / 2,
    // about 6.66. Coinciding vertices have no chord and add 0 despite their bulge, which leaves
    // the segment of 5. A single vertex has no segment for its bulge to apply to.
    const Case polylines[] = {
        {"half circle", {{0, 0, 1}, {2, 0, 0}}, pi},
        {"straight", {{0, 0, 0}, {2, 0, 0}}, 2},
        {"three quarters", {{0, 0, t}, {2, 0, 0}}, 3 * pi * std::sqrt(2) / 2},
        {"three quarters clockwise", {{0, 0, -t}, {2, 0, 0}}, 3 * pi * std::sqrt(2) / 2},
        {"quarter", {{0, 0, std::tan(pi / 8)}, {2, 0, 0}}, pi * std::sqrt(2) / 2},
        {"one vertex", {{0, 0, 1}}, 0},
        {"coinciding with a bulge", {{1, 1, 1}, {1, 1, 0}, {4, 5, 0}}, 5},
    };
    for (const Case &c : polylines) {
        EXPECT_NEAR(CDataModelManger::polylineLength(c.vertices), c.length, 1e-9) << c.what;
        EXPECT_NEAR(CDataModelManger::polylineLength(KEntityPolyline(c.vertices)), c.length, 1e-9) << c.what;
    }

    struct Measure
    {
        const char *what;
        KEntityHandle entity;
        double area;
        double length;
        double tolerance;
    };
    // The area is that of the bounding box, not of the shape: the line spans 3 x 4 and gives 12,
    // the quarter arc of radius 2 spans 2 x 2. The ellipse has half axes 10 and 5, hence a box of
    // 20 x 10, and its length is the approximation 2 pi b + 4 (a - b) = 10 pi + 20, about 51.42.
    const Measure measures[] = {
        {"line", KEntityHandle(new KEntityLine(0, 0, 3, 4)), 12, 5, 1e-9},
        {"circle", KEntityHandle(new KEntityCircle(0, 0, 1, 0, false)), 4, 2 * pi, 1e-9},
        {"arc", KEntityHandle(new KEntityArc(0, 0, 2, 0, pi / 2)), 4, pi, 1e-9},
        {"ellipse", KEntityHandle(new KEntityEllipse(0, 0, 10, 0, 0.5, 0, 2 * pi)), 200, 2 * pi * 5 + 20, 1e-9},
        {"rectangle", KEntityHandle(new KEntityRectangle(0, 0, 4, 2, 0, 0, false, 0)), 8, 12, 1e-6},
        {"hatch", KEntityHandle(new KEntityHatch({BlockTest::square(0, 0, 5)})), 25, 20, 1e-6},
        {"point", KEntityHandle(new KEntityPoint(1, 1)), 0, 0, 0},
    };
    for (const Measure &m : measures) {
        // No entity measures -1, so an output left unwritten fails, even for the point with its
        // expected zeros.
        double area = -1, length = -1;
        CDataModelManger::measureEntity(m.entity, area, length);
        EXPECT_NEAR(area, m.area, 1e-6) << m.what;
        EXPECT_NEAR(length, m.length, m.tolerance) << m.what;
    }

    // The job's total, rounded to two decimals: 5 + 2 pi = 11.283...
    KDocumentManager *documents = KDocumentManager::instance();
    documents->clearEntities();
    documents->addEntity(KEntityHandle(new KEntityLine(0, 0, 3, 4)));
    documents->addEntity(KEntityHandle(new KEntityCircle(9, 9, 1, 0, false)));
    double total = 0;
    ASSERT_TRUE(QMetaObject::invokeMethod(CDataModelManger::instance(), "getCurdrillLenght",
                                          Q_RETURN_ARG(double, total)));
    EXPECT_EQ(total, 11.28);
    documents->clearEntities();
    // Neither a point nor a text adds to the total, so a job of just these two gives exactly 0.
    documents->addEntity(KEntityHandle(new KEntityPoint(1, 1)));
    KTextFields fields;
    fields.text = QStringLiteral("A");
    fields.fontName = QStringLiteral("DejaVu Sans");
    fields.charHeightScale = fields.charWidthScale = 10;
    documents->addEntity(KEntityHandle(new KEntityText(fields)));
    EXPECT_EQ(CDataModelManger::instance()->getCurdrillLenght(), 0.0);
    documents->clearEntities();
}

namespace {

// Empties the shared document around each test, so that the commands meet only the entities the
// test added.
class Selection : public ::testing::Test
{
protected:
    void SetUp() override { documents()->clearEntities(); }
    void TearDown() override { documents()->clearEntities(); }
    static KDocumentManager *documents() { return KDocumentManager::instance(); }
    // Adds the flags to those the entity already has. The returned handle is the entity in the
    // document, so flag changes made by a command show through it.
    static KEntityHandle add(KEntityHandle e, quint32 flags = 0)
    {
        e->setFlags(e->flags() | flags);
        documents()->addEntity(e);
        return e;
    }
};

} // namespace

TEST_F(Selection, BySizeAddsEveryEntityOfTheSameSizeAndDeselectsNothing)
{
    // Box area and length both have to match: the circles of radius 5 measure 100 and 31.42,
    // radius 5.02 gives 100.8 and 31.54, and the square shares the 100 but has a length of 40.
    const KEntityHandle chosen = add(BlockTest::circle(0, 0, 5, 1), KEntity::Selected);
    const KEntityHandle twin = add(BlockTest::circle(50, 0, 5, 7));
    const KEntityHandle near = add(BlockTest::circle(100, 0, 5.02, 1));
    const KEntityHandle square = add(BlockTest::square(0, 50, 10, 1)); // same box area, other length
    const KEntityHandle other = add(BlockTest::line(0, 0, 1, 1, 2), KEntity::Selected);

    // Nothing selected: nothing changes.
    chosen->setFlag(KEntity::Selected, false);
    other->setFlag(KEntity::Selected, false);
    CDataModelManger::instance()->selectSize();
    for (const KEntityHandle &e : documents()->allEntities())
        EXPECT_FALSE(e->isSelected());

    // Two references of different size are selected at once: the twin matches the circle, and the
    // line stays selected though nothing else has its size.
    chosen->setFlag(KEntity::Selected);
    other->setFlag(KEntity::Selected);
    ASSERT_TRUE(QMetaObject::invokeMethod(CDataModelManger::instance(), "selectSize"));
    EXPECT_TRUE(chosen->isSelected());
    EXPECT_TRUE(twin->isSelected()) << "any layer";
    EXPECT_FALSE(near->isSelected());
    EXPECT_FALSE(square->isSelected());
    EXPECT_TRUE(other->isSelected());
}

TEST_F(Selection, DoneAndNotDoneLeaveLayerZeroAndTheFramesAlone)
{
    const KEntityHandle done = add(BlockTest::circle(0, 0, 1, 1), KEntity::CutDone);
    const KEntityHandle open = add(BlockTest::circle(5, 0, 1, 2));
    const KEntityHandle layer0Done = add(BlockTest::circle(10, 0, 1, 0), KEntity::CutDone);
    const KEntityHandle layer0 = add(BlockTest::circle(15, 0, 1, 0));
    const KEntityHandle frame = add(BlockTest::square(0, 0, 20, 13));
    const KEntityHandle frameDone = add(BlockTest::square(0, 0, 30, 13), KEntity::CutDone);

    // In this operation a reset does more than signal: it also drops the selection and the done
    // bits, and both commands below go through one.
    KActionDispatch::instance()->setCurrentOperation(QStringLiteral("select"));
    CDataModelManger::instance()->slectNoCutted();
    EXPECT_TRUE(open->isSelected());
    EXPECT_FALSE(done->isSelected());
    for (const KEntityHandle &e : {layer0Done, layer0, frame, frameDone})
        EXPECT_FALSE(e->isSelected());

    // The reset of the select step cleared every done bit: set them again.
    for (const KEntityHandle &e : {done, layer0Done, frameDone})
        e->setFlag(KEntity::CutDone);
    CDataModelManger::instance()->slectCutted();
    EXPECT_TRUE(done->isSelected()) << "collected before the reset cleared its done bit";
    EXPECT_FALSE(open->isSelected()) << "the reset ends the earlier selection";
    for (const KEntityHandle &e : {layer0Done, layer0, frame, frameDone})
        EXPECT_FALSE(e->isSelected());
}

TEST_F(Selection, ClearCuttedFromAWorkerWritesOnTheGuiThread)
{
    // Both are done but only one is selected: clearing applies to the selection, so the other
    // keeps its bit.
    const KEntityHandle selected = add(BlockTest::circle(0, 0, 1), KEntity::CutDone | KEntity::Selected);
    const KEntityHandle other = add(BlockTest::circle(5, 0, 1), KEntity::CutDone);
    // Compared again at the end, because clearing done bits must not become an undo step.
    QUndoStack *stack = KDocumentManager::instance()->currentDocument()->undoStack();
    const int steps = stack ? stack->count() : 0;

    // From a worker the write waits for the GUI thread: while that thread
    // runs no events the flag stays, once it does the call completes.
    std::atomic<bool> finished{false};
    // The flag is set after clearCutted() returns, so it tells whether the call still blocks. It
    // is atomic because the worker writes it while this thread reads.
    QThread *worker = QThread::create([&finished] {
        CDataModelManger::instance()->clearCutted();
        finished = true;
    });
    worker->start();
    // Sleeping handles no events but gives the worker time to reach its call, so a write made
    // directly in the worker would show by now.
    QThread::msleep(200);
    EXPECT_TRUE(selected->flags() & KEntity::CutDone) << "written off the GUI thread";
    EXPECT_FALSE(finished);
    // This wait runs the event loop, which lets the pending write go through and releases the
    // worker.
    EXPECT_TRUE(QTest::qWaitFor([&finished] { return finished.load(); }, kHangBoundMs));
    worker->wait();
    delete worker;
    EXPECT_FALSE(selected->flags() & KEntity::CutDone);
    EXPECT_TRUE(other->flags() & KEntity::CutDone);
    EXPECT_EQ(stack ? stack->count() : 0, steps);
}
