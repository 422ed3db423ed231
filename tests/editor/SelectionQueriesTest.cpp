// The selection queries of the dispatcher: which bits each rule sets or
// clears, the repaint, and that nothing is pushed.

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityRectangle.h"
#include "settings/KLayerDefaults.h"

#include "tests/support/VarnokTest.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Checks the selection rules of KActionDispatch on entities placed in the current document. A test
// adds entities with chosen layers and flags, calls a rule, then reads the selected state through
// the handles it kept, so the document and those handles must refer to the same objects. Two tests
// run the whole rule table to count repaint signals, and the rest look closely at single rules.
// The document, the view and the frozen layer flags are shared state: what a test sets there
// reaches the dispatcher without being passed to it.
KDocumentManager *manager()
{
    return KDocumentManager::instance();
}

KEntityHandle add(KEntity *raw, int layer = 1, quint32 flags = 0)
{
    const KEntityHandle e(raw);
    e->setLayer(layer);
    // The extra flags are merged with those the entity already has, so adding Selected or CutDone
    // does not wipe what its constructor set.
    e->setFlags(e->flags() | flags);
    manager()->addEntity(e);
    return e;
}

// A closed rectangle with its lower left corner at (x, y).
KEntity *box(double x, double y, double w, double h)
{
    // The constructor takes the centre, hence the half sizes: box(10, 0, 2, 2) is centred at (11,
    // 1).
    return new KEntityRectangle(x + w / 2, y + h / 2, w, h, 0, 0, false, 0);
}

KEntity *line(double x1, double y1, double x2, double y2)
{
    return new KEntityLine(x1, y1, x2, y2);
}

QUndoStack *stack()
{
    return manager()->currentDocument()->undoStack();
}

struct RuleSlot
{
    const char *name;
    std::function<void(KActionDispatch &)> call;
};

// The order matters to the repaint test. With nothing cut, selectCutted leaves the selection
// empty, and selectSame straight after it would not signal; at the end of the list it finds the
// entities picked by selectSmallerThan(5).
const QList<RuleSlot> &ruleSlots()
{
    static const QList<RuleSlot> rules{
        {"selectAll", [](KActionDispatch &d) { d.selectAll(); }},
        {"selectInverted", [](KActionDispatch &d) { d.selectInverted(); }},
        {"selectClosed", [](KActionDispatch &d) { d.selectClosed(); }},
        {"selectOpened", [](KActionDispatch &d) { d.selectOpened(); }},
        {"selectLayer", [](KActionDispatch &d) { d.selectLayer(2); }},
        {"selectType", [](KActionDispatch &d) { d.selectType(5); }},
        {"selectCutted", [](KActionDispatch &d) { d.selectCutted(); }},
        {"selectNoCutted", [](KActionDispatch &d) { d.selectNoCutted(); }},
        {"selectSmallerThan", [](KActionDispatch &d) { d.selectSmallerThan(5); }},
        {"selectSame", [](KActionDispatch &d) { d.selectSame(); }},
    };
    return rules;
}

} // namespace

TEST(SelectionQueries, EmptyDocumentSignalsNothing)
{
    KActionDispatch dispatch;
    QSignalSpy updates(KDrawingView::instance(), &KDrawingView::notifyUpdate);
    for (const RuleSlot &slot : ruleSlots())
        slot.call(dispatch);
    EXPECT_EQ(updates.count(), 0);
}

TEST(SelectionQueries, EveryRuleRepaintsOnceAndPushesNothing)
{
    // selectSame needs a selected template; the others repaint whatever changes.
    add(line(0, 0, 1, 0), 1, KEntity::Selected);
    add(new KEntityCircle(5, 5, 1, 0, false), 2);
    KActionDispatch dispatch;
    QSignalSpy updates(KDrawingView::instance(), &KDrawingView::notifyUpdate);
    for (const RuleSlot &slot : ruleSlots()) {
        // Clearing before each call makes the count belong to one rule, so a missing repaint
        // cannot be hidden by a double one elsewhere.
        updates.clear();
        slot.call(dispatch);
        EXPECT_EQ(updates.count(), 1) << slot.name;
    }
    EXPECT_EQ(stack()->count(), 0);
}

// The checks build on each other, so the order of calls is part of the test. selectCutted replaces
// the selection with the one cut line and thereby gives a known start for the adding rules after
// it.
TEST(SelectionQueries, AddingRulesKeepTheSelectionAndMakingRulesReplaceIt)
{
    const KEntityHandle open = add(line(0, 0, 1, 0), 1, KEntity::Selected);
    const KEntityHandle closed = add(box(10, 0, 2, 2), 2);
    const KEntityHandle done = add(line(0, 5, 1, 5), 1, KEntity::CutDone);
    const KEntityHandle circle = add(new KEntityCircle(20, 20, 1, 0, false), 3);
    KActionDispatch dispatch;

    dispatch.selectClosed();
    EXPECT_TRUE(open->isSelected()) << "selectClosed adds";
    EXPECT_TRUE(closed->isSelected());
    EXPECT_TRUE(circle->isSelected()) << "a circle is closed";
    EXPECT_FALSE(done->isSelected());

    dispatch.selectCutted();
    EXPECT_FALSE(open->isSelected());
    EXPECT_FALSE(closed->isSelected());
    EXPECT_TRUE(done->isSelected());

    dispatch.selectNoCutted();
    EXPECT_TRUE(open->isSelected());
    EXPECT_FALSE(done->isSelected());

    // Back to only the cut line. That it is still selected after selectOpened shows that the rule
    // adds.
    dispatch.selectCutted();
    dispatch.selectOpened();
    EXPECT_TRUE(open->isSelected());
    EXPECT_TRUE(done->isSelected());
    EXPECT_FALSE(closed->isSelected());

    dispatch.selectCutted();
    dispatch.selectLayer(2);
    EXPECT_TRUE(closed->isSelected());
    EXPECT_TRUE(done->isSelected());
    EXPECT_FALSE(circle->isSelected());
    // The open line has been off since the last selectCutted, so the final check shows that type 5
    // does not match a line, while it does match the circle.
    dispatch.selectType(5);
    EXPECT_TRUE(circle->isSelected());
    EXPECT_FALSE(open->isSelected());
}

// On a frozen layer the Selected bit and counting as selected are two things: an entity can carry
// the bit and still be left out of selectedEntities.
TEST(SelectionQueries, FrozenLayers)
{
    const KEntityHandle frozenOn = add(line(0, 0, 1, 0), 4, KEntity::Selected);
    const KEntityHandle frozenOff = add(line(0, 1, 1, 1), 4);
    const KEntityHandle plain = add(line(0, 2, 1, 2), 1, KEntity::Selected);
    layerFrozenFlags[4] = true;
    KActionDispatch dispatch;

    dispatch.selectInverted();
    EXPECT_TRUE(frozenOn->isSelected()) << "it did not count as selected";
    EXPECT_TRUE(frozenOff->isSelected());
    EXPECT_FALSE(plain->isSelected());
    EXPECT_FALSE(isEntitySelectable(*frozenOn));
    EXPECT_FALSE(isEntitySelectable(*frozenOff));

    // Both bits are cleared so that selectAll has to set them itself; otherwise the result of
    // selectInverted would satisfy the checks below.
    frozenOn->setFlag(KEntity::Selected, false);
    frozenOff->setFlag(KEntity::Selected, false);
    dispatch.selectAll();
    EXPECT_TRUE(frozenOn->isSelected());
    EXPECT_TRUE(frozenOff->isSelected());
    EXPECT_TRUE(plain->isSelected());
    // Three entities carry the bit now, but only the one on layer 1 is counted.
    EXPECT_EQ(manager()->selectedEntities().size(), 1);
}

// With a limit of 5, the 5 x 1 box fails because its width equals the limit, the 1 x 6 box fails
// on height alone, and 4.99 x 4.99 passes in both directions.
TEST(SelectionQueries, SmallerThanIsStrictInBothDirectionsAndLogged)
{
    const KEntityHandle wide = add(box(0, 0, 5, 1));
    const KEntityHandle small = add(box(10, 0, 4.99, 4.99));
    const KEntityHandle tall = add(box(20, 0, 1, 6));
    KActionDispatch dispatch;
    VarnokTest::MessageCapture capture;
    dispatch.selectSmallerThan(5);
    EXPECT_FALSE(wide->isSelected());
    EXPECT_TRUE(small->isSelected());
    EXPECT_FALSE(tall->isSelected());
    // All captured messages are searched, so other log output does not matter, but the text must
    // match exactly, with six decimals, and be of info type.
    bool logged = false;
    for (const VarnokTest::LoggedMessage &m : capture.messages())
        logged = logged || (m.type == QtInfoMsg && m.text == QStringLiteral("选择小于5.000000"));
    EXPECT_TRUE(logged) << capture.texts().join('\n').toStdString();
}

TEST(SelectionQueries, SameTakesTheFirstTwentySelectedAsTemplates)
{
    // 25 selected squares of sizes 1..25 in a row, each with an unselected twin above it.
    QList<KEntityHandle> twins;
    for (int i = 0; i < 25; ++i) {
        const double size = i + 1;
        add(box(i * 30, 0, size, size), 1, KEntity::Selected);
        twins << add(box(i * 30, 100, size, size));
    }
    // A line as wide and high as a template is of another kind.
    const KEntityHandle otherKind = add(line(0, 200, 1, 201));
    KActionDispatch dispatch;
    // Read before selectSame, which enlarges the selection. The expected sizes come from the first
    // twenty entries of this list, so the test does not assume in which order the manager returns
    // them.
    const QList<KEntityHandle> templates = manager()->selectedEntities();
    ASSERT_EQ(templates.size(), 25);
    QSet<int> usedSizes;
    for (int i = 0; i < 20; ++i)
        usedSizes.insert(qRound(templates.at(i)->maxX() - templates.at(i)->minX()));

    dispatch.selectSame();
    int added = 0;
    for (const KEntityHandle &twin : twins) {
        const int size = qRound(twin->maxX() - twin->minX());
        // Sizes lie 1 apart, so a twin can match only the template of its own size, and twenty
        // templates give exactly twenty new twins.
        EXPECT_EQ(twin->isSelected(), usedSizes.contains(size)) << size;
        added += twin->isSelected();
    }
    EXPECT_EQ(added, 20);
    EXPECT_FALSE(otherKind->isSelected());
}

// The diameters are 20, 20.0008 and 20.002. The second differs from the template by 0.0008 and is
// taken; the third differs by 0.002 and is not.
TEST(SelectionQueries, SameSizeToleranceIsAThousandth)
{
    add(new KEntityCircle(0, 0, 10, 0, false), 1, KEntity::Selected);
    const KEntityHandle near = add(new KEntityCircle(100, 50, 10.0004, 1, true));
    const KEntityHandle far = add(new KEntityCircle(200, 0, 10.001, 0, false));
    KActionDispatch dispatch;
    dispatch.selectSame();
    EXPECT_TRUE(near->isSelected()) << "position and direction play no part";
    EXPECT_FALSE(far->isSelected());
}

TEST(SelectionQueries, SameWithNothingSelectedSignalsNothing)
{
    add(line(0, 0, 1, 0));
    KActionDispatch dispatch;
    QSignalSpy updates(KDrawingView::instance(), &KDrawingView::notifyUpdate);
    dispatch.selectSame();
    EXPECT_EQ(updates.count(), 0);
}

TEST(SelectionQueries, ClickAndCrossingPickInCanvasCoordinates)
{
    KDrawingView *view = KDrawingView::instance();
    // With factor 2 and offset (100, 500), drawing x = 10 lands at 100 + 2 * 10 = 120 on screen.
    // The other line, at y = 50, ends up 100 pixels away, out of reach of the clicks and frames
    // below.
    view->setFactor(2);
    view->setOffset(QPointF(100, 500));
    // On screen the line runs from (100, 500) to (120, 500).
    const KEntityHandle target = add(line(0, 0, 10, 0));
    const KEntityHandle away = add(line(0, 50, 10, 50));
    KActionDispatch dispatch;
    QSignalSpy updates(view, &KDrawingView::notifyUpdate);

    // Equal corners make this a click, here one pixel beside the line, so it also needs some catch
    // distance.
    dispatch.select(QPointF(110, 501), QPointF(110, 501));
    EXPECT_TRUE(target->isSelected());
    EXPECT_FALSE(away->isSelected());
    dispatch.select(QPointF(110, 501), QPointF(110, 501));
    EXPECT_FALSE(target->isSelected()) << "a second click toggles it off";

    // A frame over part of the line: left to right needs it wholly inside, right to left crosses.
    dispatch.select(QPointF(115, 490), QPointF(130, 510));
    EXPECT_FALSE(target->isSelected());
    dispatch.select(QPointF(130, 490), QPointF(115, 510));
    EXPECT_TRUE(target->isSelected());
    EXPECT_FALSE(away->isSelected());
    // One repaint for each of the four calls, including the left to right frame that selected
    // nothing.
    EXPECT_EQ(updates.count(), 4);
    EXPECT_EQ(stack()->count(), 0);
}
