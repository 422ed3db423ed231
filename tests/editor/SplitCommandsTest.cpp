// splitIntersect, splitPolyline and breakupSelected: where lines are cut and
// on which layers the pieces land, what passes through untouched, the empty
// commands, and the cut pass against an all-pairs reference.

#include "editor/DrawingCleanup.h"
#include "editor/KActionDispatch.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "entities/text/KEntityText.h"
#include "settings/KUserSetting.h"
#include "tests/editor/CleanupReference.h"
#include "tests/editor/EditorCommandFixture.h"

#include "tests/support/VarnokTest.h"

#include <QPainterPath>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace EditorFixture;
using CleanupReference::Segment;

namespace {

// The four numbers of each inner list are x1, y1, x2, y2, the order in which a line entity's
// params() gives its two ends, so expected pieces can be compared with what segmentsOf() reads
// back.
std::vector<Segment> lines(std::initializer_list<QList<double>> list)
{
    std::vector<Segment> out;
    for (const QList<double> &p : list)
        out.push_back({KEntity::Line, p});
    return out;
}

std::vector<Segment> documentLines()
{
    return CleanupReference::segmentsOf(manager()->allEntities());
}

// Collects the layer of each line with an end on the point. The comparison is exact, so pass only
// coordinates that come out without rounding, such as the (5, 5) crossing of the two diagonals. A
// line is counted once even if both ends match, and the result is sorted so that document order
// does not matter.
QList<int> layersOfLinesThrough(double x, double y)
{
    QList<int> layers;
    for (const KEntityHandle &e : manager()->allEntities()) {
        const QList<double> p = e->params();
        if (e->type() == KEntity::Line && ((p[0] == x && p[1] == y) || (p[2] == x && p[3] == y)))
            layers.append(e->layer());
    }
    std::sort(layers.begin(), layers.end());
    return layers;
}

} // namespace

TEST(SplitIntersect, CrossingLinesGiveFourPiecesOnTheirLayers)
{
    add(new KEntityLine(0, 0, 10, 10), true, 1);
    add(new KEntityLine(0, 10, 10, 0), true, 2);
    VarnokTest::MessageCapture log;
    KActionDispatch().splitIntersect();

    // The number in the message counts crossings, not pieces: one crossing here, although it cuts
    // both lines and leaves four pieces.
    EXPECT_TRUE(log.texts().contains(QStringLiteral("折断交叉图形 1"))) << log.texts().join('|').toStdString();
    EXPECT_TRUE(CleanupReference::sameLines(
        documentLines(), lines({{0, 0, 5, 5}, {5, 5, 10, 10}, {0, 10, 5, 5}, {5, 5, 10, 0}}), 1e-9));
    EXPECT_EQ(layersOfLinesThrough(0, 0), (QList<int>{1}));
    EXPECT_EQ(layersOfLinesThrough(10, 0), (QList<int>{2}));
    // Two pieces from each source line end at the crossing, so each layer appears twice.
    EXPECT_EQ(layersOfLinesThrough(5, 5), (QList<int>{1, 1, 2, 2}));
    for (const KEntityHandle &e : manager()->allEntities())
        EXPECT_FALSE(e->isSelected()) << "pieces start unselected";
    EXPECT_EQ(stack()->text(stack()->count() - 1), QStringLiteral("splitIntersect"));
}

TEST(SplitIntersect, WhereLinesMeetDecidesWhatIsCut)
{
    // One row feeds splitIntersections() directly, without document or selection. The cuts field
    // is the expected number of places where something was cut; a shared end or an overlap adds
    // nothing to it.
    struct Case
    {
        const char *what;
        double joinTol;
        QList<QList<double>> input;
        std::vector<Segment> expected;
        int cuts;
    };
    // The joinTol row shows that each line is judged on its own: the crossing at (0.3, 0) is 0.3
    // from an end of the horizontal line, under the tolerance of 0.5, so that line stays whole. It
    // is 5 from both ends of the vertical line, which is cut, and the crossing still counts as 1.
    const QList<Case> cases{
        {"a line ending on the middle of another cuts only the other", 0.001,
         {{0, 0, 10, 0}, {5, 0, 5, 10}},
         lines({{0, 0, 5, 0}, {5, 0, 10, 0}, {5, 0, 5, 10}}), 1},
        {"a shared end leaves both whole, the crossing cuts", 0.001,
         {{0, 0, 10, 0}, {0, 0, 0, 10}, {5, -5, 5, 5}},
         lines({{0, 0, 5, 0}, {5, 0, 10, 0}, {0, 0, 0, 10}, {5, -5, 5, 0}, {5, 0, 5, 5}}), 1},
        {"the same, the crossing line found first", 0.001,
         {{5, -5, 5, 5}, {0, 0, 0, 10}, {0, 0, 10, 0}},
         lines({{0, 0, 5, 0}, {5, 0, 10, 0}, {0, 0, 0, 10}, {5, -5, 5, 0}, {5, 0, 5, 5}}), 1},
        {"a crossing within joinTol of an end leaves that line whole", 0.5,
         {{0, 0, 10, 0}, {0.3, -5, 0.3, 5}},
         lines({{0, 0, 10, 0}, {0.3, -5, 0.3, 0}, {0.3, 0, 0.3, 5}}), 1},
        {"lines meeting end to end stay", 0.001, {{0, 0, 10, 0}, {10, 0, 10, 10}},
         lines({{0, 0, 10, 0}, {10, 0, 10, 10}}), 0},
        {"parallel overlapping lines never cross", 0.001, {{0, 0, 10, 0}, {5, 0, 15, 0}},
         lines({{0, 0, 10, 0}, {5, 0, 15, 0}}), 0},
    };
    for (const Case &c : cases) {
        QList<KEntityHandle> input;
        for (const QList<double> &p : c.input)
            input << KEntityHandle(new KEntityLine(p[0], p[1], p[2], p[3]));
        // Starting at -1 makes the rows that expect 0 cuts fail if the function leaves the counter
        // unwritten.
        int cuts = -1;
        const QList<KEntityHandle> out = splitIntersections(input, c.joinTol, &cuts);
        EXPECT_EQ(cuts, c.cuts) << c.what;
        EXPECT_TRUE(CleanupReference::sameLines(CleanupReference::segmentsOf(out), c.expected, 1e-9)) << c.what;
    }
}

TEST(SplitIntersect, RectangleAndLineAcrossIt)
{
    // The command takes no tolerance argument, so the test sets it in the user settings. At 0.01
    // it is far below the 5 units between each crossing and the nearest line end, so both
    // crossings cut.
    KUserSetting::instance()->setJoinTol(0.01);
    add(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
    add(new KEntityLine(-5, 5, 15, 5));
    VarnokTest::MessageCapture log;
    KActionDispatch().splitIntersect();

    EXPECT_TRUE(log.texts().contains(QStringLiteral("折断交叉图形 2")));
    // The rectangle does not survive as a polyline: even the top and bottom sides, which nothing
    // crosses, come out as lines. Four sides with two of them cut give six pieces, and the line
    // cut twice gives three, hence nine segments.
    EXPECT_TRUE(ofType(manager()->allEntities(), KEntity::Polyline).isEmpty());
    EXPECT_TRUE(CleanupReference::sameLines(documentLines(),
                                            lines({{0, 0, 10, 0},
                                                   {0, 10, 10, 10},
                                                   {10, 0, 10, 5},
                                                   {10, 5, 10, 10},
                                                   {0, 10, 0, 5},
                                                   {0, 5, 0, 0},
                                                   {-5, 5, 0, 5},
                                                   {0, 5, 10, 5},
                                                   {10, 5, 15, 5}}),
                                            1e-9));
}

TEST(SplitIntersect, CurvesPassUnchangedAndCutNothing)
{
    QPainterPath path(QPointF(0, -5));
    path.cubicTo(3, 10, 6, -10, 9, 5);
    const KEntityHandle arc = add(new KEntityArc(5, 0, 3, 0, M_PI));
    const KEntityHandle circle = add(new KEntityCircle(5, 0, 2, 0, false));
    const KEntityHandle spline = add(new KEntitySpline(path));
    // At y = 1 this line runs through the arc, the circle and the spline, so a count of 0 shows
    // that curves do not cut lines either.
    const KEntityHandle line = add(new KEntityLine(-10, 1, 20, 1));
    VarnokTest::MessageCapture log;
    KActionDispatch().splitIntersect();

    EXPECT_TRUE(log.texts().contains(QStringLiteral("折断交叉图形 0")));
    const QList<KEntityHandle> out = lastCommand()->newList();
    EXPECT_EQ(out.size(), 4);
    // Looks for the original handles, so a copy with equal geometry would not pass.
    for (const KEntityHandle &e : {arc, circle, spline, line})
        EXPECT_TRUE(out.contains(e)) << "type " << e->type();
}

TEST(SplitIntersect, MatchesTheAllPairsReferenceOnRandomSegments)
{
    // The constant seed gives the same drawing on each run, so a failure can be repeated.
    QRandomGenerator rng(69);
    QList<KEntityHandle> input;
    for (int i = 0; i < 300; ++i) {
        const double x = rng.bounded(100.0), y = rng.bounded(100.0);
        // Each line reaches at most 15 units from its start along each axis, short against the 100
        // by 100 field, so it meets some of the others but not all.
        const double dx = rng.bounded(30.0) - 15, dy = rng.bounded(30.0) - 15;
        input << KEntityHandle(new KEntityLine(x, y, x + dx, y + dy));
    }
    int cuts = 0, referenceCuts = 0;
    const QList<KEntityHandle> out = splitIntersections(input, 1e-6, &cuts);
    const std::vector<Segment> expected = CleanupReference::splitAtAllCrossings(input, 1e-6);
    // Guards the test itself: 300 inputs must give more than 400 pieces, otherwise the comparisons
    // below would pass on lines that hardly meet.
    ASSERT_GT(expected.size(), input.size() + 100) << "the drawing should cross a lot";
    EXPECT_TRUE(CleanupReference::sameLines(CleanupReference::segmentsOf(out), expected, 1e-9));
    // The scan reference supplies the cut count, which splitAtAllCrossings() does not return. Its
    // pieces are checked against the same expectation first, so the count comes from a result that
    // agrees.
    EXPECT_TRUE(CleanupReference::sameLines(CleanupReference::splitScan(input, 1e-6, &referenceCuts), expected, 1e-9));
    EXPECT_EQ(cuts, referenceCuts);
}

TEST(SplitCommands, EmptySelectionsStillPushTheirCommands)
{
    // The line is not selected: the drawing has content while the selection is empty.
    add(new KEntityLine(0, 0, 10, 10), false);
    KActionDispatch dispatch;
    const QList<std::pair<QString, void (KActionDispatch::*)()>> commands{
        {QStringLiteral("splitIntersect"), &KActionDispatch::splitIntersect},
        {QStringLiteral("splitPolyline"), &KActionDispatch::splitPolyline},
        {QStringLiteral("breakupSelected"), &KActionDispatch::breakupSelected},
    };
    for (const auto &slot : commands) {
        // The old count is also the index of the command that the call pushes, which is why
        // text(before) reads the new one.
        const int before = stack()->count();
        (dispatch.*slot.second)();
        ASSERT_EQ(stack()->count(), before + 1) << slot.first.toStdString();
        EXPECT_EQ(stack()->text(before), slot.first);
        EXPECT_TRUE(lastCommand()->oldList().isEmpty());
        EXPECT_TRUE(lastCommand()->newList().isEmpty());
    }
    EXPECT_EQ(manager()->allEntities().size(), 1);
}

TEST(SplitCommands, SplitPolylineGivesSegmentsInPlace)
{
    const KEntityHandle before = add(new KEntityLine(-5, 0, -1, 0));
    // The third number of a vertex bends the segment that starts there: 0 gives the line from (0,
    // 0) to (10, 0), 1 gives the arc from (10, 0) to (10, 10).
    const KEntityHandle poly = add(new KEntityPolyline({{0, 0, 0}, {10, 0, 1}, {10, 10, 0}}), true, 3);
    KActionDispatch().splitPolyline();

    const QList<KEntityHandle> out = lastCommand()->newList();
    ASSERT_EQ(out.size(), 3);
    // An entity that is not a polyline keeps its handle and its place ahead of the pieces.
    EXPECT_EQ(out[0], before);
    EXPECT_EQ(out[1]->type(), int(KEntity::Line));
    EXPECT_EQ(out[1]->params(), (QList<double>{0, 0, 10, 0}));
    EXPECT_EQ(out[2]->type(), int(KEntity::Arc));
    EXPECT_EQ(out[2]->layer(), 3);
    EXPECT_FALSE(manager()->allEntities().contains(poly));
    KActionDispatch().undo();
    EXPECT_TRUE(manager()->allEntities().contains(poly));
}

TEST(SplitCommands, BreakupTakesOnlyGroupsAndGivesTheirLeaves)
{
    KTextFields fields;
    fields.text = QStringLiteral("AB");
    fields.fontName = QStringLiteral("DejaVu Sans");
    fields.charHeightScale = 10;
    fields.charWidthScale = 10;
    const KEntityHandle l1(new KEntityLine(0, 0, 1, 0));
    const KEntityHandle c1(new KEntityCircle(5, 5, 1, 0, false));
    // The inner group checks that breakup goes down through all levels: the leaves are expected
    // depth first, the line and the circle of the inner group and then the outlines of the text.
    const KEntityHandle inner(new KEntityGroup({l1, c1}));
    const KEntityHandle text(new KEntityText(fields));
    const KEntityHandle group = add(new KEntityGroup({inner, text}));
    const KEntityHandle looseText = add(new KEntityText(fields));
    const KEntityHandle poly = add(new KEntityPolyline({{0, 0, 0}, {3, 3, 0}}));

    KActionDispatch().breakupSelected();
    const KModifyEntityCommand *command = lastCommand();
    EXPECT_EQ(stack()->text(stack()->count() - 1), QStringLiteral("breakupSelected"));
    // All three top-level entities are selected, but only the group is taken out. The loose text
    // and the polyline never enter the command.
    EXPECT_EQ(command->oldList(), (QList<KEntityHandle>{group}));
    const QList<KEntityHandle> textLeaves = flattenEntity(text);
    // Without outlines the loop below would compare nothing, so an empty result has to stop the
    // test here.
    ASSERT_FALSE(textLeaves.isEmpty());
    // A text builds its outline entities on each call: compare them by kind and box.
    const QList<KEntityHandle> leaves = command->newList();
    ASSERT_EQ(leaves.size(), 2 + textLeaves.size());
    EXPECT_EQ(leaves[0], l1);
    EXPECT_EQ(leaves[1], c1);
    for (int i = 0; i < textLeaves.size(); ++i) {
        EXPECT_EQ(leaves[2 + i]->type(), textLeaves[i]->type());
        EXPECT_EQ(leaves[2 + i]->boundingRect(), textLeaves[i]->boundingRect());
    }
    const QList<KEntityHandle> all = manager()->allEntities();
    EXPECT_TRUE(all.contains(looseText));
    EXPECT_TRUE(all.contains(poly));
    EXPECT_FALSE(all.contains(group));
}
