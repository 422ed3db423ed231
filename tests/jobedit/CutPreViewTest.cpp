/*
 * Checks how a picked point becomes a camera offset, two axis moves on the simulated card and a
 * list of sampled outlines for the vision view. The first two tests work on the shared preview
 * instance and cover deletion, once from the main thread and once from a worker. The others build
 * a fresh preview in a fixture that records what it emits. Their usual path is to add entities,
 * store a point with getPosition, let cutPreView move and hand over, then compare with the same
 * entities sampled in the test. After that, update hands the outlines over again as long as the
 * preview is shown.
 */
#include "jobedit/CutPreView.h"

#include "CutPlacementStandIn.h"
#include "documents/KDocumentManager.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "machineparams/CGlobalParameter.h"
#include "PreviewCardFixture.h"
#include "VarnokTest.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// The paths handed to the vision view, each call's list, while it lives.
class HandedPaths
{
public:
    // Recording starts here, so lists handed over earlier are not counted. The direct connection
    // runs the lambda in the emitting thread, which is what makes the recorded thread meaningful.
    explicit HandedPaths(CutPreView &preview)
    {
        QObject::connect(
            &preview, &CutPreView::previewPaths, &m_context,
            [this](const QList<QPolygonF> &paths) {
                // Appends the call's list as one element. A call with no outlines therefore still
                // adds an entry, and a test can tell an emptied overlay from no call at all.
                lists << paths;
                threads << QThread::currentThread();
            },
            Qt::DirectConnection);
    }
    QList<QList<QPolygonF>> lists;
    QList<QThread *> threads;

private:
    // Declared last and so destroyed first: the connection ends before the lists that the lambda
    // writes to are gone.
    QObject m_context;
};

} // namespace

// The second deletion still hands over an empty list, but showPreViewChanged stays at one signal
// because the flag was already false.
TEST(CutPreView, DeletingEmptiesTheOverlayAndMayRepeat)
{
    CutPreView *preview = CutPreView::instance();
    EXPECT_EQ(preview, CutPreView::instance());
    // Set before the spy exists, so this change is not counted. The instance is shared, and its
    // flag may hold whatever an earlier test left.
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

// Calls the deletion from a worker and checks that both signals are emitted on the main thread,
// and that the call returns to the worker with the work done.
TEST(CutPreView, DeletingFromAWorkerRunsOnTheOwnThread)
{
    CutPreView *preview = CutPreView::instance();
    preview->setShowPreView(true);
    HandedPaths handed(*preview);
    QThread *changedOn = nullptr;
    QObject context;
    QObject::connect(preview, &CutPreView::showPreViewChanged, &context,
                     [&] { changedOn = QThread::currentThread(); }, Qt::DirectConnection);

    // Set as the worker's last act, so the check after the loop shows that the deletion returned
    // and the worker's checks were reached.
    std::atomic<bool> returned{false};
    QThread *worker = QThread::create([&] {
        preview->deletePreView();
        // The worker goes on only after the deletion is done.
        EXPECT_FALSE(preview->showPreView());
        EXPECT_EQ(handed.lists.size(), 1);
        returned = true;
    });
    worker->start();
    // The main thread has to keep its event loop turning while the worker waits. A plain wait()
    // would leave the deletion undelivered and both threads stuck. Each round waits at most 10 ms
    // and then handles pending events.
    while (!worker->wait(10))
        QCoreApplication::processEvents();
    // QThread::create leaves ownership with the caller, and a thread may be deleted only once it
    // has finished, which the loop above has established.
    delete worker;
    EXPECT_TRUE(returned);
    EXPECT_EQ(changedOn, QThread::currentThread());
    ASSERT_EQ(handed.threads.size(), 1);
    EXPECT_EQ(handed.threads.at(0), QThread::currentThread());
    EXPECT_TRUE(handed.lists.at(0).isEmpty());
}

// A fresh preview on the simulated card, with the cutter and the mark
// locator as the stand-in sets them.
class CutPreViewAtPoint : public PreviewCardFixture
{
protected:
    // The base class comes first because it brings up the card. The document is a singleton and is
    // emptied so that no outlines of an earlier test turn up. The recorder is made last since it
    // connects to the new preview.
    void SetUp() override
    {
        PreviewCardFixture::SetUp();
        documents()->clearEntities();
        preview = std::make_unique<CutPreView>();
        QObject::connect(preview.get(), &CutPreView::cameraOffset, preview.get(),
                         [this](int pair, double x, double y) { offsets << Offset{pair, QPointF(x, y)}; });
        handed = std::make_unique<HandedPaths>(*preview);
    }
    // The document and the global parameter outlive the fixture, so entities and the single-mark
    // setting are reset here, whichever test changed them.
    void TearDown() override
    {
        documents()->clearEntities();
        CGlobalParameter::instance()->setUseOneMarkLocator(false);
        PreviewCardFixture::TearDown();
    }

    static KDocumentManager *documents() { return KDocumentManager::instance(); }
    // Takes over the raw entity through the handle, and sets layer and module before the document
    // sees it. Module 0 is the default and has no mapping in these tests.
    static KEntityHandle add(KEntity *raw, int layer, int module = 0)
    {
        KEntityHandle entity(raw);
        entity->setLayer(layer);
        entity->setModule(module);
        documents()->addEntity(entity);
        return entity;
    }
    // The expected outline. Its tolerance of 0.001 has to match the preview's own sampling,
    // because the tests compare the polygons point by point.
    static QPolygonF sampled(const KEntityHandle &entity)
    {
        const std::vector<QPointF> points = entity->toPoints(0.001);
        return QPolygonF(QVector<QPointF>(points.begin(), points.end()));
    }
    // Counts the logged requests that start a move, such as "#1j=90000.0000". One accepted preview
    // gives two, one per axis. The count runs over the whole log, so clear the log first when only
    // later moves matter.
    int moves() const
    {
        int n = 0;
        for (const QByteArray &r : requests())
            n += QRegularExpression(QStringLiteral("^#\\dj=")).match(QString::fromLatin1(r)).hasMatch() ? 1 : 0;
        return n;
    }

    struct Offset
    {
        int pair;
        QPointF value;
    };
    CutPlacementStandIn &placement = CutPlacementStandIn::plugged();
    std::unique_ptr<CutPreView> preview;
    std::unique_ptr<HandedPaths> handed;
    QList<Offset> offsets;
};

// Picked point (100, 50) less the camera offset (10, 5) gives the target (90, 45), sent as 90000
// and 45000 in thousandths. The outlines of layers 1, 4 and 12 are handed over in document order,
// while the mark on layer 0 and the frame on layer 13 are left out.
TEST_F(CutPreViewAtPoint, BringsTheCameraOverThePointAndHandsTheOutlinesOver)
{
    const KEntityHandle line = add(new KEntityLine(0, 0, 100, 50), 1);
    add(new KEntityCircle(50, 25, 3, 0, false), 0); // a mark
    const KEntityHandle circle = add(new KEntityCircle(20, 10, 5, 0, false), 4);
    add(new KEntityLine(-10, -10, 60, -10), 13); // a block frame
    const KEntityHandle point = add(new KEntityPoint(7, 8), 12);
    QSignalSpy camera(preview.get(), &CutPreView::showCamera);
    QSignalSpy shown(preview.get(), &CutPreView::showPreViewChanged);

    preview->getPosition(QPointF(100, 50));
    EXPECT_EQ(preview->pickedPoint(), QPointF(100, 50));
    EXPECT_TRUE(handed->lists.isEmpty()); // picking alone does nothing
    preview->cutPreView();

    ASSERT_EQ(offsets.size(), 1);
    EXPECT_EQ(offsets.at(0).pair, 1);
    EXPECT_EQ(offsets.at(0).value, QPointF(10, 5));
    EXPECT_EQ(requests(), (QList<QByteArray>{"#1j=90000.0000", "#2j=45000.0000"}));
    // The positions below are read from the motors, so both must have come to rest first.
    ASSERT_TRUE(waitStill(1) && waitStill(2));
    EXPECT_DOUBLE_EQ(sim->motorPosition(1) / 1000.0, 90.0);
    EXPECT_DOUBLE_EQ(sim->motorPosition(2) / 1000.0, 45.0);
    ASSERT_EQ(handed->lists.size(), 1);
    EXPECT_EQ(handed->lists.at(0), (QList<QPolygonF>{sampled(line), sampled(circle), sampled(point)}));
    EXPECT_GT(sampled(circle).size(), 100); // sampled at the cut's tolerance
    EXPECT_EQ(camera.count(), 1);
    EXPECT_TRUE(preview->showPreView());
    EXPECT_EQ(shown.count(), 1);
}

// The camera offset of head 2 or platform 2 applies to both the move and the
// vision view's second pair.
TEST_F(CutPreViewAtPoint, SecondHeadOrPlatformUsesTheSecondOffset)
{
    add(new KEntityLine(0, 0, 10, 0), 1);
    struct Case
    {
        int head;
        int platform;
        int pair;
        QPointF target;
    };
    // With the second offset (-20, 30) the target is (100 + 20, 50 - 30) = (120, 20). The last row
    // shows that head 2 and platform 2 together do not apply it twice.
    const Case cases[] = {
        {1, 1, 1, {90, 45}},
        {2, 1, 2, {120, 20}},
        {1, 2, 2, {120, 20}},
        {2, 2, 2, {120, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "head " << c.head << " platform " << c.platform);
        placement.head = c.head;
        placement.platform = c.platform;
        manager->setCurPlatNo(c.platform); // as the cutter's platform switch does
        offsets.clear();
        // moves() counts the whole log, so the requests of the previous case must go before this
        // one is counted.
        sim->clearLog();
        preview->getPosition(QPointF(100, 50));
        preview->cutPreView();
        ASSERT_EQ(offsets.size(), 1);
        EXPECT_EQ(offsets.at(0).pair, c.pair);
        EXPECT_EQ(offsets.at(0).value, c.pair == 1 ? QPointF(10, 5) : QPointF(-20, 30));
        ASSERT_EQ(moves(), 2);
        for (int motor = 1; motor <= 8; ++motor)
            ASSERT_TRUE(waitStill(motor));
        double x = 0, y = 0, z = 0, w = 0;
        // The two platforms have separate position queries, so the read has to follow the platform
        // of the case.
        ASSERT_TRUE(c.platform == 1 ? card.GetPos(&x, &y, &z, &w) : card.GetPos2(&x, &y, &z, &w));
        EXPECT_NEAR(x, c.target.x(), 1e-9);
        EXPECT_NEAR(y, c.target.y(), 1e-9);
    }
}

// The outlines go through the mark module each entity carries: the located
// transform, or with single-mark locating the module's offset; a module that
// nothing located maps leaves its points where they are.
TEST_F(CutPreViewAtPoint, OutlinesAreMappedThroughTheirMarkModules)
{
    // A quarter turn takes (10, 0) to (0, 10), and the shift adds 1000 in x. The results cannot be
    // mistaken for each other or for unmapped points.
    const auto turn = [](const QPointF &p) { return QPointF(-p.y(), p.x()); };
    const auto shift = [](const QPointF &p) { return p + QPointF(1000, 0); };
    const KEntityHandle plain = add(new KEntityLine(1, 2, 3, 4), 1, 0);
    const KEntityHandle first = add(new KEntityLine(10, 0, 20, 0), 2, 1);
    const KEntityHandle second = add(new KEntityLine(0, 5, 0, 15), 3, 2);
    const KEntityHandle unknown = add(new KEntityLine(7, 7, 8, 8), 3, 9);
    const KEntityHandle memberA(new KEntityLine(30, 0, 40, 0));
    const KEntityHandle memberB(new KEntityCircle(50, 0, 2, 0, false));
    add(new KEntityGroup({memberA, memberB}), 4, 1); // its members, through the group's module
    add(new KEntityGroup({}), 5, 1); // samples to no point
    // Module 1 has only a transform and module 2 only an offset. In either mode one of them
    // therefore stays unmapped, which shows which table was asked.
    placement.transforms.insert(1, turn);
    placement.offsets.insert(2, shift);
    const auto mapped = [](const KEntityHandle &e, const std::function<QPointF(const QPointF &)> &f) {
        QPolygonF p = sampled(e);
        for (QPointF &q : p)
            q = f(q);
        return p;
    };

    preview->cutPreView();
    ASSERT_EQ(handed->lists.size(), 1);
    // Six entities give seven outlines: the group is replaced by its two members, and the empty
    // group keeps its place as an empty polygon.
    EXPECT_EQ(handed->lists.at(0),
              (QList<QPolygonF>{sampled(plain), mapped(first, turn), sampled(second), sampled(unknown),
                                mapped(memberA, turn), mapped(memberB, turn), QPolygonF()}));
    EXPECT_EQ(placement.offsetCalls, 0);

    CGlobalParameter::instance()->setUseOneMarkLocator(true);
    // The first pass counted its transforms. Reset, the counter shows that single-mark locating
    // asks for none.
    placement.transformCalls = 0;
    preview->update();
    ASSERT_EQ(handed->lists.size(), 2);
    EXPECT_EQ(handed->lists.at(1),
              (QList<QPolygonF>{sampled(plain), sampled(first), mapped(second, shift), sampled(unknown),
                                sampled(memberA), sampled(memberB), QPolygonF()}));
    EXPECT_EQ(placement.transformCalls, 0);
    EXPECT_FALSE(placement.dualRuleAsked);
}

// A move the card does not take (no link, or a point that is no number) is
// told to the operator once; the outlines are still handed over.
TEST_F(CutPreViewAtPoint, ARefusedMoveIsToldToTheOperator)
{
    const KEntityHandle line = add(new KEntityLine(0, 0, 10, 0), 1);
    // The closed link comes last because the card is not opened again within the test, and the
    // first case needs it open to show that the point alone is refused.
    const struct
    {
        const char *name;
        QPointF picked;
        bool closeCard;
    } cases[] = {
        {"no number", QPointF(std::nan(""), 50), false},
        {"link closed", QPointF(100, 50), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.closeCard)
            card.Close();
        VarnokTest::ScriptedDialogs dialogs;
        handed->lists.clear();
        preview->getPosition(c.picked);
        preview->cutPreView();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0).icon, QMessageBox::Warning);
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("平台没有移动到预览位置，请检查板卡连接和目标位置！"));
        // The log is not cleared between the cases, so this covers both of them.
        EXPECT_EQ(moves(), 0);
        ASSERT_EQ(handed->lists.size(), 1);
        EXPECT_EQ(handed->lists.at(0), QList<QPolygonF>{sampled(line)});
        EXPECT_TRUE(preview->showPreView());
    }
}

// Before cutPreView an update does nothing. While the preview is shown it hands over the current
// outlines, new entities included, without moving, sending an offset or asking for the camera.
TEST_F(CutPreViewAtPoint, UpdateFollowsAShownPreviewOnly)
{
    add(new KEntityLine(0, 0, 10, 0), 1);
    preview->update();
    EXPECT_TRUE(handed->lists.isEmpty());
    EXPECT_TRUE(offsets.isEmpty());
    EXPECT_TRUE(requests().isEmpty());

    preview->getPosition(QPointF(100, 50));
    preview->cutPreView();
    ASSERT_EQ(handed->lists.size(), 1);
    EXPECT_EQ(handed->lists.at(0).size(), 1);
    sim->clearLog();
    QSignalSpy camera(preview.get(), &CutPreView::showCamera);
    const KEntityHandle added = add(new KEntityLine(5, 5, 6, 6), 2);
    preview->update();
    ASSERT_EQ(handed->lists.size(), 2);
    EXPECT_EQ(handed->lists.at(1).size(), 2);
    EXPECT_EQ(handed->lists.at(1).at(1), sampled(added));
    EXPECT_EQ(moves(), 0);
    EXPECT_EQ(offsets.size(), 1);
    EXPECT_EQ(camera.count(), 0);

    preview->deletePreView();
    EXPECT_TRUE(handed->lists.last().isEmpty());
    EXPECT_FALSE(preview->showPreView());
    preview->update();
    // The three lists come from cutPreView, the update while shown and the deletion. The last
    // update added none.
    EXPECT_EQ(handed->lists.size(), 3);
}
