// The lead-line check of the whole drawing: the pass box, the repair
// question and its outcomes, the progress properties, and closing the
// progress dialog during the check and during the repair.

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityTree.h"
#include "settings/KUserSetting.h"

#include "tests/editor/CutAttributeDrawing.h"
#include "tests/support/VarnokTest.h"

#include <QSignalSpy>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace CutAttributeDrawing;

// The space at the end of these texts is part of them, since the boxes are compared character by
// character.
const QString kTitle = QStringLiteral("引线检查 ");
const QString kPass = QStringLiteral("引线检查通过！ ");
const QString kQuestion = QStringLiteral("存在不合法的引线，是否自动修复？ ");
const QString kFailed = QStringLiteral("存在修复失败引线，请手动更改！ ");
const QString kCancelled = QStringLiteral("引线检查已取消 ");
const QString kChecking = QStringLiteral("引线检查中，请稍等 ");
const QString kRepairing = QStringLiteral("引线修复中，请稍等 ");

// A 20 x 20 square at (x, 0) with a straight lead-in of the length that
// comes from +x onto the middle of its right side.
KEntityHandle squareWithLead(double x, double length)
{
    // The square covers x to x + 20 and is 80 round. The value 0.375 of that is 30, which
    // counter-clockwise from the lower left corner is 20 along the bottom and 10 up: the middle of
    // the right side, (x + 20, 10). A lead of length 5 therefore reaches out to x + 25.
    const KEntityHandle e = add(square(x, 0, 20));
    e->setUserValue("sp", QVariantMap{{"r", 0.375}, {"t", 2}});
    e->setUserValue("li", QVariantMap{{"t", 1}, {"a", M_PI / 2}, {"l", length}, {"n", false}});
    // The lead data goes straight into the user values, so the cut path has to be marked as out of
    // date for the lead to be taken into account.
    e->setFlag(KEntity::CutPathDirty);
    return e;
}

// Order numbers tell a lead's own outline from the others, as in a loaded job.
void number()
{
    // Called for its side effect, the numbering; the returned list is dropped. It has to run after
    // the last entity is added, or that entity would have no number yet.
    manager()->sortedEntities();
}

// The settings live in a singleton, so each test with a repair sets both switches and does not
// depend on what ran before it.
void setRepair(bool changePos, bool changeSize)
{
    KUserSetting::instance()->setLeadwireChangePos(changePos);
    KUserSetting::instance()->setLeadwireChangeSize(changeSize);
}

// Lists the boxes in the order they were shown, so one comparison covers which boxes appeared, how
// many and in what sequence.
QStringList texts(const VarnokTest::ScriptedDialogs &dialogs)
{
    QStringList out;
    for (const KInteraction::MessageRequest &r : dialogs.messages())
        out.append(r.text);
    return out;
}

// Reads the mark a failed repair leaves on an entity. For the leads in these tests that mark is
// -1; the tests plant -2 as an old mark, so a surviving -2 shows that the entity was not
// rewritten.
QVariantList invalid(const KEntityHandle &e)
{
    return e->userValue("invLead").toList();
}

// Judges the leads by geometry and not by the stored mark. The tree is fetched at each call, so
// the answer fits the drawing as it is now; an empty list means that no lead is illegal.
bool leadsLegal(const KEntityHandle &e)
{
    return e->leadLines(manager()->compensateCutPathTree()).isEmpty();
}

} // namespace

TEST(LeadwireCheck, ADrawingWithoutIllegalLeadsPassesAndLosesEveryMark)
{
    const KEntityHandle plain = add(square(0, 0, 20));
    const KEntityHandle member(square(40, 0, 20));
    // Puts one entity a level down, so the test also covers marks on members of a group and not
    // just on top-level entities.
    add(new KEntityGroup({member}));
    // A lead that meets its own outline only at its joint is legal.
    const KEntityHandle led = squareWithLead(100, 5);
    // Old marks are planted on all three entities, so their removal by a passing check can be
    // seen.
    for (const KEntityHandle &e : {plain, member, led})
        e->setUserValue("invLead", QVariantList{-1});
    number();
    VarnokTest::ScriptedDialogs dialogs;
    QSignalSpy updates(KDrawingView::instance(), &KDrawingView::notifyUpdate);
    KActionDispatch dispatch;

    dispatch.checkLeadwire();
    ASSERT_EQ(dialogs.messages().size(), 1);
    const KInteraction::MessageRequest box = dialogs.messages().first();
    EXPECT_EQ(box.title, kTitle);
    EXPECT_EQ(box.text, kPass);
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    for (const KEntityHandle &e : {plain, member, led})
        EXPECT_FALSE(e->hasUserValue("invLead"));
    // One repaint for the whole run, however many marks were removed.
    EXPECT_EQ(updates.count(), 1);
    EXPECT_FALSE(dispatch.isProcessDialogShow());
    EXPECT_EQ(manager()->currentDocument()->undoStack()->count(), 0);
}

TEST(LeadwireCheck, ALeadIntoTheNeighbourIsMovedToAFreeSide)
{
    // Allows moving the joint but not changing the length. That is why the checks below expect
    // another "r" in "sp" and an unchanged "l" of 5 in "li".
    setRepair(true, false);
    const KEntityHandle first = squareWithLead(0, 5);
    // The first square's lead runs from x = 20 to x = 25, and this neighbour starts at x = 23, so
    // the lead cuts into it by 2.
    const KEntityHandle second = add(square(23, 0, 20));
    first->setUserValue("invLead", QVariantList{-1});
    number();
    // Makes sure the drawing really holds an illegal lead; otherwise the check would pass without
    // asking and the rest would say nothing about repair.
    ASSERT_FALSE(leadsLegal(first));
    VarnokTest::ScriptedDialogs dialogs;
    // Answers are queued before the call, because checkLeadwire() shows its boxes and goes on
    // within the same call.
    dialogs.answerNextMessage(QMessageBox::Yes);
    KActionDispatch dispatch;

    dispatch.checkLeadwire();
    ASSERT_EQ(texts(dialogs), QStringList{kQuestion});
    const KInteraction::MessageRequest question = dialogs.messages().first();
    EXPECT_EQ(question.title, kTitle);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.defaultButton, QMessageBox::Yes);
    EXPECT_FALSE(first->hasUserValue("invLead"));
    EXPECT_NE(first->userValue("sp").toMap().value("r").toDouble(), 0.375);
    EXPECT_TRUE(leadsLegal(first));
    EXPECT_DOUBLE_EQ(first->userValue("li").toMap().value("l").toDouble(), 5);
    Q_UNUSED(second);
}

TEST(LeadwireCheck, WithBothSettingsOffYesChangesNothingAndReportsTheFailure)
{
    // With neither the position nor the length free to change there is nothing a repair could try,
    // so answering Yes must end in the failure box and leave the lead data as it was.
    setRepair(false, false);
    const KEntityHandle first = squareWithLead(0, 5);
    add(square(23, 0, 20));
    number();
    const QVariantMap li = first->userValue("li").toMap();
    const QVariantMap sp = first->userValue("sp").toMap();
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::Yes);
    KActionDispatch dispatch;

    dispatch.checkLeadwire();
    ASSERT_EQ(texts(dialogs), (QStringList{kQuestion, kFailed}));
    const KInteraction::MessageRequest failure = dialogs.messages().at(1);
    EXPECT_EQ(failure.title, kTitle);
    EXPECT_EQ(failure.icon, QMessageBox::Information);
    // Unlike the pass box, which has Yes alone, the failure box offers Yes and No.
    EXPECT_EQ(failure.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(failure.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(first->userValue("li").toMap(), li);
    EXPECT_EQ(first->userValue("sp").toMap(), sp);
    // The mark was absent before the run, so the failed repair has written it.
    EXPECT_EQ(invalid(first), QVariantList{-1});
}

TEST(LeadwireCheck, AFailureIsReportedWhenALaterEntityIsRepaired)
{
    // Only the length may change, which decides the outcome of both leads: one can't be freed by
    // any length, the other can.
    setRepair(false, true);
    // The first lead ends where a line crosses the joint: no length frees it.
    const KEntityHandle stuck = squareWithLead(0, 5);
    // The line runs along x = 20, where the lead of the first square meets its outline, so even a
    // very short lead still touches it.
    add(new KEntityLine(20, -5, 20, 25));
    // The second is blocked 2 mm out and can be shortened.
    const KEntityHandle fixable = squareWithLead(40, 5);
    // The joint is at x = 60 and the line at x = 62, so any length below 2 clears it. The check on
    // the new length uses that limit.
    add(new KEntityLine(62, -5, 62, 25));
    number();
    const QList<KEntityHandle> leaves = flattenEntities(manager()->allEntities());
    // The order matters: with the failure first, a result kept only for the last entity would hide
    // it, and the failure box would be missing.
    ASSERT_LT(leaves.indexOf(stuck), leaves.indexOf(fixable)) << "the failing entity comes first";
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::Yes);
    KActionDispatch dispatch;

    dispatch.checkLeadwire();
    EXPECT_EQ(texts(dialogs), (QStringList{kQuestion, kFailed}));
    EXPECT_EQ(invalid(stuck), QVariantList{-1});
    EXPECT_FALSE(fixable->hasUserValue("invLead"));
    EXPECT_LT(fixable->userValue("li").toMap().value("l").toDouble(), 2);
    EXPECT_TRUE(leadsLegal(fixable));
}

TEST(LeadwireCheck, NoLeavesTheMarksAndTheLeadsAsTheyWere)
{
    setRepair(true, true);
    const KEntityHandle first = squareWithLead(0, 5);
    add(square(23, 0, 20));
    // Set to a value the check would not write for this lead, so answering No can be told apart
    // from the mark being written again.
    first->setUserValue("invLead", QVariantList{-2});
    number();
    // A copy of all user values, taken after the mark is planted and before the run.
    const QVariantMap before = first->userData();
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::No);
    KActionDispatch dispatch;

    dispatch.checkLeadwire();
    EXPECT_EQ(texts(dialogs), QStringList{kQuestion});
    EXPECT_EQ(first->userValue("invLead").toList(), QVariantList{-2});
    EXPECT_EQ(first->userValue("li"), before.value("li"));
    EXPECT_EQ(first->userValue("sp"), before.value("sp"));
}

TEST(LeadwireCheck, UndoDoesNotRevertARepair)
{
    setRepair(true, false);
    const KEntityHandle first = squareWithLead(0, 5);
    const KEntityHandle second = add(square(23, 0, 20));
    number();
    KActionDispatch dispatch;
    second->setFlag(KEntity::Selected);
    // Puts one ordinary step on the undo stack. Without it, undo() would have nothing to take back
    // and the test could not tell the repair from an undoable step.
    dispatch.setMarker(true);
    QUndoStack *stack = manager()->currentDocument()->undoStack();
    ASSERT_EQ(stack->count(), 1);
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::Yes);

    dispatch.checkLeadwire();
    const QVariantMap repaired = first->userValue("sp").toMap();
    ASSERT_NE(repaired.value("r").toDouble(), 0.375);
    // Still the one step from setMarker(), so the repair pushed none. The undo that follows takes
    // back that step, and the moved joint stays.
    EXPECT_EQ(stack->count(), 1);
    dispatch.undo();
    EXPECT_EQ(first->userValue("sp").toMap(), repaired);
    // The undo has brought back the original object of the second square, which shows that it did
    // take effect.
    EXPECT_TRUE(manager()->allEntities().contains(second));
}

namespace {

// Records the progress properties as the dialog would see them.
struct ProgressLog
{
    // The lambdas keep the address of this object, so a log must not be copied or moved and has to
    // live as long as the dispatcher still sends these signals.
    explicit ProgressLog(KActionDispatch &d)
    {
        QObject::connect(&d, &KActionDispatch::isProcessDialogShowChanged, &d,
                         [this, &d] { events.append(d.isProcessDialogShow() ? "show" : "hide"); });
        QObject::connect(&d, &KActionDispatch::progressDialogTitleChanged, &d,
                         [this, &d] { events.append(d.progressDialogTitle()); });
        QObject::connect(&d, &KActionDispatch::progressDialogRatioChanged, &d,
                         [this, &d] { events.append(QString::number(d.progressDialogRatio())); });
    }
    QStringList events;
};

} // namespace

TEST(LeadwireCheck, ProgressRunsOverEveryLeaf)
{
    for (int i = 0; i < 4; ++i)
        add(square(i * 40, 0, 20));
    number();
    VarnokTest::ScriptedDialogs dialogs;
    KActionDispatch dispatch;
    // Set before the log is connected. A starting value other than 0 makes the reset at the start
    // of the run a real change, which then appears as "0" in the log.
    dispatch.setProgressDialogRatio(0.9);
    ProgressLog log(dispatch);

    dispatch.checkLeadwire();
    // Four leaves give steps of 1/4. The ratio is reset before the title is set, and after 0.75
    // the dialog is hidden without a final 1.
    EXPECT_EQ(log.events, (QStringList{"show", "0", kChecking, "0.25", "0.5", "0.75", "hide"}));
    EXPECT_EQ(texts(dialogs), QStringList{kPass});
}

TEST(LeadwireCheck, ClosingTheDialogDuringTheCheckCancelsIt)
{
    const KEntityHandle first = squareWithLead(0, 5);
    add(square(23, 0, 20));
    const KEntityHandle third = add(square(80, 0, 20));
    const KEntityHandle fourth = add(square(120, 0, 20));
    number();
    const QList<KEntityHandle> leaves = flattenEntities(manager()->allEntities());
    // The dialog is closed at the first ratio above 0, which with four leaves comes early in the
    // run. The test allows for the first two leaves being handled, so the illegal lead has to be
    // one of them.
    ASSERT_LT(leaves.indexOf(first), 2) << "the illegal lead is met before the stop";
    // Marks of the leaves never reached stay.
    for (const KEntityHandle &e : leaves.mid(2))
        e->setUserValue("invLead", QVariantList{-2});
    VarnokTest::ScriptedDialogs dialogs;
    KActionDispatch dispatch;
    int nestedTitles = 0;
    QObject::connect(&dispatch, &KActionDispatch::progressDialogRatioChanged, &dispatch, [&] {
        // True once: closing the dialog below makes the second half false for any later signal, so
        // the slot does not act again.
        if (dispatch.progressDialogRatio() > 0 && dispatch.isProcessDialogShow()) {
            dispatch.setIsProcessDialogShow(false); // the operator closes the dialog
            const int before = dialogs.messages().size();
            // Calls the check again from a slot while the outer call is still running, as an event
            // handled during the progress could do. The inner call has to return without showing a
            // box or reopening the dialog.
            dispatch.checkLeadwire();
            // Adds up everything the inner call might have done visibly: boxes shown, plus 1 if
            // the dialog is open again.
            nestedTitles += dialogs.messages().size() - before + (dispatch.isProcessDialogShow() ? 1 : 0);
        }
    });

    dispatch.checkLeadwire();
    // The cancel box is the only one. No repair question follows, although an illegal lead had
    // already been found.
    ASSERT_EQ(texts(dialogs), QStringList{kCancelled});
    const KInteraction::MessageRequest box = dialogs.messages().first();
    EXPECT_EQ(box.title, kTitle);
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    EXPECT_EQ(nestedTitles, 0) << "the second call returned at once";
    for (const KEntityHandle &e : leaves.mid(2))
        EXPECT_EQ(invalid(e), QVariantList{-2});
    // Marks are not written during the check, so a cancelled run leaves none on the illegal lead.
    EXPECT_FALSE(first->hasUserValue("invLead"));
    Q_UNUSED(third);
    Q_UNUSED(fourth);
}

TEST(LeadwireCheck, ClosingTheDialogDuringTheRepairCancelsIt)
{
    setRepair(false, false);
    QList<KEntityHandle> failing;
    for (int i = 0; i < 3; ++i) {
        failing.append(squareWithLead(i * 40, 5));
        // Each line stands 2 to the right of its square, within the lead's length of 5. For i = 1
        // the square ends at 60, the line is at 62 and the lead reaches 65, well short of the next
        // square at 80.
        add(new KEntityLine(i * 40 + 22, -5, i * 40 + 22, 25));
    }
    number();
    const QList<KEntityHandle> leaves = flattenEntities(manager()->allEntities());
    // Numbering may put the entities in another order than they were added. Sorting by leaf
    // position makes failing[0] the first one the repair comes to.
    std::sort(failing.begin(), failing.end(), [&leaves](const KEntityHandle &a, const KEntityHandle &b) {
        return leaves.indexOf(a) < leaves.indexOf(b);
    });
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::Yes);
    KActionDispatch dispatch;
    bool nestedRan = false;
    QObject::connect(&dispatch, &KActionDispatch::progressDialogRatioChanged, &dispatch, [&] {
        // The ratio also changes during the check, so the title is compared to let the slot act in
        // the repair alone.
        if (dispatch.progressDialogTitle() == kRepairing && dispatch.progressDialogRatio() > 0
            && dispatch.isProcessDialogShow()) {
            dispatch.setIsProcessDialogShow(false);
            const int before = dialogs.messages().size();
            dispatch.checkLeadwire();
            nestedRan = dialogs.messages().size() != before;
        }
    });

    dispatch.checkLeadwire();
    EXPECT_EQ(texts(dialogs), (QStringList{kQuestion, kCancelled}));
    EXPECT_FALSE(nestedRan);
    // Two records were handled before the stop, the third was not.
    EXPECT_EQ(invalid(failing[0]), QVariantList{-1});
    EXPECT_EQ(invalid(failing[1]), QVariantList{-1});
    // The check found this lead illegal too, but the mark is written when the repair handles a
    // record, and this one was not reached.
    EXPECT_FALSE(failing[2]->hasUserValue("invLead"));
    EXPECT_FALSE(dispatch.isProcessDialogShow());
}

TEST(LeadwireCheck, BuildCompensateCutPathTreeIndexesTheTopLevelOutlines)
{
    add(square(0, 0, 20));
    const KEntityHandle group =
        add(new KEntityGroup({KEntityHandle(square(40, 0, 10)), KEntityHandle(square(60, 0, 10))}));
    const KEntityHandle compensated = add(square(100, 0, 10));
    // Gives the square a compensation, so the outline put into the tree is larger than the square
    // itself.
    compensated->setUserValue("cs", QVariantMap{{"t", 0}, {"v", 1.0}});
    KActionDispatch dispatch;
    dispatch.buildCompensateCutPathTree();
    const KEntityTree &tree = manager()->cutPathTree();
    // The plain square and the compensated one. Neither the group nor its two members add an
    // entry.
    EXPECT_EQ(tree.size(), 2u) << "a group has no outline of its own";
    // The query box is a single point, 0.5 to the left of the square's own edge at x = 100. A tree
    // built from uncompensated outlines would give no hit.
    const std::vector<KTreeValue> hits = queryTree(tree, treeBox(99.5, 0, 99.5, 0));
    ASSERT_EQ(hits.size(), 1u) << "the box is that of the compensated outline";
    EXPECT_EQ(hits.front().second, compensated);
    Q_UNUSED(group);
}
