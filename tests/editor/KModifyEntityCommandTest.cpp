// The one undo command: what redo and undo do to the current document, and
// the dispatcher's push onto the document's stack.

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityLine.h"

#include <QSet>
#include <QUndoGroup>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

KEntityHandle line(double x1, double y1, double x2, double y2)
{
    return KEntityHandle(new KEntityLine(x1, y1, x2, y2));
}

// Reduces the drawing to raw pointers, so two sets are equal only when they hold the same objects;
// a clone with equal geometry counts as different. Order and duplicates are lost, which is why a
// test that cares about duplicates also checks topLevelCount().
QSet<KEntity *> documentSet()
{
    QSet<KEntity *> set;
    for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
        set.insert(e.data());
    return set;
}

QSet<KEntity *> setOf(const QList<KEntityHandle> &list)
{
    QSet<KEntity *> set;
    for (const KEntityHandle &e : list)
        set.insert(e.data());
    return set;
}

// Looks up the current document's stack on each call. The tests read this one because the
// dispatcher is a QUndoStack itself, and asking it for count() would answer for its own list.
QUndoStack *documentStack()
{
    return KDocumentManager::instance()->currentDocument()->undoStack();
}

// Rises in the constructor of CountedCommand and falls in its destructor, so a test sees a
// deletion made by a stack. It is a plain global, so a test sets it to 0 before counting.
int commandsAlive = 0;

// Makes visible from outside whether a command was run and whether it was deleted, which a caller
// can't ask of a pointer it has handed to push().
class CountedCommand : public KModifyEntityCommand
{
public:
    explicit CountedCommand(QList<KEntityHandle> oldList, QList<KEntityHandle> newList)
        : KModifyEntityCommand(std::move(oldList), std::move(newList), QStringLiteral("counted"))
    {
        ++commandsAlive;
    }
    ~CountedCommand() override { --commandsAlive; }
    void redo() override
    {
        ++redone;
        // The base call does the actual swap of the lists; without it the command would be counted
        // but the drawing would stay as it was.
        KModifyEntityCommand::redo();
    }
    // Static, so the count can still be read after the command has been deleted.
    static int redone;
};
int CountedCommand::redone = 0;

// A dispatcher that finds no current document.
class DocumentlessDispatch : public KActionDispatch
{
protected:
    QUndoStack *documentStack() const override { return nullptr; }
};

} // namespace

TEST(KModifyEntityCommand, RedoAndUndoSwapTheListsWithOneRepaintEach)
{
    KDocumentManager *manager = KDocumentManager::instance();
    const KEntityHandle kept = line(0, 0, 1, 0);
    const KEntityHandle a = line(0, 1, 1, 1);
    const KEntityHandle b = line(0, 2, 1, 2);
    const KEntityHandle a2 = line(5, 1, 6, 1);
    for (const KEntityHandle &e : {kept, a, b})
        manager->addEntity(e);
    // Taken before the push and holding kept, a and b. The local handles keep a and b alive while
    // they are out of the document, so their pointers stay comparable after the undo.
    const QSet<KEntity *> before = documentSet();

    // Connected after the entities are added, so the counts below start at 0 and belong to push,
    // undo and redo alone.
    QSignalSpy updates(KDrawingView::instance(), &KDrawingView::notifyUpdate);
    KActionDispatch dispatch;
    // kept stands in both lists: an action that leaves it as it is.
    dispatch.push(new KModifyEntityCommand({a, b, kept}, {a2, kept}, QStringLiteral("编辑")));
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(documentSet(), setOf({kept, a2}));
    // A set can't show a doubled entry, so the count does: 3 entities, less a, b and kept, plus a2
    // and kept, gives 2.
    EXPECT_EQ(manager->topLevelCount(), 2) << "kept is in the index once";
    EXPECT_EQ(documentStack()->count(), 1);
    EXPECT_EQ(documentStack()->text(0), QStringLiteral("编辑"));
    EXPECT_EQ(dispatch.QUndoStack::count(), 0) << "the dispatcher's own stack stays empty";

    dispatch.undo();
    EXPECT_EQ(updates.count(), 2);
    EXPECT_EQ(documentSet(), before);
    EXPECT_EQ(manager->topLevelCount(), 3);

    dispatch.redo();
    EXPECT_EQ(updates.count(), 3);
    EXPECT_EQ(documentSet(), setOf({kept, a2}));
}

TEST(KModifyEntityCommand, TwoPushesAreTwoStepsAndFlagsTravelUnchanged)
{
    KDocumentManager *manager = KDocumentManager::instance();
    const KEntityHandle original = line(0, 0, 10, 0);
    original->setFlag(KEntity::Selected);
    original->setFlag(KEntity::CutDone);
    manager->addEntity(original);
    const quint32 flags = original->flags();

    const KEntityHandle moved = original->translated(5, 0);
    // Cleared by hand before the push, so the later check would notice if the command selected its
    // new entities.
    moved->setFlag(KEntity::Selected, false);
    const KEntityHandle movedAgain = moved->translated(5, 0);
    KActionDispatch dispatch;
    dispatch.push(new KModifyEntityCommand({original}, {moved}, QStringLiteral("平移")));
    // The old list of this step is the new list of the one before, so the steps only fit together
    // when undone in reverse order. Equal texts must not merge them into one.
    dispatch.push(new KModifyEntityCommand({moved}, {movedAgain}, QStringLiteral("平移")));
    EXPECT_EQ(documentStack()->count(), 2);
    EXPECT_EQ(documentSet(), setOf({movedAgain}));
    EXPECT_FALSE(moved->isSelected()) << "the command sets no flag on the new entities";

    dispatch.undo();
    EXPECT_EQ(documentSet(), setOf({moved}));
    dispatch.undo();
    EXPECT_EQ(documentSet(), setOf({original}));
    EXPECT_EQ(original->flags(), flags) << "selected and done come back as they were";
    EXPECT_TRUE(isEntitySelectable(*original));
    EXPECT_EQ(manager->selectedEntities().size(), 1);
}

TEST(KModifyEntityCommand, ChildCommandsRunAfterTheListsBothWays)
{
    KDocumentManager *manager = KDocumentManager::instance();
    const KEntityHandle a = line(0, 0, 1, 0);
    manager->addEntity(a);
    const KEntityHandle b = a->clone();
    QStringList seen;
    // Notes, at the moment it is called, whether the watched entity is in the document. That turns
    // the order of list swap and child call into a string that can be compared.
    struct Probe : QUndoCommand
    {
        Probe(QUndoCommand *parent, QStringList &seen, KEntityHandle watched)
            : QUndoCommand(parent), seen(seen), watched(std::move(watched))
        {
        }
        void redo() override { seen << (contains() ? "redo:in" : "redo:out"); }
        void undo() override { seen << (contains() ? "undo:in" : "undo:out"); }
        bool contains() const { return KDocumentManager::instance()->allEntities().contains(watched); }
        QStringList &seen;
        KEntityHandle watched;
    };
    auto *command = new KModifyEntityCommand({a}, {b}, QString());
    // The parent pointer makes the probe a child of the command, which then owns and deletes it;
    // hence the bare new.
    new Probe(command, seen, b);
    KActionDispatch dispatch;
    dispatch.push(command);
    dispatch.undo();
    // On redo b is put in before the probe looks, on undo it is taken out before the probe looks.
    // A child run ahead of the swap would give redo:out and undo:in.
    EXPECT_EQ(seen, (QStringList{"redo:in", "undo:out"}));
}

TEST(KModifyEntityCommand, PushWithoutADocumentDeletesTheCommandUnrun)
{
    CountedCommand::redone = 0;
    commandsAlive = 0;
    const KEntityHandle e = line(0, 0, 1, 1);
    DocumentlessDispatch dispatch;
    dispatch.push(new CountedCommand({}, {e}));
    // push() takes ownership even when there is no stack to keep the command: the constructor
    // raised the count to 1 and the deletion brought it back to 0.
    EXPECT_EQ(commandsAlive, 0);
    EXPECT_EQ(CountedCommand::redone, 0);
    EXPECT_TRUE(KDocumentManager::instance()->allEntities().isEmpty());
    // The other forwards do nothing without a document either.
    dispatch.undo();
    dispatch.redo();
    dispatch.setIndex(0);
    dispatch.setClean();
    dispatch.resetClean();
    dispatch.setActive();
    dispatch.clear();
    EXPECT_EQ(dispatch.QUndoStack::count(), 0);

    KActionDispatch withDocument;
    withDocument.push(new CountedCommand({}, {e}));
    EXPECT_EQ(commandsAlive, 1) << "the document's stack owns it";
    // QUndoStack::push() runs redo() itself, so one push means one run.
    EXPECT_EQ(CountedCommand::redone, 1);
    // Clearing deletes the commands without undoing them, so e stays in the drawing.
    withDocument.clear();
    EXPECT_EQ(commandsAlive, 0);
    EXPECT_EQ(documentSet(), setOf({e})) << "clearing the stack keeps the drawing";
}

TEST(KModifyEntityCommand, UndoForwardsReachTheDocumentStack)
{
    KDocumentManager *manager = KDocumentManager::instance();
    KActionDispatch dispatch;
    QUndoStack *stack = documentStack();
    const KEntityHandle a = line(0, 0, 1, 0);
    const KEntityHandle b = line(0, 1, 1, 1);
    dispatch.push(new KModifyEntityCommand({}, {a}, "a"));
    dispatch.push(new KModifyEntityCommand({}, {b}, "b"));
    dispatch.setClean();
    EXPECT_TRUE(stack->isClean());
    // Moving the index from 2 to 0 undoes b and then a. The clean mark stays at 2, so the stack no
    // longer counts as clean.
    dispatch.setIndex(0);
    EXPECT_TRUE(manager->allEntities().isEmpty());
    EXPECT_FALSE(stack->isClean());
    dispatch.resetClean();
    EXPECT_EQ(stack->cleanIndex(), -1);
    // A stack can be active only within a QUndoGroup, so setActive() needs this group to have a
    // visible effect.
    QUndoGroup group;
    group.addStack(stack);
    dispatch.setActive();
    EXPECT_EQ(group.activeStack(), stack);
    dispatch.setActive(false);
    EXPECT_EQ(group.activeStack(), nullptr);
}
