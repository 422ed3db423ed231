// Stretching the selection by lengths and the reduce/expand of closed
// contours, with their undo steps; the contours of each entity go where the
// block model takes them.

#include "ContourEditFixture.h"

#include "editor/KActionDispatch.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityRectangle.h"
#include "entities/text/KEntityText.h"

#include "tests/geometry/OffsetTestSupport.h"

#include "VarnokTest.h"

#include <clipper.hpp>
#include <gtest/gtest.h>

#include <cmath>

using namespace ContourEditing;

TEST_F(ContourEdit, StretchByLengthsAboutEachCentre)
{
    const KEntityHandle wide = add(new KEntityRectangle(50, 20, 100, 40, 0, 0, false, 0));
    const KEntityHandle vertical = add(new KEntityLine(200, 0, 200, 30));
    const KEntityHandle unselected = add(new KEntityLine(0, 100, 10, 100), 1, false);

    // The lengths are added to the whole width and height, half on each side: 100 x 40 becomes 102
    // x 44 about the centre (50, 20), and the line's y range of 0 to 30 becomes -2 to 32.
    config.stretch(2, 4);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("编辑"));
    const KModifyEntityCommand *step = lastCommand();
    EXPECT_EQ(step->oldList(), (QList<KEntityHandle>{wide, vertical}));
    ASSERT_EQ(step->newList().size(), 2);
    const QRectF box = step->newList().at(0)->boundingRect();
    EXPECT_NEAR(box.width(), 102, 1e-9);
    EXPECT_NEAR(box.height(), 44, 1e-9);
    EXPECT_NEAR(box.center().x(), 50, 1e-9);
    EXPECT_NEAR(box.center().y(), 20, 1e-9);
    const QList<double> line = step->newList().at(1)->params();
    ASSERT_EQ(line.size(), 4);
    // Compared exactly: no factor brings a zero width to 2, so x must come through without
    // rounding or a NaN.
    EXPECT_EQ(line[0], 200.0) << "a vertical line keeps its zero width";
    EXPECT_EQ(line[2], 200.0);
    EXPECT_NEAR(line[1], -2, 1e-9);
    EXPECT_NEAR(line[3], 32, 1e-9);
    EXPECT_TRUE(documents()->allEntities().contains(unselected));

    stack()->undo();
    const QList<KEntityHandle> restored = documents()->allEntities();
    // The step puts new entities in the place of the old ones and leaves the originals unedited,
    // so undo brings back the same handles and wide still measures 100.
    EXPECT_TRUE(restored.contains(wide));
    EXPECT_TRUE(restored.contains(vertical));
    EXPECT_EQ(restored.size(), 3);
    EXPECT_EQ(wide->boundingRect().width(), 100.0);
}

TEST_F(ContourEdit, StretchThatWouldVanishKeepsTheSize)
{
    const KEntityHandle e = add(new KEntityRectangle(50, 20, 100, 40, 0, 0, false, 0));
    struct Row
    {
        double lengthX;
        double lengthY;
        double width;
        double height;
    };
    // Each axis is judged alone. 100 - 100 = 0 and 40 - 40.5 = -0.5 would leave nothing, so that
    // axis keeps its size; 100 - 99.999 = 0.001 is still positive and is applied, and 40 - 20
    // gives 20 while the width stays.
    const Row rows[] = {{-100, 0, 100, 40}, {-150, -40.5, 100, 40}, {-99.999, 0, 0.001, 40}, {0, -20, 100, 20}};
    for (const Row &row : rows) {
        // Calling the fixture's SetUp again starts each row with an empty undo stack, as the count
        // of 1 below needs. The same rectangle can be added again because a stretch leaves it
        // unchanged.
        SetUp();
        documents()->addEntity(e);
        config.stretch(row.lengthX, row.lengthY);
        ASSERT_EQ(stack()->count(), 1);
        const QRectF box = lastCommand()->newList().at(0)->boundingRect();
        EXPECT_NEAR(box.width(), row.width, 1e-9) << row.lengthX;
        EXPECT_NEAR(box.height(), row.height, 1e-9) << row.lengthY;
        EXPECT_NEAR(box.center().x(), 50, 1e-9);
    }

    // Nothing selected, or lengths that are no numbers: no step.
    SetUp();
    add(new KEntityLine(0, 0, 10, 0), 1, false);
    config.stretch(2, 2);
    EXPECT_EQ(stack()->count(), 0);
    // This line is selected and could be stretched, so the NaN must be the reason that no step
    // appears.
    add(new KEntityLine(0, 0, 10, 10));
    config.stretch(std::nan(""), 2);
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(ContourEdit, ReduceAndExpandASquareDrawnClockwise)
{
    const KEntityHandle square = add(clockwiseSquare(), 5);
    // true reduces and false expands, whatever the drawing direction: the clockwise square from 0
    // to 10 must shrink to 1..9 here, not grow.
    config.reduceExpandOffset(1, true);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_TRUE(stack()->text(0).isEmpty());
    const KModifyEntityCommand *step = lastCommand();
    EXPECT_EQ(step->oldList(), QList<KEntityHandle>{square});
    ASSERT_EQ(step->newList().size(), 1);
    const KEntityHandle inner = step->newList().first();
    EXPECT_EQ(inner->type(), int(KEntity::Polyline));
    EXPECT_TRUE(inner->isClosed());
    EXPECT_EQ(inner->layer(), 5);
    EXPECT_FALSE(inner->isSelected());
    const QRectF box = inner->boundingRect();
    EXPECT_NEAR(box.left(), 1, 1e-9);
    EXPECT_NEAR(box.top(), 1, 1e-9);
    EXPECT_NEAR(box.width(), 8, 1e-9);
    EXPECT_NEAR(box.height(), 8, 1e-9);
    EXPECT_NEAR(std::abs(polylineArea(toBulge(inner))), 64, 1e-9);
    EXPECT_FALSE(documents()->allEntities().contains(square));
    stack()->undo();
    EXPECT_EQ(documents()->allEntities(), QList<KEntityHandle>{square});

    config.reduceExpandOffset(1, false);
    const KEntityHandle outer = lastCommand()->newList().value(0);
    ASSERT_TRUE(outer);
    const double area = std::abs(polylineArea(toBulge(outer)));
    // The corners are rounded: 100 for the square, four strips of 10 x 1, and four quarter circles
    // of radius 1 that add up to pi. Sharp corners would give 12 x 12 = 144.
    EXPECT_NEAR(area, 100 + 40 + OffsetTest::pi, 1e-6);
    const BulgePolyline counterClockwise =
        OffsetTest::poly(true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    // Clipper builds its arcs from short straight pieces, hence the wider tolerance than above.
    EXPECT_NEAR(area, OffsetTest::clipperOffsetArea({counterClockwise}, -1), 1e-3);
    const QRectF outerBox = outer->boundingRect();
    EXPECT_NEAR(outerBox.left(), -1, 1e-9);
    EXPECT_NEAR(outerBox.width(), 12, 1e-9);
    stack()->undo();

    // Reduced past its middle the square is gone, with nothing in its place.
    config.reduceExpandOffset(6, true);
    // 6 is more than half the side of 10. The step is still recorded, with an empty new list,
    // which makes the removal undoable.
    EXPECT_EQ(lastCommand()->oldList(), QList<KEntityHandle>{square});
    EXPECT_TRUE(lastCommand()->newList().isEmpty());
    EXPECT_TRUE(documents()->allEntities().isEmpty());
    stack()->undo();
    EXPECT_EQ(documents()->allEntities(), QList<KEntityHandle>{square});
}

TEST_F(ContourEdit, CircleBecomesTwoArcsAndOtherKindsStayInTheStep)
{
    const KEntityHandle circle = add(new KEntityCircle(20, 30, 5, 0, true), 3);
    const KEntityHandle open = add(polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    const KEntityHandle line = add(new KEntityLine(0, 0, 5, 5));
    KTextFields fields;
    fields.text = QStringLiteral("AB");
    fields.fontName = QStringLiteral("DejaVu Sans");
    fields.charHeightScale = 10;
    fields.charWidthScale = 10;
    const KEntityHandle text = add(new KEntityText(fields));

    config.reduceExpandOffset(1, true);
    ASSERT_EQ(stack()->count(), 1);
    const QList<KEntityHandle> result = lastCommand()->newList();
    // Only the circle is replaced. The open polyline, the line and the text are selected too, and
    // they pass from the old list into the new one, so that applying the step does not remove
    // them.
    ASSERT_EQ(result.size(), 4);
    const KEntityHandle ring = result.first();
    EXPECT_EQ(ring->layer(), 3);
    EXPECT_TRUE(ring->isClosed());
    const QList<KPolylineVertex> &v = static_cast<const KEntityPolyline &>(*ring).vertexList();
    ASSERT_EQ(v.size(), 3) << "two arcs and the closing vertex";
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(std::hypot(v[i].x - 20, v[i].y - 30), 4, 1e-9);
        // A bulge is the tangent of a quarter of the arc's angle, so 1 means a half circle; two of
        // them make the ring of radius 5 - 1 = 4.
        EXPECT_NEAR(std::abs(v[i].bulge), 1, 1e-9);
    }
    EXPECT_NEAR(std::abs(polylineArea(toBulge(ring))), 16 * OffsetTest::pi, 1e-9);
    EXPECT_EQ(result.mid(1), (QList<KEntityHandle>{open, line, text})) << "the same handles, unchanged";
    EXPECT_EQ(open->params(), KEntityHandle(polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}))->params());

    stack()->undo();
    EXPECT_TRUE(documents()->allEntities().contains(circle));
    EXPECT_EQ(documents()->allEntities().size(), 4);

    // Nothing selected: one step all the same, with two empty lists.
    for (const KEntityHandle &e : documents()->allEntities())
        e->setFlag(KEntity::Selected, false);
    config.reduceExpandOffset(1, false);
    // The count stays 1 because the undone step was still on the stack and pushing the new one
    // discards it.
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_TRUE(lastCommand()->oldList().isEmpty());
    EXPECT_TRUE(lastCommand()->newList().isEmpty());
    EXPECT_EQ(documents()->allEntities().size(), 4);
}


namespace {

// What reduceExpandOffset handed on: each entity and the contours made of it.
struct HandedContours
{
    const KEntity *entity;
    QList<KEntityHandle> contours;
};
// The join is passed as a function address and has no object to store into, so the record lives at
// file level.
QList<HandedContours> handed;

void recordContours(const KEntity &cutEntity, const QList<KEntityHandle> &contours)
{
    handed << HandedContours{&cutEntity, contours};
}

} // namespace

TEST_F(ContourEdit, ContoursOfEachEntityAreHandedToTheBlockModel)
{
    CUserParaConfig::setCutContourJoin(&recordContours);
    const KEntityHandle square = add(clockwiseSquare(), 2);
    add(new KEntityLine(0, 0, 10, 10));
    const KEntityHandle circle = add(new KEntityCircle(50, 50, 5, 0, true), 3);

    config.reduceExpandOffset(1, true);
    const QList<KEntityHandle> result = lastCommand()->newList();
    ASSERT_EQ(handed.size(), 2) << "the line makes no contour";
    EXPECT_EQ(handed.at(0).entity, square.data());
    EXPECT_EQ(handed.at(1).entity, circle.data());
    // The join must get the very handles that the step adds, not copies, or the block model would
    // refer to contours that are not in the document.
    for (const HandedContours &h : handed) {
        ASSERT_FALSE(h.contours.isEmpty());
        for (const KEntityHandle &contour : h.contours)
            EXPECT_TRUE(result.contains(contour));
    }
    // The join is set on the class, not on this test's config, so clearing it keeps later offsets
    // from reaching the recorder.
    CUserParaConfig::setCutContourJoin(nullptr);
}
