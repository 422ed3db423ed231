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

KModifyEntityCommand *KModifyEntityCommand::applied(QList<KEntityHandle> oldList, QList<KEntityHandle> newList,
                                                    QString text)
{
    auto *command = new KModifyEntityCommand(std::move(oldList), std::move(newList), std::move(text));
    command->m_applied = true;
    return command;
}

void KModifyEntityCommand::takeEntities(const QUndoCommand *command, std::vector<QList<KEntityHandle>> &out)
{
    if (!command)
        return;
    for (int i = 0; i < command->childCount(); ++i)
        takeEntities(command->child(i), out);
    // The stack hands its commands out const; they are deleted right after.
    auto *modify = const_cast<KModifyEntityCommand *>(dynamic_cast<const KModifyEntityCommand *>(command));
    if (!modify)
        return;
    out.push_back(std::move(modify->m_oldList));
    out.push_back(std::move(modify->m_newList));
    modify->m_oldList.clear();
    modify->m_newList.clear();
}

// Child commands run after the entities are in place, both ways: they write
// what the lists alone cannot restore (order numbers).
void KModifyEntityCommand::redo()
{
    if (m_applied) {
        m_applied = false;
        emit KDrawingView::instance()->notifyUpdate();
    } else {
        exchange(m_oldList, m_newList);
    }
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
    KDocumentManager::instance()->replaceEntities(out, in);
    emit KDrawingView::instance()->notifyUpdate();
}
