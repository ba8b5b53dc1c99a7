/*
 * Replays one cell edit on a grid's undo stack. The first redo makes the edit; undos and later
 * redos put a value back through the model where the edit then stood.
 */
#include "celleditcommand.h"

#include "resultsetmodel.h"

CellEditCommand::CellEditCommand(ResultSetModel &model, int row, int column, int fieldIndex,
                                 QVariant before, QVariant after)
    : mModel(model), mRow(row), mColumn(column), mField(fieldIndex), mBefore(std::move(before)),
      mAfter(std::move(after))
{
    setText(QStringLiteral("правку «%1»").arg(model.columnCaption(column)));
}

void CellEditCommand::redo()
{
    // QUndoStack calls redo() once on push; that first call is the edit itself, written as typing
    // writes it.
    if (!mPushed) {
        mPushed = true;
        mMade = mModel.writeCell(mRow, mField, mAfter);
    } else {
        // Redone the way it was undone: in the buffer or on the server.
        mMade = mModel.putBack(mRow, mColumn, mField, mAfter, mSaved, false);
    }
    if (!mMade)
        setObsolete(true);
}

void CellEditCommand::undo()
{
    // Kept so that the next redo goes to the same place this undo went.
    mSaved = !mModel.isBeingEdited(mRow);
    if (!mModel.putBack(mRow, mColumn, mField, mBefore, mSaved, true))
        setObsolete(true);
}
