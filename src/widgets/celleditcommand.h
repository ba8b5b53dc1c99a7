#pragma once

#include <QUndoCommand>
#include <QVariant>

class ResultSetModel;

// One edit of one cell of a grid, as its model pushes it on its undo stack: the record by its
// position (the stack is cleared whenever positions could move: a reload, an insert, a removal),
// the field written, the value before and after, and the column's caption for messages.
//
// Pushing it makes the edit as typing always has. Undo and redo put a value back through the
// model: into the record's buffer while the edit is not saved yet, else written to the server
// with the set's lost-update check. A step that cannot be made (someone else changed the row
// meanwhile, the grid became read-only) says why and leaves the stack.
class CellEditCommand : public QUndoCommand
{
public:
    CellEditCommand(ResultSetModel &model, int row, int column, int fieldIndex, QVariant before,
                    QVariant after);

    void undo() override;
    void redo() override;

private:
    ResultSetModel &mModel;
    int mRow;
    int mColumn;
    int mField;
    QVariant mBefore;
    QVariant mAfter;
    bool mPushed = false;
    bool mMade = false;
    // The edit had been saved when it was undone, and so is written back when redone.
    bool mSaved = false;
};
