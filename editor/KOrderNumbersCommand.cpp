/*
 * Captures entities with their order numbers as pairs and writes one of two such lists back on
 * redo and undo.
 */
#include "editor/KOrderNumbersCommand.h"

#include <utility>

KOrderNumbersCommand::Numbers KOrderNumbersCommand::numbersOf(const QList<KEntityHandle> &entities)
{
    Numbers numbers;
    numbers.reserve(entities.size());
    for (const KEntityHandle &e : entities) {
        // Null handles are dropped here because write() calls through each handle without a check.
        if (e)
            numbers.append(qMakePair(e, e->order()));
    }
    return numbers;
}

KOrderNumbersCommand::KOrderNumbersCommand(Numbers previous, Numbers current, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_previous(std::move(previous))
    , m_current(std::move(current))
{
}

void KOrderNumbersCommand::redo()
{
    write(m_current);
}

void KOrderNumbersCommand::undo()
{
    write(m_previous);
}

void KOrderNumbersCommand::write(const Numbers &numbers)
{
    for (const auto &n : numbers)
        n.first->setOrder(n.second);
}
