#pragma once

#include "base/fieldtype.h"
#include "base/rowstore.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class Connection;
class ResultSet;

// A field of a result set, as declared by a window (persistent) or taken from the result.
struct FieldDef
{
    enum class Kind
    {
        Data,
        Lookup,
        Calculated
    };

    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    Kind kind = Kind::Data;
    bool readOnly = false;
    // A date-time field that holds whole days: while it holds one (or nothing), it takes part in
    // the lost-update check like any other column, since every date-time type of the server
    // keeps midnight exactly. Other date-times stay out of the check (see writing back).
    bool wholeDays = false;

    // Lookup fields: the row of lookupDataSet whose lookupKeyField equals this record's
    // keyField gives lookupResultField.
    ResultSet *lookupDataSet = nullptr;
    QString keyField;
    QString lookupKeyField;
    QString lookupResultField;

    int column = -1; // result column of a data field while open
};

// A handle on one field of the active record. Reading follows the house rule: a missing row or
// a NULL reads as 0 or empty text.
class Field
{
public:
    Field(ResultSet *set, int index) : mSet(set), mIndex(index) {}

    const FieldDef &def() const;
    const QString &name() const { return def().name; }
    FieldType type() const { return def().type; }
    int index() const { return mIndex; }

    bool isNull() const;
    QVariant value() const;
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Needs the record in editing, or the calculate-fields rule for a calculated field.
    void setValue(const QVariant &value);
    void clear() { setValue(QVariant()); }

private:
    ResultSet *mSet;
    int mIndex;
};

// The result set of one statement, the stand-in for the platform's query component: the SQL
// text, a static cursor over all rows fetched on open, persistent, lookup and calculated fields,
// a current record, the browse/edit/insert states with their events, and editing in place
// written back to one table by its key. Grids and drop-downs observe it through its signals.
//
// Write-back follows the platform's default: an UPDATE names the changed columns and requires
// them to still hold the values that were read, so a concurrent change is never overwritten
// silently; the post then fails and the record stays in editing. Date-times are compared only
// in whole-day fields (FieldDef::wholeDays): a time of day may come back at another precision
// than the server keeps.
class ResultSet : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    ResultSet(Connection &connection, QString name, QObject *parent = nullptr);
    ~ResultSet() override;

    const QString &name() const { return mName; }
    Connection &connection() const { return mConnection; }

    // --- statement
    // Replacing the text of an open result set closes it first.
    void setSql(const QString &sql);
    void setSql(const QStringList &lines) { setSql(lines.join(QLatin1Char('\n'))); }
    const QString &sql() const { return mSql; }
    void setParams(const QVariantList &params) { mParams = params; }
    void open();
    void close();
    void reopen();
    // Closes, takes the new text and opens it.
    void reopen(const QString &sql);
    // Runs the text as a command; returns the rows changed (-1 when unknown).
    qint64 execSql();
    bool isActive() const { return mState != State::Inactive; }

    // --- fields
    // Persistent fields are declared before the first open; without any, the result's own
    // columns become the fields.
    FieldDef &addField(const QString &name, FieldType type, int size = 0);
    FieldDef &addLookupField(const QString &name, FieldType type, int size, const QString &keyField,
                             ResultSet *lookupDataSet, const QString &lookupKeyField,
                             const QString &lookupResultField);
    FieldDef &addCalculatedField(const QString &name, FieldType type, int size = 0);
    int fieldCount() const { return int(mFields.size()); }
    const FieldDef &fieldDef(int index) const { return mFields[std::size_t(index)]; }
    int fieldIndex(const QString &name) const; // -1 when there is none
    Field field(const QString &name);          // throws DbError when there is none
    Field field(int index) { return Field(this, index); }
    bool hasPersistentFields() const { return mPersistent; }

    // --- navigation
    qsizetype recordCount() const { return qsizetype(mOrder.size()); }
    bool isEmpty() const { return mOrder.empty(); }
    qsizetype recNo() const { return mCurrent; } // position of the current record, -1 when empty
    bool bof() const { return mBof; }
    bool eof() const { return mEof; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(qsizetype position);
    bool locate(const QString &fieldName, const QVariant &value);

    // --- editing
    State state() const { return mState; }
    bool isEditing() const { return mState == State::Edit || mState == State::Insert; }
    bool isModified() const { return mModified; }
    void setReadOnly(bool readOnly) { mReadOnly = readOnly; }
    bool isReadOnly() const { return mReadOnly; }
    // The table that edits are written to and its key; taken from "SELECT ... FROM <table>"
    // and the auto-increment field unless set here. A key of several fields names the row by
    // all of them together, in the order given.
    void setUpdateTable(const QString &table, const QString &keyField = {});
    void setUpdateTable(const QString &table, const QStringList &keyFields);
    QString updateTable() const;
    QStringList keyFields() const;

    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void remove();
    // Posts a modified record and cancels an unmodified one, as navigation does.
    void checkBrowseMode();
    // Posts the record being edited when it holds changes; true when it did. A closed set, a
    // set in browse mode and an unmodified edit are left as they are. Throws as post() does.
    bool postIfModified();

    // --- events, bound by the data module or window that owns the result set
    std::function<void(ResultSet &)> afterOpen;
    std::function<void(ResultSet &)> afterInsert;
    std::function<void(ResultSet &)> beforePost;
    std::function<void(ResultSet &)> afterPost;
    std::function<void(ResultSet &)> calcFields;

    // --- access by position, for models and footers
    QVariant value(qsizetype position, int fieldIndex) const;
    // The value of a field as read or last posted, whatever an edit in progress holds: what an
    // undo compares with and what a reload keeps a pending edit against.
    QVariant storedValue(qsizetype position, int fieldIndex) const;
    // Value of a data field as stored (ignores an edit in progress); for fast totals.
    // Inline: a footer total calls it for every cell of a column.
    const Cell *storedCell(qsizetype position, int fieldIndex) const
    {
        const int column = mFields[std::size_t(fieldIndex)].column;
        if (column < 0 || std::size_t(position) >= mOrder.size())
            return nullptr;
        return mStore.row(mOrder[std::size_t(position)]) + column;
    }
    // Totals of stored numeric fields over all records but `except` (a footer adds the record
    // being edited from its buffer), one per field, in one pass over the rows; text that is no
    // number and nulls count as 0.
    std::vector<double> storedSums(const std::vector<int> &fieldIndexes,
                                   qsizetype except = -1) const;
    // The lookup value of another result set: used by lookup fields of other result sets.
    QVariant lookup(const QString &keyField, const QVariant &key, const QString &resultField);

signals:
    void aboutToReset();
    void reset();
    void rowAboutToBeInserted(qsizetype position);
    void rowInserted(qsizetype position);
    void rowAboutToBeRemoved(qsizetype position);
    void rowRemoved(qsizetype position);
    void rowChanged(qsizetype position);
    void currentChanged(qsizetype position);
    void stateChanged();

private:
    friend class Field;

    void requireActive() const;
    void setState(State state);
    void bindFields(const ColumnList &columns);
    QVariant readField(int fieldIndex, qsizetype position, bool useBuffer) const;
    // Adds "column = ?" (or IS NULL) with the value the current row was read with, when that
    // value can be compared exactly on the server; tells whether it did.
    bool appendHeldCondition(int fieldIndex, QStringList &where, QVariantList &values) const;
    // Whether the statement reads the update table's own columns ("SELECT * FROM" it).
    bool readsUpdateTableColumns(const QString &table) const;
    QVariant calculated(int fieldIndex, qsizetype position) const;
    QVariant bufferOrStored(int fieldIndex) const;
    void writeField(int fieldIndex, const QVariant &value);
    void startBuffer(bool fromCurrent);
    void commitBuffer();
    void writeBack();
    // Adds "[field] = ?" for each field of the key, with the current record's stored values.
    void appendKeyCondition(const QString &table, QStringList &where, QVariantList &values) const;
    void insertNew(qsizetype position);
    void invalidateLookups() { mLookupIndex.clear(); }
    qsizetype activePosition() const;

    Connection &mConnection;
    QString mName;
    QString mSql;
    QVariantList mParams;
    State mState = State::Inactive;
    bool mPersistent = false;
    bool mReadOnly = false;
    QString mUpdateTable;
    QStringList mKeyFields;

    std::vector<FieldDef> mFields;
    QHash<QString, int> mFieldIndex; // lower-case name → field
    RowStore mStore;
    std::vector<qint32> mOrder; // position → stored row
    qsizetype mCurrent = -1;
    bool mBof = true;
    bool mEof = true;

    // the record being edited or inserted, one value per field
    QVariantList mBuffer;
    std::vector<bool> mChanged;
    bool mModified = false;

    // calculated fields of the record being calculated
    mutable qsizetype mCalcPosition = -1;
    mutable QVariantList mCalcValues;

    QHash<QString, QHash<QString, qsizetype>> mLookupIndex;
};
