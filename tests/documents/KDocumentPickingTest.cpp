/*
 * Checks picking with the mouse: click and drag selection, snap and nearest points, marker
 * rectangles per vision group, the trees of compensated cut outlines and the box queries beneath
 * them. The Picking fixture fixes the canvas transform, so that tests can place entities in world
 * units, turn cursor positions into pixels with screen() and hand them to the manager. Entities go
 * into a fresh KDocumentManager per test, and reset() swaps in another where a test runs several
 * cases. View port, settings and frozen flags are process-wide, so SetUp must run before a gesture
 * can be relied on.
 */
#include "common/KNotifyChannel.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityCustom.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityTree.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"
#include "tests/entities/TestViewPort.h"

#include <QSignalSpy>
#include <QVector2D>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>

namespace {

KEntityHandle line(double x1, double y1, double x2, double y2)
{
    KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setLayer(1);
    return e;
}

KEntityHandle polyline(const QList<KPolylineVertex> &vertices)
{
    KEntityHandle e(new KEntityPolyline(vertices));
    e->setLayer(1);
    return e;
}

// Canvas at factor 2 with the world origin at screen (100, 500): one world
// unit is two pixels and the pick reach is 2.5 world units.
class Picking : public ::testing::Test
{
protected:
    // View port and settings outlive a test, so the values the tests rely on are set afresh here
    // instead of being restored afterwards; a test may change them without cleaning up.
    void SetUp() override
    {
        view()->setFactor(2);
        view()->setOffset(QPointF(100, 500));
        settings()->setPressOutEntityUnChecked(false);
        // The work zero is a snap target of its own. At (-1000, -1000) it lies at screen (-1900,
        // 2500), out of reach of the cursors used, until a test moves it on purpose.
        settings()->setCurrentRelativeZero(QPointF(-1000, -1000));
        settings()->setMaxVisionGroup(32);
        savedFrozen = layerFrozenFlags;
    }
    void TearDown() override { layerFrozenFlags = savedFrozen; }

    static TestViewPort *view() { return TestViewPort::instance(); }
    static KUserSetting *settings() { return KUserSetting::instance(); }
    // World y points up and screen y down, hence the minus: world (10, 1) becomes screen (120,
    // 498).
    static QPointF screen(double x, double y) { return QPointF(2 * x + 100, 500 - 2 * y); }
    // A click is a select whose press and release points are equal.
    void click(double x, double y) { manager->select(screen(x, y), screen(x, y)); }
    // Takes world points. Their order matters, because the horizontal direction of the drag
    // decides between window and crossing selection.
    void drag(const QPointF &from, const QPointF &to)
    {
        manager->select(screen(from.x(), from.y()), screen(to.x(), to.y()));
    }
    KEntityHandle add(const KEntityHandle &e)
    {
        manager->addEntity(e);
        return e;
    }
    // Drops the entities of the previous case together with their manager; entities a test still
    // holds by handle stay alive.
    void reset() { manager = std::make_unique<KDocumentManager>(); }

    std::unique_ptr<KDocumentManager> manager = std::make_unique<KDocumentManager>();
    QList<bool> savedFrozen;
};

// Within a thousandth of a pixel (outline nearest points are sampled).
::testing::AssertionResult near(const QPointF &a, const QPointF &b)
{
    // A NaN coordinate fails as well, since comparisons with NaN are false.
    if (std::abs(a.x() - b.x()) <= 1e-3 && std::abs(a.y() - b.y()) <= 1e-3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x() << ", " << a.y() << ") is not (" << b.x() << ", " << b.y()
                                         << ")";
}

::testing::AssertionResult near(const QRectF &a, const QRectF &b)
{
    // Two opposite corners fix a rectangle, so the point comparison above is enough.
    if (near(a.topLeft(), b.topLeft()) && near(a.bottomRight(), b.bottomRight()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rectangles differ";
}

// Collapses an entity returned twice to one element, so where duplicates matter the caller
// compares sizes first.
std::set<KEntity *> handleSet(const std::vector<KTreeValue> &values)
{
    std::set<KEntity *> out;
    for (const KTreeValue &v : values)
        out.insert(v.second.data());
    return out;
}

} // namespace

TEST_F(Picking, ClickTogglesTheEntityUnderTheCursor)
{
    QSignalSpy updates(KNotifyChannel::instance(), &KNotifyChannel::notifyUpdate);
    const KEntityHandle a = add(line(0, 0, 20, 0));
    click(10, 1); // 2 px off the line
    EXPECT_TRUE(a->isSelected());
    click(10, 1);
    EXPECT_FALSE(a->isSelected());
    // 2.6 units are 5.2 px at factor 2, just past the reach, so the line must not toggle.
    click(10, 2.6); // beyond the 5 px reach
    EXPECT_FALSE(a->isSelected());
    // The click that hit nothing asks for an update too.
    EXPECT_EQ(updates.count(), 3);
}

// Of two lines under the cursor only the first that the index returns
// toggles, even when the other one is nearer.
TEST_F(Picking, ClickTogglesOnlyTheFirstHit)
{
    // Both insertion orders are tried, so the nearer line is added first once and last once.
    for (bool nearFirst : {true, false}) {
        reset();
        const KEntityHandle far = line(0, 0, 20, 0), near = line(0, 1, 20, 1);
        add(nearFirst ? near : far);
        add(nearFirst ? far : near);
        // This is the pick box of the click below: (10, 0.8) plus and minus 2.5 units. Asking the
        // index beforehand tells which line it returns first, so the test does not depend on how
        // the tree orders its values.
        const std::vector<KTreeValue> hits = manager->entitiesInRect(treeBox(7.5, -1.7, 12.5, 3.3));
        ASSERT_EQ(hits.size(), 2u);
        click(10, 0.8);
        EXPECT_TRUE(hits[0].second->isSelected());
        EXPECT_FALSE(hits[1].second->isSelected());
    }
}

TEST_F(Picking, ClickOnEmptySpaceClearsSelectionAndCutMarksWhenSet)
{
    const KEntityHandle a = add(line(0, 0, 20, 0));
    // The members are kept as handles of their own, because their flags are checked separately
    // from the group's.
    const KEntityHandle m1 = line(0, 50, 20, 50), m2 = line(0, 60, 20, 60);
    const KEntityHandle group = add(KEntityHandle(new KEntityGroup({m1, m2})));
    group->setLayer(1);
    for (const KEntityHandle &e : {a, group, m1, m2})
        e->setFlag(KEntity::Selected | KEntity::CutDone);

    // Nothing lies near (200, 200). With the setting off, a click that misses must leave both
    // flags alone on lines, members and group.
    click(200, 200);
    for (const KEntityHandle &e : {a, group, m1, m2})
        EXPECT_EQ(e->flags() & (KEntity::Selected | KEntity::CutDone), KEntity::Selected | KEntity::CutDone);

    // With the setting on, the same miss clears the selection of the line and the group. Cut marks
    // are cleared down inside the group as well, on m1 and m2.
    settings()->setPressOutEntityUnChecked(true);
    click(200, 200);
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(group->isSelected());
    EXPECT_FALSE(a->testFlag(KEntity::CutDone));
    EXPECT_FALSE(m1->testFlag(KEntity::CutDone));
    EXPECT_FALSE(m2->testFlag(KEntity::CutDone));
    EXPECT_TRUE(group->testFlag(KEntity::CutDone)) << "only leaves lose their cut marks";
}

TEST_F(Picking, ClickOnFrozenSelectedEntitySelectsIt)
{
    const KEntityHandle a = add(line(0, 0, 20, 0));
    a->setLayer(3);
    a->setFlag(KEntity::Selected);
    // On a frozen layer the click leaves the Selected flag set, where a plain toggle would have
    // turned it off. After thawing, the same click does turn it off.
    layerFrozenFlags[3] = true;
    click(10, 0);
    EXPECT_TRUE(a->isSelected());
    layerFrozenFlags[3] = false;
    click(10, 0);
    EXPECT_FALSE(a->isSelected());
}

TEST_F(Picking, DragSelectsByWindowAndCrossing)
{
    struct Case
    {
        const char *name;
        QPointF from, to;
        bool line, group;
    };
    // Dragging to the right needs the entity enclosed, while dragging left or straight down only
    // needs it touched. The enclosing test has some slack: the line ends at x = 20, so a window up
    // to 18 is 4 px short and still selects, and one up to 17 is 6 px short and does not. For
    // crossing, a group is judged by its members: the last drag lies between the lines at y = 0
    // and y = 40 and touches neither.
    const Case cases[] = {
        {"left to right over half a line", {-5, 5}, {10, -5}, false, false},
        {"right to left over half a line", {10, -5}, {-5, 5}, true, false},
        {"straight down crosses", {10, 5}, {10, -5}, true, false},
        {"window 4 px short of the far side", {-1, 1}, {18, -1}, true, false},
        {"window 6 px short of the far side", {-1, 1}, {17, -1}, false, false},
        {"window around the group", {95, -5}, {125, 45}, false, true},
        {"right to left crossing one member", {115, -5}, {105, 5}, false, true},
        {"right to left inside the group's box, touching no member", {115, 25}, {105, 15}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const KEntityHandle a = add(line(0, 0, 20, 0));
        const KEntityHandle group = add(KEntityHandle(new KEntityGroup({line(100, 0, 120, 0), line(100, 40, 120, 40)})));
        drag(c.from, c.to);
        EXPECT_EQ(a->isSelected(), c.line);
        EXPECT_EQ(group->isSelected(), c.group);
    }
}

TEST_F(Picking, CustomEntityIsNeverLeftSelected)
{
    const KEntityHandle custom = add(KEntityHandle(new KEntityCustom(0, 0)));
    // One click, one window drag and one crossing drag, which covers the three ways a selection
    // can reach the entity.
    const QList<std::function<void()>> gestures = {
        [&] { click(0, 0); },
        [&] { drag({-5, -5}, {5, 5}); },
        [&] { drag({5, 5}, {-5, -5}); },
    };
    for (const auto &gesture : gestures) {
        // The flag is set before each gesture, so the check proves that the gesture clears it, not
        // merely that it declines to set it.
        custom->setFlag(KEntity::Selected);
        gesture();
        EXPECT_FALSE(custom->isSelected());
    }
    // A click clears it and goes on to the entity beneath.
    const KEntityHandle a = add(line(-10, 0, 10, 0));
    custom->setFlag(KEntity::Selected);
    click(0, 0);
    EXPECT_FALSE(custom->isSelected());
    EXPECT_TRUE(a->isSelected());
}

TEST_F(Picking, SnapPointCandidates)
{
    struct Case
    {
        const char *name;
        QList<KPolylineVertex> vertices;
        bool forceClosed;
        QPointF cursor, expected; // world
    };
    // The hook has its ends at (-10, 0) and (0, 3.5) and one inner vertex at (0, 0). From the
    // cursor (0, 2) the upper end is 3 px away and the inner vertex 4 px, so the end wins as long
    // as the outline is open.
    const QList<KPolylineVertex> hook = {{-10, 0, 0}, {0, 0, 0}, {0, 3.5, 0}};
    const QList<KPolylineVertex> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    // Cursor and expected point are world coordinates; the comparison is made in pixels. In the
    // last row the start is 30 units away and the centre 20, both far out of reach, so the foot
    // point on the outline, 2 px away, is taken.
    const Case cases[] = {
        // 3 px from the start, 2.5 px from the box centre, 2 px from the end.
        {"end beats start and centre", {{0, 0, 0}, {0.5, 0, 0}}, false, {1.5, 0}, {0.5, 0}},
        {"open end within reach", hook, false, {0, 2}, {0, 3.5}},
        {"no end on a closed outline: the inner vertex", hook, true, {0, 2}, {0, 0}},
        {"closed polyline: inner vertex", square, false, {10.6, 10.6}, {10, 10}},
        {"closed polyline: start", square, false, {-0.6, -0.6}, {0, 0}},
        {"no candidate near: the nearest outline point", {{0, 0, 0}, {100, 0, 0}}, false, {30, 1}, {30, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const KEntityHandle e = add(polyline(c.vertices));
        // The flag closes an outline whose ends lie apart. They then stop being candidates, and
        // the hook snaps to its inner vertex though the end is nearer.
        if (c.forceClosed)
            e->setFlag(KEntity::Closed);
        EXPECT_TRUE(near(manager->getSnapPoint(screen(c.cursor.x(), c.cursor.y())),
                         screen(c.expected.x(), c.expected.y())));
    }
}

TEST_F(Picking, SnapFallsBackToTheWorkZeroThenTheCursor)
{
    // Moves the work zero to the world origin, which is screen (100, 500). The line added next is
    // about 100 units away and cannot compete.
    settings()->setCurrentRelativeZero(QPointF(0, 0));
    add(line(100, 100, 120, 100));
    // At 4 px the work zero attracts the cursor; at 6 px it is beyond the 5 px reach and the
    // cursor comes back unchanged. getNearestPoint does not know this fallback and returns the
    // cursor even at 4 px.
    EXPECT_EQ(manager->getSnapPoint(QPointF(104, 500)), QPointF(100, 500));
    EXPECT_EQ(manager->getSnapPoint(QPointF(106, 500)), QPointF(106, 500));
    EXPECT_EQ(manager->getNearestPoint(QPointF(104, 500)), QPointF(104, 500));
}

TEST_F(Picking, SelectedVariantsSkipUnselectedEntities)
{
    const KEntityHandle a = add(line(0, 0, 20, 0));
    const KEntityHandle b = add(line(0, 1, 20, 1));
    b->setFlag(KEntity::Selected);
    // The cursor is 0.2 units from a and 0.8 from b. The plain call takes the nearer a, while the
    // selected variant passes over it and answers with b.
    EXPECT_TRUE(near(manager->getNearestPoint(screen(10, 0.2)), screen(10, 0)));
    EXPECT_TRUE(near(manager->getNearestPointSelected(screen(10, 0.2)), screen(10, 1)));
    EXPECT_TRUE(near(manager->getSnapPoint(screen(-0.5, 0)), screen(0, 0)));
    EXPECT_TRUE(near(manager->getSnapPointSelected(screen(-0.5, 0)), screen(0, 1)));
    b->setFlag(KEntity::Selected, false);
    // With nothing selected and the work zero out of reach, the cursor itself is the answer.
    EXPECT_EQ(manager->getSnapPointSelected(screen(-0.5, 0)), screen(-0.5, 0));
    Q_UNUSED(a);
}

TEST_F(Picking, MarkerRectsPerVisionGroup)
{
    int order = 10;
    // Builds a box of 4 by 2 units, so its centre is at (x + 2, y + 1). The order number falls
    // with each call, which makes the entity added later come first in processing.
    auto marker = [&](double x, double y, int group, bool isMarker) {
        const KEntityHandle e = add(line(x, y, x + 4, y + 2));
        e->setOrder(order--); // centres follow the processing order, not the drawing order
        e->setModule(group);
        e->setFlag(KEntity::Marker, isMarker);
        return e;
    };
    marker(10, 10, 3, true);
    marker(30, 10, 3, true);
    marker(50, 10, 0, true);
    marker(70, 10, 5, false);
    marker(90, 10, 32, true);
    marker(110, 10, 255, true);

    // Both lists start with stale content, so the call has to replace it rather than append.
    QList<QRectF> rects = {QRectF(1, 2, 3, 4)};
    QList<QList<QPointF>> centres = {{QPointF(9, 9)}};
    manager->markerRects(rects, centres);
    ASSERT_EQ(rects.size(), 32);
    ASSERT_EQ(centres.size(), 32);
    ASSERT_EQ(centres[3].size(), 2);
    // The marker at x = 30 has order 9 and the one at x = 10 has order 10, so the centre (32, 11)
    // comes before (12, 11). The rectangle of the group is the union of both boxes.
    EXPECT_TRUE(near(centres[3][0], {32, 11}));
    EXPECT_TRUE(near(centres[3][1], {12, 11}));
    EXPECT_TRUE(near(rects[3], QRectF(QPointF(10, 10), QPointF(34, 12))));
    // Group 0 gets its marker's centre but no rectangle.
    ASSERT_EQ(centres[0].size(), 1);
    EXPECT_TRUE(near(centres[0][0], {52, 11}));
    EXPECT_TRUE(rects[0].isNull());
    // The entity in group 5 is no marker. It still widens the rectangle of its group, but
    // contributes no centre.
    EXPECT_TRUE(centres[5].isEmpty());
    EXPECT_TRUE(near(rects[5], QRectF(QPointF(70, 10), QPointF(74, 12))));
    // Groups 32 and 255 lie past the 32 entries 0 to 31 and must be left out without touching a
    // neighbour such as 31.
    for (int g : {1, 2, 4, 31}) {
        EXPECT_TRUE(rects[g].isNull());
        EXPECT_TRUE(centres[g].isEmpty());
    }

    // A group count of zero or less gives empty lists, and the entries from the call before must
    // not survive.
    for (int groups : {0, -3}) {
        settings()->setMaxVisionGroup(groups);
        manager->markerRects(rects, centres);
        EXPECT_TRUE(rects.isEmpty());
        EXPECT_TRUE(centres.isEmpty());
    }
}

// A group of two circles, one widened by kerf compensation: the flattened
// tree holds the members, the top-level tree nothing for the group.
TEST_F(Picking, CutOutlineTrees)
{
    // The "cs" value is set only when cs is above zero, so circle(0, 0) stays without it.
    auto circle = [](double cx, double cs) {
        KEntityHandle c(new KEntityCircle(cx, 0, 10, 0, false));
        c->setLayer(1);
        if (cs > 0)
            c->setUserValue("cs", QVariantMap{{"t", 0}, {"v", cs}});
        return c;
    };
    // For a circle, half the width of its box is its radius, which makes the widening readable
    // from the tree: 10 without compensation, 10.1 with 0.1.
    auto halfWidths = [](const KEntityTree &tree) {
        std::map<KEntity *, double> out;
        for (const KTreeValue &v : tree)
            out[v.second.data()] = (v.first.max_corner().x() - v.first.min_corner().x()) / 2;
        return out;
    };
    const KEntityHandle plain = circle(0, 0), widened = circle(50, 0.1);
    add(KEntityHandle(new KEntityGroup({plain, widened})));

    KEntityTree tree;
    manager->compensateCutPathTree(tree);
    std::map<KEntity *, double> widths = halfWidths(tree);
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_NEAR(widths[plain.data()], 10, 0.05);
    EXPECT_NEAR(widths[widened.data()], 10.1, 0.05);
    // The two tolerances of 0.05 meet at 10.05, so the checks above alone would accept equal
    // widths. This one demands a real difference.
    EXPECT_GT(widths[widened.data()], widths[plain.data()] + 0.05);
    EXPECT_EQ(manager->compensateCutPathTree().size(), 2u);
    // The query box lies within the widened circle's box, which runs from about 39.9 to 60.1, and
    // well away from the other, which ends near 10.
    EXPECT_EQ(handleSet(manager->queryTree(tree, treeBox(45, -1, 46, 1))), std::set<KEntity *>{widened.data()});

    manager->buildCompensateCutPathTree();
    EXPECT_EQ(manager->cutPathTree().size(), 0u);

    // The new manager gets the same two circles without a group. As top-level entities they now
    // appear in the tree that held nothing before.
    reset();
    add(plain);
    add(widened);
    manager->buildCompensateCutPathTree();
    widths = halfWidths(manager->cutPathTree());
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_NEAR(widths[plain.data()], 10, 0.05);
    EXPECT_NEAR(widths[widened.data()], 10.1, 0.05);
}

// The index answers exactly what a pass over every entity answers.
TEST_F(Picking, QueriesMatchBruteForce)
{
    // The fixed seed produces the same sequence in repeated runs, so a failing query can be
    // reproduced.
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> pos(0, 1000), size(0.5, 30), unit(0, 1), angle(0, 2 * M_PI);
    QList<KEntityHandle> entities;
    // The four kinds take turns, which gives 1250 of each.
    for (int i = 0; i < 5000; ++i) {
        const double x = pos(rng), y = pos(rng);
        KEntityHandle e;
        switch (i % 4) {
        case 0:
            e = line(x, y, x + size(rng) * (unit(rng) - 0.5), y + size(rng) * (unit(rng) - 0.5));
            break;
        case 1:
            e.reset(new KEntityArc(x, y, size(rng), angle(rng), angle(rng)));
            break;
        case 2:
            e.reset(new KEntityCircle(x, y, size(rng), angle(rng), unit(rng) < 0.5));
            break;
        default: {
            QList<KPolylineVertex> v;
            for (int k = 0; k < 10; ++k)
                v.append({x + size(rng), y + size(rng), unit(rng) < 0.3 ? unit(rng) - 0.5 : 0});
            e = polyline(v);
        }
        }
        add(e);
        entities.append(e);
    }
    // The comparisons include equality, so boxes that merely touch count as meeting; the index has
    // to answer by the same rule.
    auto meets = [](const KEntity &e, const KTreeBox &b) {
        return e.minX() <= b.max_corner().x() && e.maxX() >= b.min_corner().x() && e.minY() <= b.max_corner().y()
               && e.maxY() >= b.min_corner().y();
    };

    for (int q = 0; q < 10000; ++q) {
        const double x = pos(rng), y = pos(rng);
        // The extents are random but not negative, so the first corner stays the lower one.
        const KTreeBox box = treeBox(x, y, x + size(rng) * unit(rng), y + size(rng) * unit(rng));
        std::set<KEntity *> expected;
        for (const KEntityHandle &e : entities)
            if (meets(*e, box))
                expected.insert(e.data());
        const std::vector<KTreeValue> got = manager->entitiesInRect(box);
        // Sizes are compared before the sets, because a set would hide a value returned twice.
        ASSERT_EQ(got.size(), expected.size());
        ASSERT_EQ(handleSet(got), expected);

        // Nearest point: brute force over the entities whose boxes meet the pick box.
        const QPointF cursor = screen(pos(rng), pos(rng));
        const QPointF w = view()->screenToWorld(cursor);
        // 2.5 units are the 5 px reach at factor 2. The box only preselects: its corners are about
        // 3.5 units, or 7 px, from the cursor.
        const KTreeBox pick = treeBox(w.x() - 2.5, w.y() - 2.5, w.x() + 2.5, w.y() + 2.5);
        // QVector2D stores floats, so the squared distances are compared as floats. At equal
        // distance the strict comparison below keeps the entity added earlier.
        float best = std::numeric_limits<float>::infinity();
        QPointF bestPoint;
        for (const KEntityHandle &e : entities) {
            if (!meets(*e, pick))
                continue;
            const QPointF c = e->nearestPoint(w);
            const float d2 = QVector2D(c - w).lengthSquared();
            if (d2 < best) {
                best = d2;
                bestPoint = c;
            }
        }
        // Infinity means that no box met the pick box. Otherwise the distance, doubled to pixels,
        // must be below 5, which rules out points found in the corners of the box; in both failing
        // cases the cursor is expected back.
        const bool within = best < std::numeric_limits<float>::infinity()
                            && QVector2D(bestPoint - w).length() * 2 < 5;
        ASSERT_EQ(manager->getNearestPoint(cursor), within ? view()->worldToScreen(bestPoint) : cursor) << q;
    }
}
