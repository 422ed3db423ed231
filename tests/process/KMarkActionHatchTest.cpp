// The marking back-end's hatch fields and the slots that hatch, re-hatch and
// erase the hatching of the selection.

#include "process/KMarkAction.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityBarcode.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityLine.h"
#include "entities/text/KEntityText.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "tests/editor/EditorCommandFixture.h"
#include "tests/support/VarnokTest.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using EditorFixture::add;
using EditorFixture::lastCommand;
using EditorFixture::stack;

// Exercises the hatch settings of a marking action and the operations that turn the current
// selection into hatches, hatch it again or take the hatching off. Tests put entities into the
// shared document, bring the view's selection count in line where needed, set the eight-entry
// lists and call a slot. They then read the outcome from the last command on the undo stack, the
// document, the scripted dialogs and the view's info signal. Outlines are replaced by hatch
// entities, whereas texts and barcodes carry the parameter sets themselves. The document, view and
// dispatcher are singletons, but the action is new for each test.
KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

// The cast is unchecked, so callers must know that the handle holds a hatch. The reference points
// into the entity and is valid only while some handle keeps that entity alive.
const KEntityHatch &hatchOf(const KEntityHandle &h)
{
    return static_cast<const KEntityHatch &>(*h);
}

QList<bool> visibleAll()
{
    QList<bool> visible;
    while (visible.size() < 20)
        visible << true;
    return visible;
}

class MarkHatch : public ::testing::Test
{
protected:
    // The visibility lists are set before a test adds anything, so layer visibility left over from
    // elsewhere cannot decide what a slot finds. The scripted dialogs are also in place before the
    // first slot runs, ready to record message requests.
    void SetUp() override
    {
        KActionDispatch::instance()->setLayerVisibleList(visibleAll());
        CUserParaConfig::instance()->setVisiblePropertyList(true);
        dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
    }
    void TearDown() override { dialogs.reset(); }

    // The view's count follows the document's selection.
    void syncSelection() { KDrawingView::instance()->setSelectedCount(documents()->selectedEntities().size()); }

    // Radius 5 on the x axis, so circles at 0 and 20 do not touch and a generated point can be
    // assigned to one or the other.
    KEntityHandle circle(double cx, int layer, bool selected = true)
    {
        return add(new KEntityCircle(cx, 0, 5, 0, false), selected, layer);
    }

    // Sets 2 and 5 enabled on pens 3 and 7; set 2 at 90 degrees.
    void enableTwoSets()
    {
        // The list index is the set number. Two enabled sets with different pens let a test tell
        // the first enabled pen, 3, from the last, 7.
        mark.setHatchEnable({false, false, true, false, false, true, false, false});
        mark.setHatchPenNo({1, 1, 3, 1, 1, 7, 1, 1});
        mark.setHatchLineAngle({0, 0, 90, 0, 0, 0, 0, 0});
        mark.setHatchLineDistance({1, 1, 0.5, 1, 1, 0.8, 1, 1});
        // Every entry is its index plus one, so a value found in a set shows which entry it came
        // from. It also separates this list from the single nCyLineCount, which starts at 5.
        mark.setCyLineCount({1, 2, 3, 4, 5, 6, 7, 8});
    }

    KMarkAction mark;
    std::unique_ptr<VarnokTest::ScriptedDialogs> dialogs;
    // Records from the fixture's construction, so it also holds whatever the preparing calls of a
    // test emit.
    QSignalSpy drawInfo{KDrawingView::instance(), &KDrawingView::notifyDrawInfo};
};

} // namespace

TEST_F(MarkHatch, FieldsStartAtTheirValuesAndOnlyRealChangesNotify)
{
    EXPECT_TRUE(mark.hatchEnableContour());
    EXPECT_TRUE(mark.hatchContourFirst());
    EXPECT_EQ(mark.hatchEnable(), QList<bool>({false, false, false, false, false, false, false, false}));
    EXPECT_EQ(mark.hatchPenNo(), QList<int>({1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(mark.hatchType(), QList<int>({0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(mark.hatchLineDistance(), QList<double>({1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(mark.hatchLineAngle(), QList<double>({0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(mark.cyLineCount(), QList<int>({1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(mark.hatchAverageSpace(), mark.hatchEnable());
    EXPECT_EQ(mark.nCyLineCount(), 5);
    EXPECT_FALSE(mark.saveHatchIndependent());

    QSignalSpy pens(&mark, &KMarkAction::hatchPenNoChanged);
    mark.setHatchPenNo({1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(pens.count(), 0) << "an equal list";
    // The list needs exactly eight entries; a shorter one is dropped whole, leaving the old eight
    // values in place.
    mark.setHatchPenNo({1, 2});
    EXPECT_EQ(pens.count(), 0) << "a list of the wrong length";
    EXPECT_EQ(mark.hatchPenNo().size(), 8);
    // Goes through the Qt property, which must accept a QList<int> in a QVariant. The count of 1
    // that follows covers all three assignments, so only this one notified.
    EXPECT_TRUE(mark.setProperty("hatchPenNo", QVariant::fromValue(QList<int>{2, 1, 1, 1, 1, 1, 1, 1})));
    EXPECT_EQ(pens.count(), 1);
    QSignalSpy loops(&mark, &KMarkAction::nCyLineCountChanged);
    // 5 is already the start value and stays silent; only the step to 6 is counted.
    mark.setNCyLineCount(5);
    mark.setNCyLineCount(6);
    EXPECT_EQ(loops.count(), 1);

    // A cleared set is not the same as the fields' start values: its distance is 0.1 where the
    // field starts at 1, and its pen is 0 where the field starts at 1.
    const KHatchParam cleared = KMarkAction::clearedHatchSet();
    EXPECT_FALSE(cleared.enable);
    EXPECT_EQ(cleared.distance, 0.1);
    EXPECT_TRUE(cleared.combineBoundaries) << "the further int field stays 1";
    EXPECT_EQ(cleared.penNo, 0);
    EXPECT_EQ(cleared.insetCount, 0);
}

TEST_F(MarkHatch, DrawHatchIsRefusedInBlockJobsAndWithoutSelection)
{
    circle(0, 1);
    // The line is not selected. Its presence on the block layer is enough to refuse hatching, even
    // though the selected circle could be filled.
    add(new KEntityLine(0, 0, 10, 0), false, CGlobalParameter::instance()->blockLayer);
    syncSelection();
    const int steps = stack()->count();
    mark.drawHatch();
    ASSERT_EQ(dialogs->messages().size(), 1);
    const KInteraction::MessageRequest box = dialogs->messages().first();
    EXPECT_EQ(box.text, QStringLiteral("块模式下不支持填充编辑！"));
    EXPECT_TRUE(box.title.isEmpty());
    EXPECT_EQ(stack()->count(), steps);
}

TEST_F(MarkHatch, DrawHatchWithNothingToFillPushesNothing)
{
    const int steps = stack()->count();
    KDrawingView::instance()->setSelectedCount(0);
    mark.drawHatch();
    EXPECT_EQ(stack()->count(), steps) << "no selection";

    // The group is selected, so the selection count is 1 and the first check passes; what stops
    // the hatch is that the group yields no outline.
    add(new KEntityGroup({}), true, 1);
    syncSelection();
    mark.drawHatch();
    EXPECT_EQ(stack()->count(), steps) << "an empty group";
    EXPECT_EQ(drawInfo.count(), 0);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(MarkHatch, CombinedHatchTakesTheOutlinesOnTheLastEnabledPen)
{
    // Unselected, so it must stay out of the hatch; the old list of two further down confirms
    // that.
    circle(-20, 9, false);
    const KEntityHandle a = circle(0, 2);
    const KEntityHandle b = circle(20, 4);
    syncSelection();
    enableTwoSets();
    // Taken before the outlines are replaced. The hatch's order is this count plus one: with just
    // these three circles it is 4, although two entities remain afterwards.
    const int count = documents()->topLevelCount();
    QSignalSpy updates(&mark, &KMarkAction::updateList);

    mark.drawHatch();

    const KModifyEntityCommand *cmd = lastCommand();
    ASSERT_TRUE(cmd);
    EXPECT_TRUE(cmd->text().isEmpty());
    EXPECT_EQ(cmd->oldList().size(), 2);
    ASSERT_EQ(cmd->newList().size(), 1);
    const KEntityHandle h = cmd->newList().first();
    ASSERT_EQ(h->type(), int(KEntity::Hatch));
    // Sets 2 and 5 are enabled with pens 3 and 7. The last enabled pen gives the layer, and the
    // circles' own layers 2 and 4 play no part.
    EXPECT_EQ(h->layer(), 7);
    EXPECT_TRUE(h->isSelected());
    EXPECT_EQ(h->order(), count + 1);
    const KEntityHatch &hatch = hatchOf(h);
    ASSERT_EQ(hatch.boundaries().size(), 2);
    // Compares geometry, not handles, so the hatch may hold its own copies of the outlines.
    EXPECT_EQ(hatch.boundaries().at(0)->params(), a->params());
    EXPECT_EQ(hatch.boundaries().at(1)->params(), b->params());
    EXPECT_FALSE(documents()->allEntities().contains(a));
    EXPECT_FALSE(documents()->allEntities().contains(b));
    const QList<KHatchParam> sets = hatch.hatchParams();
    ASSERT_EQ(sets.size(), 8);
    EXPECT_TRUE(sets[2].enable);
    EXPECT_EQ(sets[2].penNo, 3);
    // The field is in degrees and the parameter set in radians: 90 becomes pi / 2.
    EXPECT_NEAR(sets[2].angle, M_PI / 2, 1e-12);
    EXPECT_EQ(sets[2].distance, 0.5);
    EXPECT_EQ(sets[5].penNo, 7);
    EXPECT_EQ(sets[2].insetCount, 5) << "nCyLineCount, not cyLineCount";
    EXPECT_FALSE(sets[0].enable);
    EXPECT_EQ(updates.count(), 1);
    ASSERT_EQ(drawInfo.count(), 1);
    EXPECT_EQ(drawInfo.at(0).at(0).toString(), QStringLiteral("填充完成"));

    // The lines the entity generates stay inside the two circles.
    hatch.generateHatchLines();
    ASSERT_FALSE(hatch.hatchLines().isEmpty());
    for (const KEntityHandle &line : flattenEntities(hatch.hatchLines())) {
        for (const QPointF &p : line->toPoints(0.01)) {
            const double da = std::hypot(p.x(), p.y());
            const double db = std::hypot(p.x() - 20, p.y());
            // The nearer centre decides. A point at (18, 0) is 18 from one centre and 2 from the
            // other and passes; (10, 0), in the gap, is 10 from both and would fail. The small
            // margin absorbs rounding.
            EXPECT_LE(std::min(da, db), 5 + 1e-6) << p.x() << "," << p.y();
        }
    }

    // Undo must bring back the very same handles, not equal copies, because contains is asked for
    // a and b themselves.
    KActionDispatch::instance()->undo();
    EXPECT_TRUE(documents()->allEntities().contains(a));
    EXPECT_TRUE(documents()->allEntities().contains(b));
}

// With no set enabled there is no pen to take a layer from, so the first outline's layer 6 is used
// and not the second one's 4.
TEST_F(MarkHatch, CombinedHatchWithoutEnabledSetStaysOnTheFirstOutlinesLayer)
{
    circle(0, 6);
    circle(20, 4);
    syncSelection();
    mark.drawHatch();
    ASSERT_TRUE(lastCommand());
    ASSERT_EQ(lastCommand()->newList().size(), 1);
    EXPECT_EQ(lastCommand()->newList().first()->layer(), 6);
}

// The old hatch is added before the line, yet its circle ends up behind the line: plain outlines
// come first, then the boundaries taken from hatches. The old hatch itself is replaced, so the old
// list counts it and the line.
TEST_F(MarkHatch, HatchingAHatchAgainUsesItsBoundariesLast)
{
    auto *old = new KEntityHatch({KEntityHandle(new KEntityCircle(50, 0, 3, 0, false))});
    add(old, true, 1);
    const KEntityHandle line = add(new KEntityLine(0, 0, 1, 1), true, 1);
    syncSelection();
    mark.drawHatch();
    const KModifyEntityCommand *cmd = lastCommand();
    ASSERT_TRUE(cmd);
    ASSERT_EQ(cmd->newList().size(), 1);
    const KEntityHatch &hatch = hatchOf(cmd->newList().first());
    ASSERT_EQ(hatch.boundaries().size(), 2);
    EXPECT_EQ(hatch.boundaries().at(0)->type(), int(KEntity::Line));
    EXPECT_EQ(hatch.boundaries().at(1)->type(), int(KEntity::Circle));
    EXPECT_EQ(cmd->oldList().size(), 2);
}

TEST_F(MarkHatch, IndependentHatchesEachOutlineAndHatchesTextsInside)
{
    mark.setSaveHatchIndependent(true);
    // Differs from the start value 5 and from cyLineCount's entry 6 for set 5, so the source of a
    // hatch's inset count is unmistakable.
    mark.setNCyLineCount(4);
    enableTwoSets();
    mark.setHatchContourFirst(false);
    circle(0, 2);
    circle(20, 5);
    mark.setFontStr(QStringLiteral("AB"));
    mark.drawText(); // selected, on layer 1
    syncSelection();
    const int steps = stack()->count();

    mark.drawHatch();

    // All three replacements form one undo step.
    EXPECT_EQ(stack()->count(), steps + 1);
    const KModifyEntityCommand *cmd = lastCommand();
    ASSERT_TRUE(cmd);
    ASSERT_EQ(cmd->newList().size(), 3);
    const QList<KEntityHandle> hatches = EditorFixture::ofType(cmd->newList(), KEntity::Hatch);
    ASSERT_EQ(hatches.size(), 2);
    EXPECT_EQ(hatches[0]->layer(), 2);
    EXPECT_EQ(hatches[1]->layer(), 5);
    for (const KEntityHandle &h : hatches) {
        EXPECT_TRUE(h->isSelected());
        // In independent mode the pen of a set follows the entity's layer, 2 or 5 here; the 3 in
        // the pen list is overridden.
        EXPECT_EQ(hatchOf(h).hatchParams()[2].penNo, h->layer());
        EXPECT_EQ(hatchOf(h).hatchParams()[5].insetCount, 4);
        EXPECT_FALSE(hatchOf(h).contourFirst);
    }
    const QList<KEntityHandle> texts = EditorFixture::ofType(cmd->newList(), KEntity::Text);
    ASSERT_EQ(texts.size(), 1);
    const auto &text = static_cast<const KEntityText &>(*texts.first());
    const QList<KHatchParam> sets = text.hatchParams();
    ASSERT_EQ(sets.size(), 8);
    // A text takes its inset counts from cyLineCount entry by entry, so set 5 gets 6, while the
    // hatches above got 4 from nCyLineCount. Its pens are the text's layer in all eight sets,
    // disabled ones included.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(sets[i].penNo, text.layer()) << i;
        EXPECT_EQ(sets[i].insetCount, i + 1) << i;
    }
    EXPECT_TRUE(sets[5].enable);
    EXPECT_TRUE(text.hatchEnableContour);
    EXPECT_FALSE(text.hatchContourFirst);
}

TEST_F(MarkHatch, EraseHatchFreesOutlinesAndClearsTextSets)
{
    auto *hatch = new KEntityHatch({KEntityHandle(new KEntityCircle(50, 0, 3, 0, false))});
    add(hatch, true, 1);
    enableTwoSets();
    mark.setFontStr(QStringLiteral("AB"));
    mark.drawText();
    mark.settingTextHatch();
    // Makes sure the text really is hatched first; otherwise the cleared sets checked below would
    // prove nothing.
    ASSERT_TRUE(static_cast<const KEntityText &>(*lastCommand()->newList().last()).hatchParams()[2].enable);
    const int steps = stack()->count();

    mark.eraseHatch();

    EXPECT_EQ(stack()->count(), steps + 1);
    const KModifyEntityCommand *cmd = lastCommand();
    EXPECT_TRUE(cmd->text().isEmpty());
    ASSERT_EQ(cmd->newList().size(), 2);
    // value(0) gives a null handle when no circle is found, so the following assertion fails
    // cleanly where first() would be undefined.
    const KEntityHandle freed = EditorFixture::ofType(cmd->newList(), KEntity::Circle).value(0);
    ASSERT_TRUE(freed);
    EXPECT_TRUE(freed->isSelected());
    const KEntityHandle text = EditorFixture::ofType(cmd->newList(), KEntity::Text).value(0);
    ASSERT_TRUE(text);
    for (const KHatchParam &p : static_cast<const KEntityText &>(*text).hatchParams()) {
        EXPECT_FALSE(p.enable);
        // Set 2 had a distance of 0.5 before, so 0.1 shows that the sets are replaced by cleared
        // ones and not merely switched off.
        EXPECT_EQ(p.distance, 0.1);
        EXPECT_TRUE(p.combineBoundaries);
    }
    ASSERT_FALSE(drawInfo.isEmpty());
    // Looks at the last message because the spy may already hold some from drawing and hatching
    // the text.
    EXPECT_EQ(drawInfo.last().at(0).toString(), QStringLiteral("删除填充完成"));

    KActionDispatch::instance()->undo();
    const QList<KEntityHandle> back = EditorFixture::ofType(documents()->allEntities(), KEntity::Text);
    ASSERT_EQ(back.size(), 1);
    // Undo takes back only the erasing, so the text returns with the hatching that the earlier
    // step gave it.
    EXPECT_TRUE(static_cast<const KEntityText &>(*back.first()).hatchParams()[2].enable);
}

TEST_F(MarkHatch, SettingSlotsHatchOnlyTheirKind)
{
    enableTwoSets();
    mark.setHatchEnableContour(false);
    mark.setFontStr(QStringLiteral("AB"));
    mark.drawText();
    mark.setCodeStr(QStringLiteral("A1"));
    mark.drawQrcode();
    const KEntityHandle line = add(new KEntityLine(0, 0, 10, 0), true, 3);

    struct Case {
        void (KMarkAction::*slot)();
        int kind;
        QString undoText;
    };
    // The cases run one after the other on the same document, so the barcode slot works on what
    // the text slot left. The undo text differs too: the barcode step has an empty one.
    for (const Case &c : {Case{&KMarkAction::settingTextHatch, KEntity::Text, QStringLiteral("编辑")},
                          Case{&KMarkAction::settingCodeHatch, KEntity::Barcode, QString()}}) {
        (mark.*c.slot)();
        const KModifyEntityCommand *cmd = lastCommand();
        ASSERT_TRUE(cmd);
        EXPECT_EQ(cmd->text(), c.undoText);
        // The command carries the whole selection, including entities of a kind the slot does not
        // hatch.
        ASSERT_EQ(cmd->newList().size(), 3);
        for (const KEntityHandle &e : cmd->newList()) {
            QList<KHatchParam> sets;
            bool contour = true;
            if (e->type() == KEntity::Text) {
                sets = static_cast<const KEntityText &>(*e).hatchParams();
                contour = static_cast<const KEntityText &>(*e).hatchEnableContour;
            } else if (e->type() == KEntity::Barcode) {
                sets = static_cast<const KEntityBarcode &>(*e).hatchParams();
                contour = static_cast<const KEntityBarcode &>(*e).hatchEnableContour;
            } else {
                // The line has no hatch sets, so the check is that its geometry passes through
                // both slots unchanged.
                EXPECT_EQ(e->params(), line->params());
                continue;
            }
            if (e->type() == c.kind) {
                EXPECT_TRUE(e->isSelected());
                ASSERT_EQ(sets.size(), 8);
                EXPECT_TRUE(sets[5].enable);
                // Set 5 reads entry 5 of cyLineCount, which is 6, as texts do in independent
                // hatching.
                EXPECT_EQ(sets[5].insetCount, 6);
                EXPECT_FALSE(contour);
            }
        }
    }
}

TEST_F(MarkHatch, HatchPageOfThePanelReplacesTheSetsOfAHatch)
{
    auto *hatch = new KEntityHatch({KEntityHandle(new KEntityCircle(0, 0, 3, 0, false))});
    add(hatch, true, 1);
    enableTwoSets();
    mark.setHatchContourFirst(false);
    // Chooses what settingEntity edits; with 12 it applies the hatch fields to the selected hatch.
    mark.setSelectModel(12);
    mark.settingEntity();
    const KModifyEntityCommand *cmd = lastCommand();
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->text(), QStringLiteral("编辑"));
    ASSERT_EQ(cmd->newList().size(), 1);
    const KEntityHatch &fresh = hatchOf(cmd->newList().first());
    // The pen list is used as it stands here, although the hatch was added on layer 1.
    EXPECT_EQ(fresh.hatchParams()[5].penNo, 7);
    // The inset count is nCyLineCount's start value 5; cyLineCount would have given 6.
    EXPECT_EQ(fresh.hatchParams()[5].insetCount, 5);
    EXPECT_NEAR(fresh.hatchParams()[2].angle, M_PI / 2, 1e-12);
    EXPECT_FALSE(fresh.contourFirst);
    // The sets are exchanged, but the hatch keeps its single boundary.
    EXPECT_EQ(fresh.boundaries().size(), 1);
}
