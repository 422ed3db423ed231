#include "editor/KModifyEntityCommand.h"

#include "documents/KDocumentManager.h"
#include "editor/KDrawingView.h"

#include <utility>

KModifyEntityCommand::KModifyEntityCommand(QList<KEntityHandle> oldList, QList<KEntityHandle> newList,
                                           QString text, QUndoCommand *parent)
    : QUndoCommand(text, parent)
    , m_oldList(std::move(oldList))
    , m_newList(std::move(newList))
{
}

// Child commands run after the entities are in place, both ways: they write
// what the lists alone cannot restore (order numbers).
void KModifyEntityCommand::redo()
{
    exchange(m_oldList, m_newList);
    QUndoCommand::redo();
}

void KModifyEntityCommand::undo()
{
    exchange(m_newList, m_oldList);
    QUndoCommand::undo();
}

void KModifyEntityCommand::exchange(const QList<KEntityHandle> &out, const QList<KEntityHandle> &in)
{
    // All erased before any is added: an entity in both lists ends up in the
    // document once.
    KDocumentManager *manager = KDocumentManager::instance();
    for (const KEntityHandle &entity : out)
        manager->eraseEntity(entity);
    for (const KEntityHandle &entity : in)
        manager->addEntity(entity);
    emit KDrawingView::instance()->notifyUpdate();
}
