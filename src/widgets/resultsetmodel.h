#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class CellEditCommand;
class GridColumn;
class QUndoStack;
class ResultSet;
struct FieldDef;

// A result set as a table for a grid: one row per record, one column per GridColumn. It
// follows the set's resets, inserts, removals and row changes, so the grid shows an edit in
// progress (the set's buffer) and a record being inserted.
//
// Writing goes through the result set: setData moves the set to the row if needed, puts it into
// edit and sets the field; posting is left to the set's navigation. A failure (a read-only
// field, a value of the wrong type, a failed post on the move) shows the standard error box
// through guarded() and setData returns false.
//
// Every edit made through setData is a command on the model's undo stack (CellEditCommand), so
// that it can be undone and redone. The stack holds edits of the rows as loaded: it is cleared
// when the set reloads or closes and when a record is inserted or removed (a removal is not
// undone; the record is gone from the server).
class ResultSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // For a lookup column: the value of the key field it stands for; setData with this role
    // sets that key.
    enum Role
    {
        KeyRole = Qt::UserRole + 1
    };

    explicit ResultSetModel(QObject *parent = nullptr);
    ~ResultSetModel() override;

    void setResultSet(ResultSet *set);
    ResultSet *resultSet() const;

    GridColumn &addColumn(const QString &fieldName, const QString &title);
    GridColumn &column(int column) { return *mColumns[std::size_t(column)]; }
    const GridColumn &column(int column) const { return *mColumns[std::size_t(column)]; }
    int columnOf(const GridColumn *column) const;
    // The column's field in the result set, -1 when it has none or the set lacks it.
    int fieldIndexOf(int column) const;
    // Null when the column has no field.
    const FieldDef *fieldDefOf(int column) const;
    bool isBooleanColumn(int column) const;
    bool isLookupColumn(int column) const;
    bool isNumericColumn(int column) const;

    // Whole-grid read-only; a column may also be read-only by itself or by its field.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return mReadOnly; }
    bool isEditable(int column) const;

    // The edits made through setData, to be undone and redone.
    QUndoStack *undoStack() const { return mUndo; }
    // The column's title as messages name it.
    QString columnCaption(int column) const;

    // The window over which an edit's error box is shown.
    void setMessageParent(QWidget *parent) { mMessageParent = parent; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Called by a column whose options changed.
    void columnOptionsChanged(const GridColumn *column);

signals:
    void columnChanged(int column);

private:
    friend class CellEditCommand;
    // The edit as typing makes it: the set moves to the row, goes into edit and takes the value.
    bool writeCell(int row, int fieldIndex, const QVariant &value);
    // The row is the record being edited: an edit of it is not saved yet.
    bool isBeingEdited(int row) const;
    // An undone or redone edit: written back at once through the set's post (refused when
    // someone else changed the row since it was read), or into the record's buffer, for an edit
    // not saved yet. False (after the message) when it was refused.
    bool putBack(int row, int column, int fieldIndex, const QVariant &value, bool writeBack,
                 bool undoing);
    // The record being edited holds a value other than it was read with.
    bool hasPendingChanges() const;
    void clearUndo();
    void resolveFields();
    void beginReset();
    void endReset();
    QVariant read(int row, int fieldIndex) const;

    QPointer<ResultSet> mSet;
    std::vector<std::unique_ptr<GridColumn>> mColumns;
    std::vector<int> mFieldIndexes;
    QPointer<QWidget> mMessageParent;
    bool mReadOnly = false;
    bool mResetting = false;
    QUndoStack *mUndo;
    // An undo or redo is under way: the stack may not be cleared under its command.
    int mPuttingBack = 0;
    bool mEditMade = false;
};
