#pragma once

#include <QUndoCommand>

class QUndoStack;

// Marks an undo step as one block split. A split step is a macro on the
// document's stack whose first child is this command (it does nothing
// itself); the edits of the split follow it as further children. The split
// back-ends find their own step at the top of the stack by the id, never by
// comparing addresses of commands that may have been deleted.
class KSplitStepCommand : public QUndoCommand
{
public:
    static constexpr int Id = 0x5b10;

    explicit KSplitStepCommand(QUndoCommand *parent = nullptr);
    int id() const override { return Id; }
    void redo() override {}
    void undo() override {}

    // The command is a split step: a marker itself or a macro that starts with one.
    static bool isSplitStep(const QUndoCommand *command);
    // The step just below the stack's index is a split step.
    static bool splitStepOnTop(const QUndoStack *stack);

    // Opens a split step named text on the stack: the following pushes become
    // its children until endStep.
    static void beginStep(QUndoStack *stack, const QString &text);
    static void endStep(QUndoStack *stack);
};
