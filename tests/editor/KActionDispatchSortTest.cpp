// The nine sort commands on the current document: what they write, what they
// push, and what undo and redo bring back.

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "settings/KUserSetting.h"

#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

KDocumentManager *manager()
{
    return KDocumentManager::instance();
}

QUndoStack *documentStack()
{
    return manager()->currentDocument()->undoStack();
}

// Circles along a diagonal, added in processing order 1..n; none nests.
QList<KEntityHandle> addRow(int count)
{
    QList<KEntityHandle> row;
    // The squared term makes the gaps grow (x is 0, 10.1, 20.4, 30.9, 41.6) and each radius is
    // 0.01 larger than the last, so neither distances between neighbours nor sizes tie.
    for (int i = 0; i < count; ++i) {
        KEntityHandle e(new KEntityCircle(10 * i + 0.1 * i * i, 3 * i, 1 + 0.01 * i, 0, false));
        manager()->addEntity(e);
        row << e;
    }
    // Numbers are set once all circles are added, overriding whatever adding them assigned.
    for (int i = 0; i < count; ++i)
        row[i]->setOrder(i + 1);
    return row;
}

// The document's entities by order number, without the renumbering that
// sortedEntities does.
QList<KEntityHandle> processingOrder()
{
    // Sorts a copy of the list, so looking at the order changes neither the document nor its
    // numbers. Entities with equal numbers stay in listing order.
    QList<KEntityHandle> all = manager()->allEntities();
    std::stable_sort(all.begin(), all.end(),
                     [](const KEntityHandle &a, const KEntityHandle &b) { return a->order() < b->order(); });
    return all;
}

QList<int> numbersOf(const QList<KEntityHandle> &list)
{
    QList<int> numbers;
    for (const KEntityHandle &e : list)
        numbers << e->order();
    return numbers;
}

using Slot = void (KActionDispatch::*)();
// The single-entity test walks this table with a fixed bound of 9, so a command added here needs
// that bound raised too.
const Slot kSlots[] = {&KActionDispatch::sortNearest,     &KActionDispatch::sortLeftToRight,
                       &KActionDispatch::sortRightToLeft, &KActionDispatch::sortTopToBottom,
                       &KActionDispatch::sortBottomToTop, &KActionDispatch::sortInToOut,
                       &KActionDispatch::sortOutToIn,     &KActionDispatch::sortSmallToBig,
                       &KActionDispatch::sortBigToSmall};

class KActionDispatchSort : public testing::Test
{
protected:
    // The settings and the document are shared by all tests, so both sort options and the entities
    // are reset each time. The stack is cleared last, so it starts at 0 whatever came before.
    void SetUp() override
    {
        KUserSetting::instance()->setSortByLayer(false);
        KUserSetting::instance()->setSortNoReverse(false);
        manager()->clearEntities();
        documentStack()->clear();
    }
    KActionDispatch dispatch;
};

} // namespace

TEST_F(KActionDispatchSort, EmptySelectionChangesNothing)
{
    const QList<KEntityHandle> row = addRow(5);
    // The commands run one after another on the same row without a reset, as none of them may move
    // an entity or push even an empty undo step.
    for (Slot slot : kSlots) {
        (dispatch.*slot)();
        EXPECT_EQ(documentStack()->count(), 0);
        EXPECT_EQ(manager()->sortedEntities(), row);
        EXPECT_EQ(numbersOf(row), (QList<int>{1, 2, 3, 4, 5}));
    }
}

TEST_F(KActionDispatchSort, ASingleSelectedEntityComesLastWithOneUndoStepNamedEdit)
{
    for (int s = 0; s < 9; ++s) {
        SCOPED_TRACE(s + 1);
        // Called by hand so that each command starts from a fresh row and an empty stack.
        SetUp();
        const QList<KEntityHandle> row = addRow(4);
        row[1]->setFlag(KEntity::Selected);
        (dispatch.*kSlots[s])();
        ASSERT_EQ(documentStack()->count(), 1);
        EXPECT_EQ(documentStack()->text(0), QStringLiteral("编辑"));
        // The highest number is 4, so the moved entity gets 5 and its old number 2 stays vacant.
        // This has to be read before sortedEntities, which closes the gap by renumbering.
        EXPECT_EQ(row[1]->order(), 5);
        EXPECT_EQ(manager()->sortedEntities(), (QList<KEntityHandle>{row[0], row[2], row[3], row[1]}));
        row[1]->setFlag(KEntity::Selected, false);
    }
}

TEST_F(KActionDispatchSort, SortedFirstHalfMovesBehindTheRestAndUndoRedoBringBackTheNumbers)
{
    const QList<KEntityHandle> row = addRow(10);
    for (int i = 0; i < 5; ++i)
        row[i]->setFlag(KEntity::Selected);
    // A group among the rest keeps its members' numbers through undo.
    const KEntityHandle a(new KEntityCircle(505, 0, 5, 0, false)), b(new KEntityCircle(505, 0, 1, 0, false));
    // Numbers that counting from 1 would not give two members, so finding 7 and 9 after undo shows
    // they were restored and not dealt out again.
    a->setOrder(7);
    b->setOrder(9);
    const KEntityHandle group(new KEntityGroup({a, b}));
    group->setFlag(KEntity::Selected);
    manager()->addEntity(group);
    group->setOrder(11);

    const QList<KEntityHandle> before = manager()->sortedEntities();
    dispatch.sortRightToLeft();

    const QList<KEntityHandle> after = processingOrder();
    ASSERT_EQ(after.size(), 11);
    EXPECT_EQ(after.mid(0, 5), row.mid(5, 5));
    // Right to left: the group (x 500) first, then the circles from the right.
    const KEntityHandle fresh = after[5];
    ASSERT_EQ(fresh->type(), KEntity::Group);
    // The sort puts a new group object in place of the selected one. Its members come out as b, a:
    // the small circle lies inside the large one and goes first.
    EXPECT_NE(fresh, group);
    EXPECT_EQ(static_cast<KEntityGroup *>(fresh.data())->members(), (QList<KEntityHandle>{b, a}));
    EXPECT_EQ(after.mid(6), (QList<KEntityHandle>{row[4], row[3], row[2], row[1], row[0]}));
    // The unselected five keep 6 to 10. The six selected entities are numbered on from the old
    // maximum of 11, giving 12 to 17, and 11 stays unused.
    EXPECT_EQ(numbersOf(after), (QList<int>{6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17}));
    // Noted now, to be compared with the members' numbers after redo.
    const QList<int> membersAfter = numbersOf({a, b});

    // The canvas lists the document between the steps, renumbering it 1..n.
    EXPECT_EQ(manager()->sortedEntities(), after);
    // The listing above has just renumbered everything, so row[5] now holds 1. Undo must therefore
    // write back stored numbers, such as 6 for row[5], and not shift the current ones.
    documentStack()->undo();
    EXPECT_EQ(numbersOf(before), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(numbersOf({a, b}), (QList<int>{7, 9}));
    // The earlier list holds the original group, so undo has to bring back that very object as
    // well as the order.
    EXPECT_EQ(processingOrder(), before);

    EXPECT_EQ(manager()->sortedEntities(), before);
    documentStack()->redo();
    // Redo likewise has to restore 6 to 10 and 12 to 17, with the gap at 11, although the listing
    // after undo left the numbers at 1 to 11.
    EXPECT_EQ(numbersOf(after), (QList<int>{6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(numbersOf({a, b}), membersAfter);
    EXPECT_EQ(processingOrder(), after);
}
