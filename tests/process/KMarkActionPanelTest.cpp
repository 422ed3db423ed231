// The marking back-end's object list, property panel and selection-box
// handles on real documents: the list's labels and selection, the panel
// pages, the edits the panel applies, the image switches and the processing
// order moves.

#include "process/KMarkAction.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityBarcode.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityImage.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "entities/KEntitySpline.h"
#include "entities/text/KEntityText.h"
#include "tests/process/ExpectBox.h"
#include "tests/support/VarnokTest.h"

#include <QImage>
#include <QPainterPath>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Entities on this layer keep their processing order number but get no row in the panel's list.
// With 15 entities, two of them here, the list shows 13 rows while the numbers still run from 1 to
// 15.
constexpr int kFrameLayer = 13;

KMarkAction *mark()
{
    return KMarkAction::instance();
}

KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

QUndoStack *undoStack()
{
    return documents()->currentDocument()->undoStack();
}

// Adds the entity with the next processing order number.
KEntityHandle add(KEntity *raw, int layer = 1, bool selected = false)
{
    // The handle holds raw from here on, so callers pass a bare new expression. The returned
    // handle refers to the entity inside the document, which lets the order tests read new numbers
    // from handles they kept.
    const KEntityHandle e(raw);
    e->setLayer(layer);
    // The count is read before the entity goes in, so the first one gets 1 and the fifteenth gets
    // 15. Numbers stay unique as long as a test removes nothing between two additions.
    e->setOrder(documents()->entitiesCount() + 1);
    e->setFlag(KEntity::Selected, selected);
    documents()->addEntity(e);
    return e;
}

// Adds a line whose box is (0, 0, 20, 10). The edit tests derive their expected boxes from that
// size.
KEntityHandle addLine(int layer = 1, bool selected = false)
{
    return add(new KEntityLine(0, 0, 20, 10), layer, selected);
}

// Builds the outline without adding it to the document, so it can be handed over as a group's
// child or a hatch's boundary and takes no order number of its own.
KEntityHandle square(double x, double y, double side)
{
    return KEntityHandle(new KEntityPolyline({{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}}));
}

// Spacing 0.25 and alignment 2 differ from the 1.5 and 1 that the text page test types later, so
// an edit that is not applied shows up as an old value.
KTextFields textFields(const QString &text)
{
    KTextFields f;
    f.text = text;
    f.fontName = QStringLiteral("DejaVu Sans");
    f.charHeightScale = 5;
    f.charWidthScale = 5;
    f.charSpace = 0.25;
    f.alignment = 2;
    return f;
}

// Width and height are equal, and the centre is passed in so that a test can tell a moved code
// from one rebuilt in place. The panel refers to the format by list index: 128 is index 1.
KBarcodeParams codeParams(qint32 format, double cx, double cy)
{
    KBarcodeParams p;
    p.text = QStringLiteral("VARNOK-42");
    p.format = format;
    p.cx = cx;
    p.cy = cy;
    p.width = p.height = 8;
    p.cellMode = 1;
    return p;
}

// Result index i belongs to the entity at index i of the argument, and the value is its place in
// the processing order. So {2, 3, 1, 4} says that the third entity is processed first.
QList<int> ordersOf(const QList<KEntityHandle> &entities)
{
    QList<int> orders;
    for (const KEntityHandle &e : entities)
        orders << e->order();
    return orders;
}

} // namespace

TEST(KMarkActionPanel, StartsWithThePanelDefaults)
{
    // A local object is used because the shared instance keeps the values that earlier refreshes
    // and edits put into it.
    KMarkAction action;
    EXPECT_TRUE(action.isRatio());
    EXPECT_EQ(action.datum(), 4);
    // Page 0 stands for no page. The same value comes back when several entities are selected or
    // the document is emptied.
    EXPECT_EQ(action.selectModel(), 0);
    EXPECT_EQ(action.modelEntities(), 0);
    EXPECT_TRUE(action.orderType().isEmpty());
    EXPECT_TRUE(action.orderColor().isEmpty());
    EXPECT_TRUE(action.curSelectContains().isEmpty());
    EXPECT_FALSE(action.imageFixed());
    EXPECT_EQ(action.property("arcRadiusDisplay").toDouble(), 0);
    EXPECT_EQ(action.property("rectClockwise").toString(), QString());
}

TEST(KMarkActionPanel, ListShowsEveryKindInProcessingOrderWithoutTheBlockFrames)
{
    // The group needs a child, and this one stays outside the document, so it adds neither a row
    // nor an order number.
    const QList<KEntityHandle> children{square(0, 0, 2)};
    QList<KEntityHandle> kinds;
    kinds << add(new KEntityPoint(1, 1));
    add(new KEntityLine(0, 0, 50, 50), kFrameLayer);
    // Operands of << are evaluated from left to right, so the chained calls to add hand out the
    // numbers in reading order. The frame before them holds number 2, which makes these two 3 and
    // 4.
    kinds << add(new KEntityLine(0, 0, 5, 0), 2) << add(new KEntityPolyline({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}}));
    QPainterPath curve(QPointF(0, 0));
    curve.cubicTo(1, 2, 3, 2, 4, 0);
    kinds << add(new KEntitySpline(curve)) << add(new KEntityArc(0, 0, 3, 0, 1)) << add(new KEntityCircle(0, 0, 2, 0, false))
          << add(new KEntityEllipse(0, 0, 4, 0, 0.5, 0, 2 * M_PI)) << add(new KEntityGroup(children));
    add(new KEntityLine(0, 0, 60, 60), kFrameLayer);
    KEntityImage::Record record;
    // No picture is written under this name. The entity must still get its row and label.
    record.fileName = VarnokTest::workDir() + QStringLiteral("/missing.png");
    record.width = record.height = 4;
    kinds << add(new KEntityImage(record)) << add(new KEntityText(textFields(QStringLiteral("AB"))))
          << add(new KEntityBarcode(codeParams(8192, 0, 0))) << add(new KEntityHatch({square(0, 0, 5)}))
          << add(new KEntityRectangle(0, 0, 4, 2, 0.5, 0, false, 0));

    // The spies are attached before the first refresh, because the counts further down are totals
    // over all four refreshes of this test.
    QSignalSpy typeSpy(mark(), &KMarkAction::orderTypeChanged);
    QSignalSpy selectSpy(mark(), &KMarkAction::orderSelectChanged);
    QSignalSpy layerSpy(mark(), &KMarkAction::orderLayerIndexChanged);
    QSignalSpy listSpy(mark(), &KMarkAction::updateList);
    mark()->getSortedProperty();

    EXPECT_EQ(mark()->orderType(),
              (QStringList{"点", "直线", "多段线", "样条曲线", "圆弧", "圆", "椭圆", "群组", "位图", "文字", "条码",
                           "填充", "圆角矩形"}));
    EXPECT_EQ(mark()->modelEntities(), 13);
    EXPECT_EQ(mark()->orderSelect().count(false), 13);
    EXPECT_EQ(mark()->orderSelect().size(), 13);
    // This list holds the layers of the selected entities, not those of all rows, so it is empty
    // while nothing is selected.
    EXPECT_TRUE(mark()->orderLayerIndex().isEmpty());
    // The two frames hold numbers 2 and 10. Finding 1 to 15 complete shows that hiding them from
    // the list does not renumber anything. Sorting frees the check from the sequence in which the
    // document returns its entities.
    QList<int> all = ordersOf(documents()->allEntities());
    std::sort(all.begin(), all.end());
    QList<int> expected;
    for (int i = 1; i <= 15; ++i)
        expected << i;
    EXPECT_EQ(all, expected);
    EXPECT_EQ(typeSpy.count(), 1);
    EXPECT_EQ(selectSpy.count(), 1);
    // The layer list was empty before the refresh and is empty after it, so no change is
    // announced.
    EXPECT_EQ(layerSpy.count(), 0);
    EXPECT_EQ(listSpy.count(), 1);

    // The line (layer 2) and the point (layer 1) selected; layer 1 then frozen.
    kinds.at(0)->setFlag(KEntity::Selected);
    kinds.at(1)->setFlag(KEntity::Selected);
    mark()->getSortedProperty();
    EXPECT_EQ(mark()->orderLayerIndex(), (QList<int>{1, 2}));
    EXPECT_EQ(mark()->orderSelect().mid(0, 3), (QList<bool>{true, true, false}));
    EXPECT_EQ(mark()->sortedSelected(), 2);
    // Freezing takes the point out of the selection as the panel sees it, although its Selected
    // flag was not touched here. Its row, its layer and its share of the count all go with the
    // next refresh.
    KActionDispatch::instance()->setLayerFrozen(1, true);
    mark()->getSortedProperty();
    EXPECT_EQ(mark()->orderLayerIndex(), QList<int>{2});
    EXPECT_EQ(mark()->orderSelect().mid(0, 3), (QList<bool>{false, true, false}));
    EXPECT_EQ(mark()->sortedSelected(), 1);
    EXPECT_EQ(mark()->selectModel(), 2) << "the one selectable entity is the line";
    EXPECT_EQ(typeSpy.count(), 1);
    // The layer list changed twice: from empty to {1, 2}, then to {2} when layer 1 was frozen. The
    // labels did not change, so their count stays at 1.
    EXPECT_EQ(layerSpy.count(), 2);

    // Nothing changed: only updateList.
    const int lists = listSpy.count();
    mark()->getSortedProperty();
    EXPECT_EQ(typeSpy.count(), 1);
    EXPECT_EQ(layerSpy.count(), 2);
    // The three are the first fill, the two selected rows, and the point dropped by the freeze. A
    // fourth would mean that an unchanged list was announced.
    EXPECT_EQ(selectSpy.count(), 3);
    EXPECT_EQ(listSpy.count(), lists + 1);
}

TEST(KMarkActionPanel, OneSelectedEntityFillsItsPageWithRoundedValues)
{
    // Radius and angles have more than three decimals to show the rounding: 12.34567 becomes
    // 12.346, 0.5 rad is 28.6479 degrees and becomes 28.648, and 2 rad becomes 114.592.
    const KEntityHandle arc = add(new KEntityArc(1, 1, 12.34567, 0.5, 2), 1, true);
    mark()->getSortedProperty();
    EXPECT_EQ(mark()->selectModel(), 5);
    EXPECT_EQ(mark()->arcRadiusDisplay(), 12.346);
    EXPECT_EQ(mark()->arcStartAngleDisplay(), 28.648);
    EXPECT_EQ(mark()->arcEndAngleDisplay(), 114.592);
    // The constructor takes no direction flag. A start angle below the end angle makes the arc
    // counter-clockwise, and the next test gets a clockwise one from 3 to 1.
    EXPECT_EQ(mark()->arcClockwise(), QStringLiteral("逆时针"));

    // A second selected entity: no page, the arc's values stay.
    addLine(1, true);
    mark()->getSortedProperty();
    EXPECT_EQ(mark()->selectModel(), 0);
    EXPECT_EQ(mark()->sortedSelected(), 2);
    // With two entities selected no page is filled, but the fields are not cleared either. Code
    // that reads them has to look at selectModel first.
    EXPECT_EQ(mark()->arcRadiusDisplay(), 12.346);
    EXPECT_EQ(mark()->arcClockwise(), QStringLiteral("逆时针"));
}

TEST(KMarkActionPanel, EachKindFillsItsOwnPage)
{
    struct Case
    {
        const char *name;
        // Each entity is created together with the table and passes to a handle when its turn
        // comes in the loop below.
        KEntity *entity;
        int page;
        // Pairs of property name and expected value. The list is empty for a kind whose page
        // number alone is checked, as for the point and the hatch.
        QList<QPair<const char *, QVariant>> shown;
    };
    // Expected angles are degrees rounded to three places: 3 rad gives 171.887, 0.25 rad gives
    // 14.324 and pi / 6 gives 30. The corner radius 1.23456 is shown as 1.235 by the same
    // rounding.
    const Case cases[] = {
        {"clockwise arc", new KEntityArc(0, 0, 2, 3, 1), 5,
         {{"arcClockwise", "顺时针"}, {"arcStartAngleDisplay", 171.887}, {"arcEndAngleDisplay", 57.296}}},
        {"circle", new KEntityCircle(0, 0, 2, 0, true), 6, {{"circleClockwise", "顺时针"}}},
        {"ellipse", new KEntityEllipse(0, 0, 4, 0, 0.5, 0.25, 1.5), 7,
         {{"ellipseStartAngleDisplay", 14.324}, {"ellipseEndAngleDisplay", 85.944}, {"ellipseClockwise", "逆时针"}}},
        {"text", new KEntityText(textFields(QStringLiteral("Hi"))), 10,
         {{"fontStrDisplay", "Hi"}, {"fontFamilyDisplay", "DejaVu Sans"}, {"fontSpacingDisplay", 0.25},
          {"fontAlignDisplay", 2}}},
        {"Data Matrix", new KEntityBarcode(codeParams(128, 0, 0)), 11,
         {{"codeFormatDisplay", 1}, {"codeStrDisplay", "VARNOK-42"}, {"codeWidthDisplay", 8.0}, {"codeModeDisplay", 1}}},
        {"rectangle", new KEntityRectangle(0, 0, 6, 4, 1.23456, 2, true, M_PI / 6), 13,
         {{"rectRotateAngleDisplay", 30.0},
          {"rectAngleRadiusDisplay", 1.235},
          {"rectStartCornerIndexDisplay", 2},
          {"rectClockwise", "顺时针"}}},
        {"point", new KEntityPoint(0, 0), 1, {}},
        {"hatch", new KEntityHatch({square(0, 0, 5)}), 12, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A page is filled for a single selected entity, so the one from the previous case has to
        // go first.
        documents()->clearEntities();
        add(c.entity, 1, true);
        mark()->getSortedProperty();
        EXPECT_EQ(mark()->selectModel(), c.page);
        for (const auto &value : c.shown)
            EXPECT_EQ(mark()->property(value.first), value.second) << value.first;
    }
}

TEST(KMarkActionPanel, ShownTextIsAnnouncedOnEveryRefresh)
{
    add(new KEntityText(textFields(QStringLiteral("Same"))), 1, true);
    // The first count below also needs the shared action not to show "Same" already. Otherwise the
    // change signal would be missing and the count would be 1.
    QSignalSpy spy(mark(), &KMarkAction::fontStrDisplayChanged);
    mark()->getSortedProperty();
    EXPECT_EQ(spy.count(), 2) << "the change, then once more";
    mark()->getSortedProperty();
    EXPECT_EQ(spy.count(), 3) << "unchanged text still announced";
}

TEST(KMarkActionPanel, EmptiedDocumentLeavesNoRowsAndNoPage)
{
    add(new KEntityArc(0, 0, 2, 0, 1), 1, true);
    mark()->getSortedProperty();
    // Without a page to begin with, the zero expected after the clearing would prove nothing.
    ASSERT_EQ(mark()->selectModel(), 5);
    documents()->clearEntities();
    mark()->getSortedProperty();
    EXPECT_EQ(mark()->modelEntities(), 0);
    EXPECT_EQ(mark()->selectModel(), 0);
    EXPECT_TRUE(mark()->orderType().isEmpty());
}

namespace {

// A selection whose box is (0, 0, 20, 10), seen at factor 2: squares of side
// 5 at a gap of 3.5.
class Handles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A polyline's box has no margin, so the squares' edges lie exactly.
        add(new KEntityPolyline({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}), 1, true);
        // The handles' size and gap depend on the view's factor, so it must be set before a test
        // looks for a square at fixed coordinates.
        KDrawingView::instance()->setFactor(2);
        // All coordinates in the handle tests are worked out from this box. A fatal failure in
        // SetUp keeps the test body from running with positions that no longer fit.
        ASSERT_EQ(KActionDispatch::instance()->getSelectedBox(), QRectF(0, 0, 20, 10));
    }
};

} // namespace

TEST_F(Handles, SquaresAreFoundInclusiveOfTheirEdges)
{
    // The centre square spans 7.5 to 12.5 in x and 2.5 to 7.5 in y, around (10, 5). This point is
    // its low corner, and (12.5, 7.5) below is the opposite one.
    EXPECT_TRUE(mark()->drawContains(QPointF(7.5, 2.5)));
    EXPECT_EQ(mark()->curSelectContains(), QStringLiteral("center"));
    // This square ends 3.5 before the box's corner (0, 0) and is 5 wide, so it spans -8.5 to -3.5
    // in both directions. Its two extreme corners are tested.
    EXPECT_TRUE(mark()->drawContains(QPointF(-8.5, -8.5)));
    EXPECT_EQ(mark()->curSelectContains(), QStringLiteral("leftBottom"));
    EXPECT_TRUE(mark()->drawContains(QPointF(12.5, 7.5)));
    EXPECT_EQ(mark()->curSelectContains(), QStringLiteral("center"));
    EXPECT_TRUE(mark()->drawContains(QPointF(-3.5, -3.5)));
    EXPECT_EQ(mark()->curSelectContains(), QStringLiteral("leftBottom"));

    QSignalSpy spy(mark(), &KMarkAction::curSelectContainsChanged);
    // The point lies 0.1 beyond the square's edge, and (5, 5) lies inside the box but left of the
    // centre square. A miss keeps the last handle's name and emits nothing.
    EXPECT_FALSE(mark()->drawContains(QPointF(-3.4, -3.4)));
    EXPECT_FALSE(mark()->drawContains(QPointF(5, 5)));
    EXPECT_EQ(mark()->curSelectContains(), QStringLiteral("leftBottom"));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(Handles, EachHandleMovesItsEdgeOrCorner)
{
    // Centre of each square, and the box after a drag by (2, 3).
    const struct
    {
        const char *name;
        QPointF centre;
        // The box is given as x, y, width and height, so a drag of the left or bottom edge changes
        // the origin and the size together.
        QRectF box;
    } cases[] = {
        {"center", {10, 5}, {0, 0, 20, 10}},
        {"leftBottom", {-6, -6}, {2, 3, 18, 7}},
        {"rightBottom", {26, -6}, {0, 3, 22, 7}},
        {"cBottom", {10, -6}, {0, 3, 20, 7}},
        {"cLeft", {-6, 5}, {2, 0, 18, 10}},
        {"cRight", {26, 5}, {0, 0, 22, 10}},
        {"leftTop", {-6, 16}, {2, 0, 18, 13}},
        {"rightTop", {26, 16}, {0, 0, 22, 13}},
        {"cTop", {10, 16}, {0, 0, 20, 13}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // This call has to come first: it stores the name of the handle hit, and selectBoxScale
        // below then moves that handle's edges.
        ASSERT_TRUE(mark()->drawContains(c.centre));
        EXPECT_EQ(mark()->curSelectContains(), QString::fromLatin1(c.name));
        // For leftBottom the corner (0, 0) goes to (2, 3) while (20, 10) stays, which leaves 18 by
        // 7. Each case starts again from the full box because the call returns a new box and
        // leaves the entities alone.
        expectBox(mark()->selectBoxScale(2, 3), c.box);
    }
    expectBox(mark()->selectBoxTranslated(1, -2), QRectF(1, -2, 20, 10));
    EXPECT_EQ(undoStack()->count(), 0);
}

TEST(KMarkActionPanel, PlainEditScalesAndMovesWithAnEmptyUndoText)
{
    const KEntityHandle line = addLine(1, true);
    mark()->getSortedProperty();
    ASSERT_EQ(mark()->selectModel(), 2);
    QSignalSpy list(mark(), &KMarkAction::updateList);

    // Factors of 1 and no movement still count as an edit: one command is pushed, with an empty
    // text because the line has no page values to apply.
    mark()->settingEntity(QPointF(1, 1), 1, 1, 0, 0);
    ASSERT_EQ(undoStack()->count(), 1);
    EXPECT_EQ(undoStack()->text(0), QString());
    EXPECT_EQ(list.count(), 1);

    mark()->settingEntity(QPointF(0, 0), 2, 0.5, 3, 4);
    ASSERT_EQ(undoStack()->count(), 2);
    ASSERT_EQ(documents()->entitiesCount(), 1);
    // An edit puts a new entity in place of the old one, so the result is read from the document
    // and not from the handle kept above. 20 * 2 and 10 * 0.5 give 40 by 5, moved to (3, 4).
    expectBox(documents()->allEntities().first()->boundingRect(), QRectF(3, 4, 40, 5));
    // The replacement must stay selected, or the next edit from the panel would find nothing to
    // work on.
    EXPECT_TRUE(documents()->allEntities().first()->isSelected());

    // A zero or unusable factor, or nothing selected: nothing pushed.
    mark()->settingEntity(QPointF(0, 0), 0, 1, 0, 0);
    mark()->settingEntity(QPointF(0, 0), 1, 0, 0, 0);
    mark()->settingEntity(QPointF(0, 0), std::nan(""), 1, 0, 0);
    mark()->settingEntity(QPointF(0, 0), 1, 1, INFINITY, 0);
    EXPECT_EQ(undoStack()->count(), 2);
    documents()->allEntities().first()->setFlag(KEntity::Selected, false);
    mark()->settingEntity();
    EXPECT_EQ(undoStack()->count(), 2);
}

TEST(KMarkActionPanel, ArcPageRebuildsTheArcAndKeepsItsDirection)
{
    const struct
    {
        const char *name;
        double start, end;
        bool clockwise;
    } cases[] = {{"counter-clockwise", 0, M_PI / 2, false}, {"clockwise", M_PI / 2, 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        documents()->clearEntities();
        const KEntityHandle arc = add(new KEntityArc(5, 5, 10, c.start, c.end), 3, true);
        // A stored user value that has no field on the page. It must survive although the arc is
        // built anew.
        arc->setUserValue(QStringLiteral("cs"), 1);
        mark()->getSortedProperty();
        ASSERT_EQ(mark()->selectModel(), 5);
        mark()->setArcRadius(20);
        mark()->setArcStartAngle(10);
        mark()->setArcEndAngle(80);
        // The stack may still hold the previous case's command, so the new one is found relative
        // to this count.
        const int before = undoStack()->count();

        // With factors of 1 the centre only moves, from (5, 5) to (8, 9). The radius 20 comes from
        // the page.
        mark()->settingEntity(QPointF(5, 5), 1, 1, 3, 4);
        ASSERT_EQ(undoStack()->count(), before + 1);
        EXPECT_EQ(undoStack()->text(before), QStringLiteral("编辑"));
        ASSERT_EQ(documents()->entitiesCount(), 1);
        const KEntityHandle fresh = documents()->allEntities().first();
        ASSERT_EQ(fresh->type(), KEntity::Arc);
        const QList<double> p = fresh->params();
        EXPECT_DOUBLE_EQ(p[0], 8);
        EXPECT_DOUBLE_EQ(p[1], 9);
        EXPECT_DOUBLE_EQ(p[2], 20);
        EXPECT_EQ(fresh->isClockwise(), c.clockwise);
        // Which of the two parameters holds the smaller angle depends on the direction, so the
        // pair is compared sorted and the direction is checked separately above.
        const double low = std::min(p[3], p[4]);
        const double high = std::max(p[3], p[4]);
        EXPECT_NEAR(low, 10 * M_PI / 180, 1e-12);
        EXPECT_NEAR(high, 80 * M_PI / 180, 1e-12);
        EXPECT_EQ(fresh->layer(), 3);
        EXPECT_TRUE(fresh->isSelected());
        EXPECT_EQ(fresh->userValue(QStringLiteral("cs")).toInt(), 1);
    }
}

TEST(KMarkActionPanel, EllipseAndRectanglePagesSetTheirValues)
{
    add(new KEntityEllipse(0, 0, 4, 0, 0.5, 0, M_PI), 2, true);
    mark()->getSortedProperty();
    mark()->setEllipseStartAngle(30);
    mark()->setEllipseEndAngle(120);
    mark()->settingEntity(QPointF(0, 0), 1, 1, 1, 0);
    KEntityHandle fresh = documents()->allEntities().first();
    QList<double> p = fresh->params();
    // The order is centre, major axis vector and axis ratio, followed by the two angles. Only the
    // centre's x changes, by the offset of 1, and the typed 30 and 120 degrees arrive as pi / 6
    // and 2 pi / 3.
    EXPECT_EQ(p.mid(0, 5), (QList<double>{1, 0, 4, 0, 0.5}));
    EXPECT_NEAR(p[5], M_PI / 6, 1e-12);
    EXPECT_NEAR(p[6], 2 * M_PI / 3, 1e-12);
    EXPECT_EQ(fresh->layer(), 2);
    EXPECT_EQ(undoStack()->text(0), QStringLiteral("编辑"));

    documents()->clearEntities();
    add(new KEntityRectangle(0, 0, 6, 4, 0, 0, true, 0), 2, true);
    // The refresh picks the page and loads the entity's values into its fields, so values typed
    // before it would be at risk. The setters therefore follow it.
    mark()->getSortedProperty();
    ASSERT_EQ(mark()->selectModel(), 13);
    mark()->setRectAngleRadius(1.5);
    mark()->setRectStartCornerIndex(3);
    mark()->setRectRotateAngle(90);
    mark()->settingEntity(QPointF(0, 0), 2, 1, 0, 0);
    fresh = documents()->allEntities().first();
    ASSERT_EQ(fresh->type(), KEntity::Rectangle);
    p = fresh->params();
    // The x factor doubles the width from 6 to 12 and leaves the height at 4. The radius keeps the
    // typed 1.5, so page values are not scaled along with the shape.
    EXPECT_DOUBLE_EQ(p[2], 12);
    EXPECT_DOUBLE_EQ(p[3], 4);
    EXPECT_DOUBLE_EQ(p[4], 1.5);
    EXPECT_EQ(p[5], 3);
    EXPECT_EQ(p[6], 1);
    EXPECT_NEAR(p[7], M_PI / 2, 1e-12);
}

TEST(KMarkActionPanel, PageEditLeavesOtherKindsScaledAndMoved)
{
    const KEntityHandle arc = add(new KEntityArc(0, 0, 2, 0, 1), 1, true);
    mark()->getSortedProperty();
    ASSERT_EQ(mark()->selectModel(), 5);
    mark()->setArcRadius(3);
    mark()->setArcEndAngle(90);
    // The line joins the selection without a refresh, so the arc page is still the current one
    // while two kinds are selected. The edit must apply the arc's values to the arc alone.
    addLine(1, true);
    mark()->settingEntity(QPointF(0, 0), 1, 1, 10, 0);
    ASSERT_EQ(documents()->entitiesCount(), 2);
    for (const KEntityHandle &e : documents()->allEntities()) {
        if (e->type() == KEntity::Line)
            expectBox(e->boundingRect(), QRectF(10, 0, 20, 10));
        else
            EXPECT_DOUBLE_EQ(e->params()[2], 3);
    }
    EXPECT_EQ(undoStack()->text(0), QStringLiteral("编辑"));
}

TEST(KMarkActionPanel, TextPageLaysTheTextOutAnew)
{
    const KEntityHandle text = add(new KEntityText(textFields(QStringLiteral("A"))), 4, true);
    mark()->getSortedProperty();
    ASSERT_EQ(mark()->selectModel(), 10);
    // Typed values go into fontStr and its companions, while a refresh fills the properties ending
    // in Display. An edit reads the typed ones.
    mark()->setProperty("fontStr", QStringLiteral("ABC"));
    mark()->setProperty("fontFamily", QStringLiteral("DejaVu Sans"));
    mark()->setProperty("fontSpacing", 1.5);
    mark()->setProperty("fontAlign", 1);
    mark()->settingEntity(QPointF(0, 0), 1, 1, 0, 0);

    const KEntityHandle fresh = documents()->allEntities().first();
    ASSERT_EQ(fresh->type(), KEntity::Text);
    const KEntityText &t = static_cast<const KEntityText &>(*fresh);
    EXPECT_EQ(t.fields().text, QStringLiteral("ABC"));
    EXPECT_EQ(t.fields().charSpace, 1.5);
    EXPECT_EQ(t.fields().alignment, 1);
    // The kept handle still gives the old box. Three letters with wider spacing must take more
    // than twice the width of the single letter, which shows that the outlines were laid out
    // again.
    EXPECT_GT(fresh->boundingRect().width(), text->boundingRect().width() * 2);
    EXPECT_EQ(fresh->layer(), 4);

    // An empty typed text keeps the text.
    mark()->getSortedProperty();
    mark()->setProperty("fontStr", QString());
    mark()->settingEntity(QPointF(0, 0), 1, 1, 0, 0);
    EXPECT_EQ(static_cast<const KEntityText &>(*documents()->allEntities().first()).fields().text,
              QStringLiteral("ABC"));
}

TEST(KMarkActionPanel, CodePageRebuildsTheCodeAtItsOwnCentre)
{
    const KEntityHandle code = add(new KEntityBarcode(codeParams(8192, 30, 30)), 5, true);
    mark()->getSortedProperty();
    ASSERT_EQ(mark()->selectModel(), 11);
    mark()->setProperty("codeStr", QStringLiteral("PANEL"));
    mark()->setProperty("codeWidth", 15.0);
    mark()->setProperty("codeMode", 0);
    mark()->setProperty("codeFormat", 1);
    // The factors of 2 have no effect on a code: its side is the typed 15 and its centre moves by
    // the offset alone, from (30, 30) to (32, 29). Scaling about the origin would have put it near
    // (62, 59).
    mark()->settingEntity(QPointF(0, 0), 2, 2, 2, -1);

    ASSERT_EQ(documents()->entitiesCount(), 1);
    const KEntityHandle fresh = documents()->allEntities().first();
    ASSERT_EQ(fresh->type(), KEntity::Barcode);
    const KEntityBarcode &c = static_cast<const KEntityBarcode &>(*fresh);
    EXPECT_FALSE(c.isEncodingFailed());
    EXPECT_EQ(c.barcodeParams().text, QStringLiteral("PANEL"));
    EXPECT_EQ(c.barcodeParams().format, 128);
    EXPECT_EQ(c.barcodeParams().width, 15);
    EXPECT_EQ(c.barcodeParams().height, 15);
    EXPECT_EQ(c.barcodeParams().cellMode, 0);
    EXPECT_EQ(QPointF(c.barcodeParams().cx, c.barcodeParams().cy), QPointF(32, 29));
    EXPECT_NEAR(fresh->boundingRect().center().x(), 32, 0.01);
    EXPECT_NEAR(fresh->boundingRect().center().y(), 29, 0.01);
    EXPECT_EQ(fresh->layer(), 5);
    EXPECT_EQ(undoStack()->text(0), QStringLiteral("编辑"));
}

TEST(KMarkActionPanel, CodeThatCannotBeEncodedIsRefused)
{
    const KEntityHandle code = add(new KEntityBarcode(codeParams(8192, 0, 0)), 1, true);
    mark()->getSortedProperty();
    // Far too many characters for one code, so the encoding fails on length.
    const QString tooLong(5000, QLatin1Char('a'));
    mark()->setProperty("codeStr", tooLong);
    mark()->setProperty("codeWidth", 8.0);
    mark()->setProperty("codeFormat", 0);
    // Added after the refresh, so the code page stays current while the selection also holds an
    // entity that can be edited.
    const KEntityHandle line = addLine(1, true);
    VarnokTest::MessageCapture log;
    mark()->settingEntity(QPointF(0, 0), 1, 1, 5, 0);

    EXPECT_TRUE(log.contains(QStringLiteral("条码生成失败：") + tooLong));
    ASSERT_EQ(documents()->entitiesCount(), 2);
    EXPECT_TRUE(documents()->allEntities().contains(code)) << "the code stays as it was";
    EXPECT_EQ(static_cast<const KEntityBarcode &>(*code).barcodeParams().cx, 0);
    EXPECT_FALSE(documents()->allEntities().contains(line)) << "the rest of the selection moved";
    // One undo must bring back the original line and leave the code in place, so the refused code
    // was not part of the command.
    KActionDispatch::instance()->undo();
    EXPECT_TRUE(documents()->allEntities().contains(code));
    EXPECT_TRUE(documents()->allEntities().contains(line));
    EXPECT_EQ(documents()->entitiesCount(), 2);
}

TEST(KMarkActionPanel, ImageSwitchesReplaceEachSelectedImage)
{
    const QString file = VarnokTest::workDir() + QStringLiteral("/dot.png");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(file));
    KEntityImage::Record record;
    record.fileName = file;
    record.x = 10;
    record.y = 10;
    record.width = record.height = 5;
    const KEntityHandle image = add(new KEntityImage(record), 6, true);
    // A selected entity of another kind, to show that the image switches pass over it.
    const KEntityHandle line = addLine(1, true);
    mark()->setImageInvert(true);
    mark()->setImageFlipVert(true);
    mark()->setImageFixed(true);
    mark()->setImageHoriRes(0.05);
    mark()->setImageVertRes(0.1);

    mark()->settingImage();
    ASSERT_EQ(undoStack()->count(), 1);
    EXPECT_EQ(undoStack()->text(0), QString());
    const auto *command = static_cast<const KModifyEntityCommand *>(undoStack()->command(0));
    // The command's lists pair the image with its replacement. The selected line appears in
    // neither.
    EXPECT_EQ(command->oldList(), QList<KEntityHandle>{image});
    ASSERT_EQ(command->newList().size(), 1);
    const KEntityHandle fresh = command->newList().first();
    const KEntityImage &i = static_cast<const KEntityImage &>(*fresh);
    EXPECT_TRUE(i.record().invert);
    EXPECT_FALSE(i.record().greyScale);
    EXPECT_FALSE(i.record().flipHori);
    EXPECT_TRUE(i.record().flipVert);
    EXPECT_EQ(i.record().fileName, file);
    EXPECT_EQ(i.imageParams().value(QStringLiteral("fixed")).toBool(), true);
    EXPECT_EQ(i.imageParams().value(QStringLiteral("horiRes")).toDouble(), 0.05);
    EXPECT_EQ(i.imageParams().value(QStringLiteral("vertRes")).toDouble(), 0.1);
    EXPECT_EQ(fresh->layer(), 6);
    // The resolutions are stored with the image but do not resize it: the box stays the same.
    EXPECT_EQ(fresh->boundingRect(), image->boundingRect());
    EXPECT_TRUE(documents()->allEntities().contains(line));

    // No image selected: nothing pushed.
    fresh->setFlag(KEntity::Selected, false);
    mark()->settingImage();
    EXPECT_EQ(undoStack()->count(), 1);
}

TEST(KMarkActionPanel, OrderMovesRenumberTheRows)
{
    QList<KEntityHandle> e;
    for (int i = 0; i < 4; ++i)
        e << addLine();
    QSignalSpy update(KDrawingView::instance(), &KDrawingView::notifyUpdate);
    mark()->orderMoveTop(3);
    // The third row went to number 1 and the two before it moved back by one. The fourth keeps its
    // number.
    EXPECT_EQ(ordersOf(e), (QList<int>{2, 3, 1, 4}));
    EXPECT_EQ(update.count(), 1);
    // Row 1 has nothing above it, so both calls must leave the numbers alone.
    mark()->orderMoveUp(1);
    mark()->orderMoveTop(1);
    EXPECT_EQ(ordersOf(e), (QList<int>{2, 3, 1, 4}));
    mark()->orderMoveUp(3); // row 3 is e[1]
    EXPECT_EQ(ordersOf(e), (QList<int>{3, 2, 1, 4}));
    mark()->orderMoveDown(1); // row 1 is e[2]
    EXPECT_EQ(ordersOf(e), (QList<int>{3, 1, 2, 4}));
    mark()->orderMoveBottom(2); // row 2 is e[2]
    EXPECT_EQ(ordersOf(e), (QList<int>{2, 1, 4, 3}));
    // Order moves change the numbers directly and cannot be undone.
    EXPECT_EQ(undoStack()->count(), 0);
}

TEST(KMarkActionPanel, OrderMovesKeepEveryNumberOnceWhateverIsSelected)
{
    QList<KEntityHandle> e;
    for (int i = 0; i < 10; ++i)
        e << addLine(1, i == 6);
    mark()->getSortedProperty();
    ASSERT_EQ(mark()->orderLayerIndex().size(), 1);

    mark()->orderMoveBottom(3);
    // The third entity takes number 10, and those from 4 to 10 close the gap by moving up one. No
    // number is lost or given twice.
    EXPECT_EQ(ordersOf(e), (QList<int>{1, 2, 10, 3, 4, 5, 6, 7, 8, 9}));
    // Row 10 is the last, and rows 0 and 11 do not exist. All five calls must change nothing.
    mark()->orderMoveDown(10);
    mark()->orderMoveBottom(10);
    mark()->orderMoveDown(11);
    mark()->orderMoveUp(11);
    mark()->orderMoveTop(0);
    EXPECT_EQ(ordersOf(e), (QList<int>{1, 2, 10, 3, 4, 5, 6, 7, 8, 9}));
    mark()->orderMoveDown(9); // e[9] and e[2]
    EXPECT_EQ(ordersOf(e), (QList<int>{1, 2, 9, 3, 4, 5, 6, 7, 8, 10}));
}

TEST(KMarkActionPanel, OrderMovesTakeListRowsAndLeaveFramesInPlace)
{
    // Numbers 1 to 7; frames at 2 and 5, so rows 1 to 5 are numbers 1, 3, 4, 6, 7.
    QList<KEntityHandle> e;
    for (int i = 0; i < 7; ++i)
        e << addLine(i == 1 || i == 4 ? kFrameLayer : 1);
    mark()->orderMoveTop(3);
    // Row 3 is number 4, held by e[3], which takes number 1. e[0] and e[2] move on to 3 and 4,
    // skipping the frame at 2.
    EXPECT_EQ(ordersOf(e), (QList<int>{3, 2, 4, 1, 5, 6, 7}));
    mark()->orderMoveBottom(1); // e[3]
    // Row 1 is e[3] again. It takes 7, and the others close up over the free numbers 1, 3, 4 and 6
    // while the frames stay at 2 and 5.
    EXPECT_EQ(ordersOf(e), (QList<int>{1, 2, 3, 7, 5, 4, 6}));
    mark()->orderMoveUp(3); // e[5] over e[2]
    EXPECT_EQ(ordersOf(e), (QList<int>{1, 2, 4, 7, 5, 3, 6}));
    mark()->orderMoveDown(3); // e[2] under e[6]
    EXPECT_EQ(ordersOf(e), (QList<int>{1, 2, 6, 7, 5, 3, 4}));
    mark()->orderMoveDown(5);
    EXPECT_EQ(ordersOf(e), (QList<int>{1, 2, 6, 7, 5, 3, 4}));
}

TEST(KMarkActionPanel, RowClickSelectsThatRowsEntityOnly)
{
    QList<KEntityHandle> e;
    for (int i = 0; i < 10; ++i)
        e << addLine(1, i < 2);
    const KEntityHandle frame = addLine(kFrameLayer, true);
    // The frame takes the first number and e[0] the eleventh, so row numbers and order numbers
    // differ by one. Row 10 therefore means order 11, and a lookup by order number would select
    // e[9].
    frame->setOrder(1);
    e.first()->setOrder(11);
    // Rows: e[1] … e[9], e[0]; the frame is not a row.
    mark()->orderSetSelected(10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(e.at(i)->isSelected(), i == 0) << i;
    // The frame keeps its own flag: a row click deselects entities that have a row and leaves the
    // rest as they were.
    EXPECT_TRUE(frame->isSelected());
    // Rows outside 1 to 10 must leave the selection as it is and not clear it.
    for (int row : {0, 11, -1}) {
        mark()->orderSetSelected(row);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(e.at(i)->isSelected(), i == 0) << row << " " << i;
    }
}
