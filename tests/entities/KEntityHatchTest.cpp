/*
 * Covers the hatch entity, which owns boundary entities, eight parameter sets and the lines
 * generated from them. Changing a set marks the entity dirty; flatten() or paint() then generates
 * the lines, which sit in nested groups, one per pass inside an outer one. The switches
 * enableContour and contourFirst only decide what flatten() returns and in which order. Transforms
 * differ: translating carries finished lines along, while rotating and scaling leave the result
 * dirty, to be generated on the next use. The paint test also relies on the global view port
 * matching the painter.
 */
#include "entities/EntityFlatten.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "tests/entities/EntityKindsSupport.h"
#include "tests/entities/TestViewPort.h"
#include "VarnokTest.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QImage>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPainter>

#include <cmath>

using namespace EntityKindsTest;

namespace {

// Unpacks the nested groups into single lines. It does not generate anything, so a hatch that has
// not been flattened or painted since its last change may give an empty or old list.
QList<KEntityHandle> linesOf(const KEntityHatch &h)
{
    QList<KEntityHandle> out;
    for (const KEntityHandle &e : flattenEntities(h.hatchLines()))
        out.append(e);
    return out;
}

} // namespace

TEST(KEntityHatch, ConstructionFlagsAndDefaults)
{
    KEntityHandle sq = square(0, 0, 10, 10);
    // Selected on purpose: the hatch must clear the flag on a boundary it takes in.
    sq->setFlag(KEntity::Selected);
    ASSERT_TRUE(sq->isClosed());
    KEntityHatch h({sq});
    EXPECT_EQ(h.type(), KEntity::Hatch);
    EXPECT_TRUE(h.isClosed());
    EXPECT_EQ(h.isClockwise(), sq->isClockwise());
    EXPECT_FALSE(sq->isSelected());
    EXPECT_TRUE(h.testFlag(KEntity::CutPathDirty));
    EXPECT_EQ(h.boundingRect(), QRectF(0, 0, 10, 10));
    ASSERT_EQ(h.hatchParams().size(), 8);
    for (const KHatchParam &p : h.hatchParams()) {
        EXPECT_FALSE(p.enable);
        EXPECT_DOUBLE_EQ(p.distance, 0.1);
    }
    EXPECT_TRUE(h.enableContour);
    EXPECT_TRUE(h.contourFirst);
    const QList<KEntityHandle> flat = h.flatten();
    ASSERT_EQ(flat.size(), 1);
    EXPECT_EQ(flat[0], sq);
    // Flattening clears the flag even when no pass is enabled. The refused indexes below rely on
    // that clean start.
    EXPECT_FALSE(h.testFlag(KEntity::CutPathDirty));

    // One open boundary among closed ones is enough to make the whole hatch open.
    KEntityHatch open({square(0, 0, 10, 10), KEntityHandle(new KEntityLine(0, 0, 5, 5))});
    EXPECT_FALSE(open.isClosed());

    KEntityHatch empty({});
    EXPECT_TRUE(empty.flatten().isEmpty());
    // Without boundaries there is no first point to ask for, so the origin is returned.
    EXPECT_EQ(empty.startPoint(), QPointF(0, 0));

    // Valid indexes run from 0 to 7. A refused call must not mark the hatch dirty, or the lines
    // would be generated again for nothing.
    EXPECT_FALSE(h.setHatchParam(8, lines(0, 1)));
    EXPECT_FALSE(h.setHatchParam(-1, lines(0, 1)));
    EXPECT_FALSE(h.testFlag(KEntity::CutPathDirty));
    EXPECT_TRUE(h.setHatchParam(7, lines(0, 1)));
    EXPECT_TRUE(h.testFlag(KEntity::CutPathDirty));
}

TEST(KEntityHatch, FlattenOrderFollowsTheSwitches)
{
    KEntityHandle sq = square(0, 0, 10, 10);
    KEntityHatch h({sq});
    ASSERT_TRUE(h.setHatchParam(3, lines(KHatchParam::OneWay, 1)));

    QList<KEntityHandle> flat = h.flatten();
    ASSERT_EQ(flat.size(), 2);
    EXPECT_EQ(flat[0], sq);
    ASSERT_EQ(flat[1]->type(), KEntity::Group);
    // The lines are two levels down: the outer group holds one group for the single enabled pass,
    // and that group holds the lines.
    const auto *outer = static_cast<const KEntityGroup *>(flat[1].data());
    ASSERT_EQ(outer->members().size(), 1);
    const auto *pass = static_cast<const KEntityGroup *>(outer->members()[0].data());
    // Lines start on the lower edge, 1 apart: y = 0, 1, up to 9. The upper edge at 10 gets none,
    // so there are ten and not eleven.
    ASSERT_EQ(pass->members().size(), 10);
    for (const KEntityHandle &l : pass->members()) {
        EXPECT_EQ(l->type(), KEntity::Polyline);
        EXPECT_EQ(l->layer(), 3);
    }

    // The switches are read on each flatten() call, so changing one needs no new setHatchParam().
    h.contourFirst = false;
    flat = h.flatten();
    ASSERT_EQ(flat.size(), 2);
    EXPECT_EQ(flat[1], sq);

    h.enableContour = false;
    flat = h.flatten();
    ASSERT_EQ(flat.size(), 1);
    EXPECT_EQ(flat[0]->type(), KEntity::Group);
    // The list has one entry, the outer group, but unpacked it still gives all ten lines.
    EXPECT_EQ(flattenEntity(flat[0]).size(), 10);
}

TEST(KEntityHatch, PassesThatMakeNothing)
{
    struct Case
    {
        const char *name;
        KHatchParam param;
    };
    // Starts from a set that would produce lines, so only the enable switch can be the reason for
    // an empty result.
    KHatchParam disabled = lines(0, 1);
    disabled.enable = false;
    const std::vector<Case> cases = {
        {"disabled", disabled},
        {"zero distance", lines(0, 0)},
        {"tiny distance", lines(0, 0.0001)},
        {"unknown kind", lines(7, 1)},
        {"negative kind", lines(-1, 1)},
        {"too many lines", lines(1, 0.001)},
    };
    for (const Case &tc : cases) {
        // Adds the case name to failure messages, as all cases share the same checks.
        SCOPED_TRACE(tc.name);
        // The size matters for the last case: 2000 / 0.001 would be 2000000 lines.
        KEntityHandle big = square(0, 0, 2000, 2000);
        KEntityHatch h({big});
        h.setHatchParam(0, tc.param);
        const QList<KEntityHandle> flat = h.flatten();
        // A pass that makes nothing adds no empty group either; just the boundary comes back.
        ASSERT_EQ(flat.size(), 1);
        EXPECT_EQ(flat[0], big);
    }
}

TEST(KEntityHatch, NestedBoundaryIsAnIslandAndSeparatePassesFillBoth)
{
    KHatchParam p = lines(KHatchParam::TwoWay, 1);
    KEntityHatch h({square(0, 0, 10, 10), square(3.5, 3.5, 6.5, 6.5)});
    h.setHatchParam(0, p);
    h.flatten();
    for (const KEntityHandle &l : linesOf(h)) {
        const QPointF mid = l->boundingRect().center();
        // Combined boundaries split a line at the island. At y = 5 the left piece runs from 0 to
        // 3.5 with its middle at 1.75, outside the island; an uncut line would have its middle at
        // 5 and fail.
        EXPECT_FALSE(mid.x() > 3.5 && mid.x() < 6.5 && mid.y() > 3.5 && mid.y() < 6.5);
    }
    // Hatched one by one, the inner square is filled too.
    p.combineBoundaries = false;
    KEntityHatch apart({square(0, 0, 10, 10), square(3.5, 3.5, 6.5, 6.5)});
    apart.setHatchParam(0, p);
    apart.flatten();
    // Outer height 10 and inner height 3, both at distance 1, give ten and three lines.
    EXPECT_EQ(linesOf(apart).size(), 10 + 3);
}

TEST(KEntityHatch, TransformsCarryTheParameterSets)
{
    KEntityHatch h({square(0, 0, 10, 10)});
    h.setLayer(5);
    h.enableContour = false;
    h.setHatchParam(2, lines(KHatchParam::OneWay, 1));
    // Generates the lines on the source first, so that the translated copy further down has
    // finished lines to take along.
    h.flatten();

    auto asHatch = [](const KEntityHandle &e) { return static_cast<KEntityHatch *>(e.data()); };
    KEntityHandle r = h.rotated(QPointF(0, 0), 90);
    // The quarter turn is added to the pass angle, in radians, so the lines turn with the
    // boundary.
    EXPECT_NEAR(asHatch(r)->hatchParams()[2].angle, M_PI / 2, 1e-15);
    EXPECT_TRUE(r->testFlag(KEntity::CutPathDirty));
    EXPECT_FALSE(asHatch(r)->enableContour);
    EXPECT_EQ(r->layer(), 5);
    // A quarter turn about the origin takes x from 0 to 10 into y, and y from 0 to 10 into x from
    // -10 to 0.
    EXPECT_EQ(r->boundingRect(), QRectF(-10, 0, 10, 10));

    KEntityHandle rev = h.reversed();
    // Reversing adds a half turn, so the lines run the other way.
    EXPECT_DOUBLE_EQ(asHatch(rev)->hatchParams()[2].angle, 3.141592653589793);

    KEntityHandle s = h.scaled(QPointF(0, 0), 2, 2);
    // Scaling leaves the distance at 1, so the doubled square needs 20 lines instead of 10.
    EXPECT_DOUBLE_EQ(asHatch(s)->hatchParams()[2].distance, 1);
    EXPECT_EQ(linesOf(*asHatch(s)).size(), 0); // not generated yet
    asHatch(s)->flatten();
    EXPECT_EQ(linesOf(*asHatch(s)).size(), 20);

    KEntityHandle t = h.translated(5, 0);
    // Moving does not alter the pattern, so the finished lines are shifted along and the flag
    // stays clear.
    EXPECT_FALSE(t->testFlag(KEntity::CutPathDirty));
    const QList<KEntityHandle> moved = linesOf(*asHatch(t));
    ASSERT_EQ(moved.size(), 10);
    EXPECT_DOUBLE_EQ(moved[0]->minX(), 5);

    KEntityHandle c = h.clone();
    // A clone has its own boundary entities, so editing one hatch does not reach the other.
    EXPECT_NE(asHatch(c)->boundaries()[0], h.boundaries()[0]);
    EXPECT_TRUE(asHatch(c)->hatchParams()[2].enable);

    EXPECT_EQ(h.startPoint(), QPointF(0, 0));
    const QPointF near = h.nearestPoint(QPointF(5, 0.4));
    EXPECT_NEAR(near.x(), 5, 1e-3);
    EXPECT_NEAR(near.y(), 0, 1e-9);
}

TEST(KEntityHatch, PaintDrawsBoundariesAndLinesInTheirColours)
{
    // 10 px per mm, drawing origin at screen (50, 150), y up: as the canvas maps it.
    const double factor = 10;
    const QPointF offset(50, 150);
    // The view port is shared by the whole process and must agree with the painter's transform set
    // in render().
    TestViewPort::instance()->setFactor(factor);
    TestViewPort::instance()->setOffset(offset);
    // For example (5, 4) gives x = 10 * 5 + 50 = 100 and y = 150 - 10 * 4 = 110.
    auto screen = [&](double x, double y) { return QPointF(factor * x + offset.x(), offset.y() - factor * y); };
    auto render = [&](KEntityHatch &h) {
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setTransform(QTransform(factor, 0, 0, -factor, offset.x(), offset.y()));
        h.paint(&painter);
        return image;
    };
    // Some pixel within one pixel of the screen point has the colour.
    auto litNear = [](const QImage &image, const QPointF &s, QRgb colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // The pixel is checked against the image rectangle before it is read, as a
                // neighbour of an edge point may fall outside.
                const QPoint q(int(std::floor(s.x())) + dx, int(std::floor(s.y())) + dy);
                if (image.rect().contains(q) && image.pixel(q) == colour)
                    return true;
            }
        return false;
    };
    const QRgb black = qRgb(0, 0, 0);

    KEntityHandle sq = square(0, 0, 10, 10);
    sq->setLayer(1);
    KEntityHatch h({sq});
    h.setHatchParam(0, lines(KHatchParam::OneWay, 2)); // pen 3: lines at y 0, 2, 4, 6, 8
    const QImage both = render(h);
    // There has been no flatten() call yet, so painting generated these lines. Index 2 is the line
    // at y = 4, the one sampled below.
    const KEntityHandle line = linesOf(h).at(2);
    const QRgb lineColour = KEntity::drawColor(*line).rgb();
    const QRgb edgeColour = KEntity::drawColor(*sq).rgb();
    // If both colours were equal, finding one of them would not tell a line from an edge.
    ASSERT_NE(lineColour, edgeColour);
    EXPECT_TRUE(litNear(both, screen(5, 4), lineColour));
    EXPECT_TRUE(litNear(both, screen(0, 5), edgeColour));
    EXPECT_EQ(both.pixel(screen(5, 5).toPoint()), black); // between two lines

    // Without the contour switch only the lines are drawn.
    h.enableContour = false;
    const QImage linesOnly = render(h);
    EXPECT_TRUE(litNear(linesOnly, screen(5, 4), lineColour));
    // The point (0, 5) is on the left edge, 10 pixels from the line ends at y = 4 and y = 6, so
    // only the boundary could light it.
    EXPECT_FALSE(litNear(linesOnly, screen(0, 5), edgeColour));
    EXPECT_EQ(linesOnly.pixel(screen(0, 5).toPoint()), black);

    // A selected hatch shows all its parts selected.
    h.setFlag(KEntity::Selected, true);
    const QImage selected = render(h);
    // Selected is set on the hatch alone, yet its lines take the selection colour; clearing it
    // brings back their own.
    EXPECT_TRUE(litNear(selected, screen(5, 4), qRgb(0xff, 0x00, 0xff)));
    h.setFlag(KEntity::Selected, false);
    EXPECT_TRUE(litNear(render(h), screen(5, 4), lineColour));

    KEntityHatch empty({});
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // With no boundaries, painting must draw nothing, and a null painter must be accepted as well.
    empty.paint(&painter);
    empty.paint(nullptr);
    painter.end();
    EXPECT_EQ(image.pixel(10, 10), black);
}

// The generation trace goes to the hatch category's debug level, which is off
// unless the logging rules switch it on.
TEST(KEntityHatch, GenerationTraceOnlyInTheDebugCategory)
{
    // Captures the messages of both hatches, so the final count of one also shows that the first
    // hatch stayed silent.
    VarnokTest::MessageCapture messages;
    KEntityHatch quiet({square(0, 0, 10, 10)});
    quiet.setHatchParam(0, lines(0, 1));
    quiet.flatten();
    EXPECT_FALSE(messages.contains(QStringLiteral("genHatchPaths")));

    QLoggingCategory::setFilterRules(QStringLiteral("varnok.entities.hatch.debug=true"));
    KEntityHatch traced({square(0, 0, 10, 10)});
    traced.setHatchParam(0, lines(0, 1));
    traced.flatten();
    // Filter rules apply to the whole process, so they are reset before the assertion, which could
    // otherwise leave the test with tracing still on.
    QLoggingCategory::setFilterRules(QString());
    ASSERT_EQ(messages.count(QStringLiteral("genHatchPaths")), 1);
    for (const VarnokTest::LoggedMessage &m : messages.messages())
        if (m.text.contains(QStringLiteral("genHatchPaths")))
            EXPECT_EQ(m.type, QtDebugMsg);
}
