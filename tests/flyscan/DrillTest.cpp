#include "flyscan/CDrill.h"
#include "flyscan/CDrillProgram.h"
#include "flyscan/CDrillStore.h"
#include "flyscan/DrillOutsideRect.h"
#include "flyscan/shared_ptr.h"
#include "tests/flyscan/DrillFixtures.h"
#include "tests/support/VarnokTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::makeDrill;

namespace {

void expectRect(const TDrillRect &r, double maxY, double maxX, double minY, double minX)
{
    EXPECT_NEAR(r.fMaxY, maxY, 1e-12);
    EXPECT_NEAR(r.fMaxX, maxX, 1e-12);
    EXPECT_NEAR(r.fMinY, minY, 1e-12);
    EXPECT_NEAR(r.fMinX, minX, 1e-12);
}

struct Counted
{
    explicit Counted(int *alive) : m_alive(alive) { ++*m_alive; }
    ~Counted() { --*m_alive; }
    int *m_alive;
};

} // namespace

TEST(DrillSharedPointer, CountsCopiesAndDeletesWithTheLast)
{
    int alive = 0;
    {
        shared_ptr<Counted> a(new Counted(&alive));
        EXPECT_EQ(a.use_count(), 1);
        {
            shared_ptr<Counted> b = a;
            shared_ptr<Counted> c;
            EXPECT_FALSE(c);
            EXPECT_EQ(c.get(), nullptr);
            EXPECT_EQ(c.use_count(), 1); // an empty pointer owns a block too
            c = b;
            EXPECT_EQ(a.use_count(), 3);
            EXPECT_EQ(c.get(), a.get());
            c = c; // self-assignment keeps the count
            EXPECT_EQ(a.use_count(), 3);
        }
        EXPECT_EQ(a.use_count(), 1);
        EXPECT_EQ(alive, 1);
        a.reset(new Counted(&alive));
        EXPECT_EQ(alive, 1); // the first object went with its last pointer
        std::vector<shared_ptr<Counted>> many(100, a);
        EXPECT_EQ(a.use_count(), 101);
    }
    EXPECT_EQ(alive, 0);
}

TEST(DrillProgram, MovesSetTheEndPointAndWidenTheBox)
{
    CDrillProgram program;
    EXPECT_FALSE(program.HasBox());
    program.AddCommand(0, 3000);
    program.AddCommand(1, 0, -2.5f);
    program.AddCommand(6, 3000);
    program.AddCommand(7, 20000, 80);
    program.AddCommand(1, 0, 2.5f);
    program.AddCommand(1, -1, 0.5f);
    program.AddCommand(9, 10);
    ASSERT_EQ(program.vecCmds.size(), 7u);
    EXPECT_EQ(program.vecCmds[3].nKind, 7);
    EXPECT_EQ(program.vecCmds[3].p1, 20000.0f);
    EXPECT_EQ(program.vecCmds[3].p2, 80.0f);
    EXPECT_EQ(program.fEndX, -1.0);
    EXPECT_EQ(program.fEndY, 0.5);
    ASSERT_TRUE(program.HasBox());
    EXPECT_EQ(program.fMinX, -1.0);
    EXPECT_EQ(program.fMaxX, 0.0);
    EXPECT_EQ(program.fMinY, -2.5);
    EXPECT_EQ(program.fMaxY, 2.5);
}

TEST(DrillOutsideRect, ArcsLinesCirclesAndEmptyDrills)
{
    // Counter-clockwise upper half circle: the top is reached, the bottom not.
    expectRect(makeDrill({{1, 0, 0, 0, 0}, {-1, 0, 2, 0, 0}})->GetOutsideRect(), 1, 1, 0, -1);
    // Clockwise over the same ends, the lower half, ends (counter-clockwise)
    // on the direction 0: that counts as passing it, the whole circle's box.
    expectRect(makeDrill({{1, 0, 0, 0, 0}, {-1, 0, 1, 0, 0}})->GetOutsideRect(), 1, 1, -1, -1);
    // Clockwise through the bottom only.
    const double h = std::sqrt(0.5);
    expectRect(makeDrill({{h, -h, 0, 0, 0}, {-h, -h, 1, 0, 0}})->GetOutsideRect(), -h, h, -1, -h);
    // Through the direction 0: the whole circle's box.
    expectRect(makeDrill({{0, -1, 0, 0, 0}, {0, 1, 2, 0, 0}})->GetOutsideRect(), 1, 1, -1, -1);
    // Second quadrant only: no extreme lies strictly inside.
    expectRect(makeDrill({{0, 2, 0, 0, 0}, {-2, 0, 2, 0, 0}})->GetOutsideRect(), 2, 0, 0, -2);
    // From the top round the left to the bottom, about (5, 5), radius 2.
    expectRect(makeDrill({{6, 5 + std::sqrt(3.0), 0, 0, 0}, {6, 5 - std::sqrt(3.0), 2, 5, 5}})->GetOutsideRect(), 7,
               6, 3, 3);
    // A full circle: centre +- R.
    expectRect(makeDrill({{3, 1, 0, 0, 0}, {3, 1, 1, 1, 1}})->GetOutsideRect(), 3, 3, -1, -1);
    // Lines only: the box of the points.
    expectRect(makeDrill({{1, 1, 0, 0, 0}, {4, -2, 0, 9, 9}, {2, 6, 0, 0, 0}})->GetOutsideRect(), 6, 4, -2, 1);

    // No vertices: the empty rectangle and one warning per computation.
    VarnokTest::StreamCapture out(1);
    const shared_ptr<CDrill> empty = makeDrill({});
    expectRect(empty->GetOutsideRect(), -1e10, -1e10, 1e10, 1e10);
    empty->GetOutsideRect();
    empty->GetOutsideRect(true);
    TDrillRect direct;
    calcOutsideRect(direct, *empty);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("Invalid drill found as calculating outside rectangle!\n"), 3) << text.constData();
    EXPECT_TRUE(text.startsWith("[WARNING][")) << text.constData();

    // A straight segment adds no box of its own.
    const double a[2] = {0, 0};
    const double b[2] = {1, 1};
    expectRect(calcSegmentOutsideRect(a, b, TArcInfo{}), -1e10, -1e10, 1e10, 1e10);
}

TEST(DrillOutsideRect, CachedUntilAVertexChangesOrForced)
{
    shared_ptr<CDrill> drill = makeDrill({{0, 0, 0, 0, 0}, {2, 1, 0, 0, 0}});
    expectRect(drill->GetOutsideRect(), 1, 2, 0, 0);
    EXPECT_EQ(drill->bRectValid, 1);
    // Moving a vertex behind the drill's back keeps the cache ...
    drill->vertices[1]->x = 10;
    expectRect(drill->GetOutsideRect(), 1, 2, 0, 0);
    // ... until it is forced, or a vertex is added.
    expectRect(drill->GetOutsideRect(true), 1, 10, 0, 0);
    const double p[2] = {-3, 0};
    drill->AddVertex(p, TArcInfo{});
    EXPECT_EQ(drill->bRectValid, 0);
    expectRect(drill->GetOutsideRect(), 1, 10, 0, -3);
}

TEST(DrillOperations, DefaultsClosedAndNearest)
{
    CDrill drill;
    EXPECT_EQ(drill.bUseProgram, 0);
    EXPECT_FALSE(drill.pProgram);
    EXPECT_EQ(drill.pProgram.use_count(), 1);
    EXPECT_EQ(drill.bRectValid, 0);
    EXPECT_EQ(drill.nLayer, 0);
    EXPECT_EQ(drill.fDwellTime, 0.5);
    EXPECT_EQ(drill.nDotValue, 100);
    const double origin[2] = {0, 0};
    EXPECT_EQ(drill.FindNearestVertex(origin), 0);
    EXPECT_FALSE(drill.IsClosed());

    EXPECT_TRUE(makeDrill({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {5e-7, 5e-7, 0, 0, 0}})->IsClosed());
    EXPECT_FALSE(makeDrill({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2e-6, 0, 0, 0, 0}})->IsClosed());
    EXPECT_FALSE(makeDrill({{0, 0, 0, 0, 0}})->IsClosed());
    // A full circle of one segment is closed.
    EXPECT_TRUE(makeDrill({{1, 0, 0, 0, 0}, {1, 0, 2, 0, 0}})->IsClosed());

    const shared_ptr<CDrill> square = makeDrill({{0, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {4, 4, 0, 0, 0}, {0, 4, 0, 0, 0}});
    const double nearC[2] = {5, 5};
    EXPECT_EQ(square->FindNearestVertex(nearC), 2);
    const double middle[2] = {2, 2}; // all four equally far: the first wins
    EXPECT_EQ(square->FindNearestVertex(middle), 0);
}

TEST(DrillOperations, RotateStartSharesTheVertices)
{
    const shared_ptr<CDrill> drill =
        makeDrill({{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {10, 10, 0, 0, 0}, {0, 10, 0, 0, 0}, {0, 0, 0, 0, 0}});
    const std::deque<shared_ptr<TDrillVertex>> old = drill->vertices;
    for (int n : {0, -1, 5, 6}) {
        drill->RotateStart(n);
        ASSERT_EQ(drill->vertices.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(drill->vertices[i].get(), old[i].get()) << n;
    }
    drill->GetOutsideRect();
    drill->RotateStart(2);
    EXPECT_EQ(drill->bRectValid, 0);
    // A B C D A became C D A B C: the first is a new straight vertex at C.
    ASSERT_EQ(drill->vertices.size(), 5u);
    EXPECT_NE(drill->vertices[0].get(), old[2].get());
    EXPECT_EQ(drill->vertices[0]->x, 10.0);
    EXPECT_EQ(drill->vertices[0]->y, 10.0);
    EXPECT_EQ(drill->vertices[0]->arc.nKind, 0);
    EXPECT_EQ(drill->vertices[1].get(), old[3].get());
    EXPECT_EQ(drill->vertices[2].get(), old[4].get());
    EXPECT_EQ(drill->vertices[3].get(), old[1].get());
    EXPECT_EQ(drill->vertices[4].get(), old[2].get());
    EXPECT_EQ(old[2].use_count(), 2); // this copy of the old list and the new list's last vertex
    EXPECT_EQ(old[0].use_count(), 1);
    EXPECT_TRUE(drill->IsClosed());
}

TEST(DrillOperations, ReverseSwapsArcSenseAndCarriesTheCentres)
{
    // A ->(G02 about K) B ->(line) C.
    const shared_ptr<CDrill> drill = makeDrill({{0, 0, 0, 0, 0}, {2, 0, 1, 1, 0}, {2, 5, 0, 0, 0}});
    drill->GetOutsideRect();
    drill->Reverse();
    EXPECT_EQ(drill->bRectValid, 0);
    ASSERT_EQ(drill->vertices.size(), 3u);
    const TDrillVertex &c = *drill->vertices[0];
    const TDrillVertex &b = *drill->vertices[1];
    const TDrillVertex &a = *drill->vertices[2];
    EXPECT_EQ(c.x, 2.0);
    EXPECT_EQ(c.y, 5.0);
    EXPECT_EQ(c.arc.nKind, 0);
    EXPECT_EQ(b.x, 2.0);
    EXPECT_EQ(b.y, 0.0);
    EXPECT_EQ(b.arc.nKind, 0);
    EXPECT_EQ(a.x, 0.0);
    EXPECT_EQ(a.y, 0.0);
    EXPECT_EQ(a.arc.nKind, 2);
    EXPECT_EQ(a.arc.cx, 1.0);
    EXPECT_EQ(a.arc.cy, 0.0);
    // The reversed arc still bulges over the top: the box is the same.
    expectRect(drill->GetOutsideRect(), 5, 2, 0, 0);

    // Twice reversed is the drill again.
    drill->Reverse();
    EXPECT_EQ(drill->vertices[1]->arc.nKind, 1);
    EXPECT_EQ(drill->vertices[1]->arc.cx, 1.0);
    EXPECT_EQ(drill->vertices[2]->arc.nKind, 0);

    const shared_ptr<CDrill> single = makeDrill({{3, 4, 0, 0, 0}});
    single->Reverse();
    EXPECT_EQ(single->vertices[0]->x, 3.0);
}

TEST(DrillOperations, ChooseStartByRectangleClosednessAndDistance)
{
    // 5 by 5: left alone, even far from the point.
    const shared_ptr<CDrill> small =
        makeDrill({{0, 0, 0, 0, 0}, {5, 0, 0, 0, 0}, {5, 5, 0, 0, 0}, {0, 5, 0, 0, 0}, {0, 0, 0, 0, 0}});
    const double farAway[2] = {100, 100};
    const TDrillVertex *first = small->vertices[0].get();
    small->ChooseStart(farAway);
    EXPECT_EQ(small->vertices[0].get(), first);

    // 10 by 10 closed square: starts at the corner nearest the point.
    const shared_ptr<CDrill> square =
        makeDrill({{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {10, 10, 0, 0, 0}, {0, 10, 0, 0, 0}, {0, 0, 0, 0, 0}});
    const double nearTopRight[2] = {12, 11};
    square->ChooseStart(nearTopRight);
    EXPECT_EQ(square->vertices[0]->x, 10.0);
    EXPECT_EQ(square->vertices[0]->y, 10.0);
    EXPECT_TRUE(square->IsClosed());

    // Open drill: reversed only when its first point is strictly farther.
    const shared_ptr<CDrill> open = makeDrill({{0, 0, 0, 0, 0}, {20, 0, 0, 0, 0}});
    const double nearEnd[2] = {19, 0};
    open->ChooseStart(nearEnd);
    EXPECT_EQ(open->vertices[0]->x, 20.0);
    const double nearStart[2] = {19, 0};
    open->ChooseStart(nearStart); // the start (20, 0) is nearer now: kept
    EXPECT_EQ(open->vertices[0]->x, 20.0);
    const double halfway[2] = {10, 3};
    open->ChooseStart(halfway); // equal distances keep the direction
    EXPECT_EQ(open->vertices[0]->x, 20.0);

    // A 6 by 1 slot is large enough to be turned.
    const shared_ptr<CDrill> slot = makeDrill({{0, 0, 0, 0, 0}, {6, 1, 0, 0, 0}});
    const double right[2] = {7, 1};
    slot->ChooseStart(right);
    EXPECT_EQ(slot->vertices[0]->x, 6.0);
}

TEST(DrillStore, EntriesCentresAndReferences)
{
    CDrillStore store;
    EXPECT_EQ(store.fCenterMinX, std::numeric_limits<float>::infinity());
    EXPECT_EQ(store.fCenterMaxY, -std::numeric_limits<float>::infinity());

    const shared_ptr<CDrill> a = makeDrill({{0.1, 0, 0, 0, 0}, {0.2, 1, 0, 0, 0}});
    const shared_ptr<CDrill> b = makeDrill({{10, -4, 0, 0, 0}, {12, -2, 0, 0, 0}});
    const shared_ptr<CDrill> empty = makeDrill({});
    store.AddEntry(a);
    EXPECT_EQ(a.use_count(), 2);
    store.AddEntry(b);
    {
        VarnokTest::StreamCapture out(1);
        store.AddEntry(empty);
    }
    ASSERT_EQ(store.vecEntries.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store.vecEntries[i].nIndex, i);
    EXPECT_EQ(store.vecEntries[0].pDrill.get(), a.get());
    // The centre is narrowed to single precision.
    EXPECT_EQ(store.vecEntries[0].fCenterX, float((0.1 + 0.2) / 2));
    EXPECT_EQ(store.vecEntries[0].fCenterY, 0.5f);
    EXPECT_EQ(store.vecEntries[1].fCenterX, 11.0f);
    EXPECT_EQ(store.vecEntries[1].fCenterY, -3.0f);
    EXPECT_EQ(store.vecEntries[2].fCenterX, 0.0f);
    EXPECT_EQ(store.vecEntries[2].fCenterY, 0.0f);
    EXPECT_EQ(store.fCenterMinX, 0.0f);
    EXPECT_EQ(store.fCenterMaxX, 11.0f);
    EXPECT_EQ(store.fCenterMinY, -3.0f);
    EXPECT_EQ(store.fCenterMaxY, 0.5f);

    store.vecOrder = {2, 0, 1};
    store.ClearEntries();
    EXPECT_TRUE(store.vecEntries.empty());
    EXPECT_TRUE(store.vecOrder.empty());
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(store.fCenterMinX, std::numeric_limits<float>::infinity());
    EXPECT_EQ(store.fCenterMinY, std::numeric_limits<float>::infinity());
    EXPECT_EQ(store.fCenterMaxX, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(store.fCenterMaxY, -std::numeric_limits<float>::infinity());

    // The store is the drill's last owner once the caller lets go.
    {
        shared_ptr<CDrill> d = makeDrill({{1, 1, 0, 0, 0}});
        store.AddEntry(d);
    }
    EXPECT_EQ(store.vecEntries[0].pDrill.use_count(), 1);
    EXPECT_EQ(store.vecEntries[0].nIndex, 0);
}
