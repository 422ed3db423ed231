/*
 * Marks split steps on the undo stack and recognises them later by the marker's id.
 */
#include "jobedit/KSplitStepCommand.h"

#include <QUndoStack>

KSplitStepCommand::KSplitStepCommand(QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

bool KSplitStepCommand::isSplitStep(const QUndoCommand *command)
{
    if (!command)
        return false;
    if (command->id() == Id)
        return true;
    return command->childCount() > 0 && command->child(0)->id() == Id;
}

bool KSplitStepCommand::splitStepOnTop(const QUndoStack *stack)
{
    // The last step done lies at index() - 1; at index 0 nothing is done.
    return stack && stack->index() > 0 && isSplitStep(stack->command(stack->index() - 1));
}

void KSplitStepCommand::beginStep(QUndoStack *stack, const QString &text)
{
    stack->beginMacro(text);
    // The marker must be pushed first, because isSplitStep looks only at child 0.
    stack->push(new KSplitStepCommand);
}

void KSplitStepCommand::endStep(QUndoStack *stack)
{
    stack->endMacro();
}
