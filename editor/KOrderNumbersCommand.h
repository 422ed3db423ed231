#pragma once

#include "entities/KEntity.h"

#include <QList>
#include <QPair>
#include <QUndoCommand>

// Order numbers written in place, made undoable: a child of the command that
// exchanges the entities, so it runs once they are in place, both ways. Undo
// writes back the numbers kept before the edit, redo the numbers after it.
class KOrderNumbersCommand : public QUndoCommand
{
public:
    using Numbers = QList<QPair<KEntityHandle, int>>;

    // The entities with the numbers they carry now.
    static Numbers numbersOf(const QList<KEntityHandle> &entities);

    KOrderNumbersCommand(Numbers previous, Numbers current, QUndoCommand *parent = nullptr);

    void redo() override;
    void undo() override;

private:
    static void write(const Numbers &numbers);

    Numbers m_previous;
    Numbers m_current;
};
