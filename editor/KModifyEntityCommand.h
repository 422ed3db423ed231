#pragma once

#include "entities/KEntity.h"

#include <QList>
#include <QString>
#include <QUndoCommand>

#include <vector>

// The one undo step of every drawing edit: redo takes the old entities out of
// the current document and puts the new ones in, undo the reverse. Both lists
// are shared handles, so an entity lives while a document or a command on a
// stack holds it. Flags travel with the entities: nothing here touches them.
class KModifyEntityCommand : public QUndoCommand
{
public:
    KModifyEntityCommand(QList<KEntityHandle> oldList, QList<KEntityHandle> newList, QString text,
                         QUndoCommand *parent = nullptr);
    // The step of an edit already made on the entities before they came into
    // the document (the clean-ups of an open, run with the drawing on a
    // worker): its first redo, the push, only announces the change.
    static KModifyEntityCommand *applied(QList<KEntityHandle> oldList, QList<KEntityHandle> newList, QString text);

    void redo() override;
    void undo() override;

    // Moves the lists of the command and of its children that are
    // KModifyEntityCommands into out, for a stack about to drop them.
    static void takeEntities(const QUndoCommand *command, std::vector<QList<KEntityHandle>> &out);

    const QList<KEntityHandle> &oldList() const { return m_oldList; }
    const QList<KEntityHandle> &newList() const { return m_newList; }

private:
    static void exchange(const QList<KEntityHandle> &out, const QList<KEntityHandle> &in);

    QList<KEntityHandle> m_oldList;
    QList<KEntityHandle> m_newList;
    bool m_applied = false;
};
