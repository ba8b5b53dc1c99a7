/*
 * Keeps a query's rows in memory and lets callers browse, edit, insert and delete them, writing
 * each change back to one table with generated SQL. open() runs the statement through the
 * Connection, matches result columns to field definitions and fills mStore, while mOrder maps each
 * visible position to a store row; navigation, Field and the views all work by position. Edits
 * collect in mBuffer with per-field mChanged flags until post() sends an INSERT or a guarded
 * UPDATE and only then copies the buffer into the stored row; cancel() drops the buffer. Lookup
 * and calculated fields hold no stored column: they are derived on each read, from another
 * ResultSet's cached key index or by running the calcFields callback at a temporary position.
 */
#include "resultset.h"

#include "base/dberror.h"
#include "connection.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Quotes an identifier in square brackets, doubling any "]" inside so the name cannot close the
// quote early: "a]b" becomes "[a]]b]". Every table and column name put into the generated DELETE,
// INSERT and UPDATE statements passes through here.
QString bracket(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + escaped + QLatin1Char(']');
}

// A stored cell as a value of the field's type.
QVariant typedValue(const FieldDef &def, const Cell &c)
{
    // A null cell reads as an invalid QVariant for every field type, which is what the isNull()
    // checks in Field and in the key helpers rely on.
    if (c.isNull())
        return {};
    switch (def.type) {
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::SmallInt:
    case FieldType::AutoInc:
        // The 32-bit kinds are cut down to int by the cast, while LargeInt keeps the full value.
        return QVariant(int(c.toInt()));
    case FieldType::LargeInt:
        return QVariant(c.toInt());
    case FieldType::Float:
        return QVariant(c.toDouble());
    case FieldType::Boolean:
        // Any nonzero stored number reads as true.
        return QVariant(c.toInt() != 0);
    case FieldType::String:
    case FieldType::WideString:
        return QVariant(c.text());
    case FieldType::DateTime:
        // A date-time kept as text is parsed with the store's text format; any other tag converts
        // through the cell's own variant.
        if (c.tag == Cell::Text)
            return QVariant(dateTimeFromStoreText(c.text()));
        return c.toVariant();
    case FieldType::Blob:
        return QVariant(c.bytes());
    case FieldType::Unknown:
        break;
    }
    return c.toVariant();
}

// A value assigned to a field, converted to the field's type.
QVariant coerce(const FieldDef &def, const QVariant &value, const QString &setName)
{
    // Invalid and null input both become an invalid QVariant, so assigning either clears the
    // field.
    if (!value.isValid() || value.isNull())
        return {};
    // The error is built only when a value is refused; it names the set, the offending text, the
    // kind of number and the field.
    const auto invalid = [&](const char *what) {
        return DbError(QStringLiteral("%1: «%2» — недопустимое %3 значение поля %4")
                           .arg(setName, value.toString(), QString::fromUtf8(what), def.name));
    };
    switch (def.type) {
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::SmallInt:
    case FieldType::AutoInc:
    case FieldType::LargeInt: {
        // Text is parsed strictly after trimming, so " 42 " gives 42, "12abc" is refused rather
        // than read as 12, and blank text clears the field.
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            bool ok = false;
            const qint64 v = text.toLongLong(&ok);
            // A number the field cannot hold is refused rather than wrapped around.
            if (!ok ||
                (def.type != FieldType::LargeInt && (v < std::numeric_limits<qint32>::min() ||
                                                     v > std::numeric_limits<qint32>::max())))
                throw invalid("целое");
            return def.type == FieldType::LargeInt ? QVariant(v) : QVariant(int(v));
        }
        // Floating-point input is rounded rather than truncated: 2.6 becomes 3 in an integer
        // field.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return def.type == FieldType::LargeInt ? QVariant(qRound64(value.toDouble()))
                                                   : QVariant(int(qRound64(value.toDouble())));
        // Other types convert through QVariant, where a value that cannot convert gives 0 rather
        // than an error.
        return def.type == FieldType::LargeInt ? QVariant(value.toLongLong())
                                               : QVariant(value.toInt());
    }
    case FieldType::Float: {
        if (value.typeId() == QMetaType::QString) {
            QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            // A decimal comma is accepted: "1,5" becomes 1.5. A grouped number such as "1,234.5"
            // turns into "1.234.5" and is refused.
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double v = text.toDouble(&ok);
            // A non-finite result such as infinity is refused, as is text that does not parse.
            if (!ok || !std::isfinite(v))
                throw invalid("дробное");
            return QVariant(v);
        }
        return QVariant(value.toDouble());
    }
    case FieldType::Boolean:
        return QVariant(value.toBool());
    case FieldType::String:
    case FieldType::WideString:
        return QVariant(value.toString());
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QString)
            return QVariant(dateTimeFromStoreText(value.toString()));
        return QVariant(value.toDateTime());
    case FieldType::Blob:
        return QVariant(value.toByteArray());
    case FieldType::Unknown:
        break;
    }
    return value;
}

// Two nulls count as equal and a null never equals a value, so changing a field from null to 0 is
// still a change; otherwise QVariant equality decides.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// Text by which a key is looked up: integral numbers compare equal whatever their type.
QString keyText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 9e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

QString keyText(const Cell &c)
{
    // A Real cell takes the numeric path, so a stored 5.0 gives "5" and matches an integer key
    // passed in as a QVariant.
    if (c.tag == Cell::Real)
        return keyText(QVariant(c.d));
    return c.text();
}

} // namespace

// --- Field

const FieldDef &Field::def() const
{
    // Field holds only its set and index, never a value, so each call reads the set's current row,
    // buffer and calculation state at that moment.
    return mSet->fieldDef(mIndex);
}

QVariant Field::value() const
{
    // While calcFields runs, activePosition is the row being calculated, so fields read inside the
    // callback see that row and not the cursor's.
    const qsizetype pos = mSet->activePosition();
    if (pos < 0)
        return {};
    // The edit buffer is included, so during an edit the unsaved values of the current row are
    // what the field shows.
    return mSet->readField(mIndex, pos, true);
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
        // 15 significant digits hide binary rounding noise: 0.1 + 0.2 prints as "0.3", not
        // "0.30000000000000004".
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return dateTimeToStoreText(v.toDateTime());
    default:
        return v.toString();
    }
}

int Field::asInteger() const
{
    // Goes through asLargeInt, so doubles and numeric text are rounded the same way before the
    // cast to int.
    return int(asLargeInt());
}

qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return qRound64(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        // Text that is not an integer is read as a double and rounded, so "2.6" gives 3; text that
        // is neither gives 0.
        return ok ? i : qRound64(v.toString().toDouble());
    }
    return v.toLongLong();
}

double Field::asFloat() const
{
    const QVariant v = value();
    // Null reads as 0.0, never as an error.
    return v.isNull() ? 0.0 : v.toDouble();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    // Null reads as false.
    return !v.isNull() && v.toBool();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    // A date-time read as text is parsed with the store format.
    if (v.typeId() == QMetaType::QString)
        return dateTimeFromStoreText(v.toString());
    return v.toDateTime();
}

QByteArray Field::asBytes() const
{
    return value().toByteArray();
}

void Field::setValue(const QVariant &value)
{
    // The set checks the mode, the read-only flag and the field kind and converts the value, so
    // Field itself does no checking.
    mSet->writeField(mIndex, value);
}

// --- ResultSet

ResultSet::ResultSet(Connection &connection, QString name, QObject *parent)
    : QObject(parent), mConnection(connection), mName(std::move(name))
{
    setObjectName(mName);
}

ResultSet::~ResultSet() = default;

void ResultSet::requireActive() const
{
    // A closed set holds no rows, so every operation that needs them raises here instead of
    // working on an empty store.
    if (mState == State::Inactive)
        throw DbError(QStringLiteral("%1: набор данных закрыт").arg(mName));
}

void ResultSet::setState(State state)
{
    // The signal is emitted only on a real change, so listeners never see repeated notifications
    // for one state.
    if (mState == state)
        return;
    mState = state;
    emit stateChanged();
}

void ResultSet::setSql(const QString &sql)
{
    // A running set is closed so its stored rows never belong to a different statement; the new
    // text runs only at the next open().
    if (isActive())
        close();
    mSql = sql;
}

FieldDef &ResultSet::addField(const QString &name, FieldType type, int size)
{
    // The first explicit field drops any fields bound by an earlier open and makes the list
    // persistent, so bindFields from then on only maps these names to result columns instead of
    // rebuilding the list from them.
    if (!mPersistent) {
        mFields.clear();
        mFieldIndex.clear();
        mPersistent = true;
    }
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    // AutoInc fields start read-only because their values are supplied by the server on insert.
    def.readOnly = type == FieldType::AutoInc;
    // Names are indexed in lower case, so field lookups ignore case; a later field with the same
    // name replaces the earlier one in the index.
    mFieldIndex.insert(name.toLower(), int(mFields.size()));
    mFields.push_back(def);
    return mFields.back();
}

FieldDef &ResultSet::addLookupField(const QString &name, FieldType type, int size,
                                    const QString &keyField, ResultSet *lookupDataSet,
                                    const QString &lookupKeyField, const QString &lookupResultField)
{
    FieldDef &def = addField(name, type, size);
    def.kind = FieldDef::Kind::Lookup;
    // Lookup and calculated fields stay writable because writeField redirects them: a lookup to
    // its key field, a calculated field to the current calculation's values.
    def.readOnly = false;
    def.keyField = keyField;
    def.lookupDataSet = lookupDataSet;
    def.lookupKeyField = lookupKeyField;
    def.lookupResultField = lookupResultField;
    return def;
}

FieldDef &ResultSet::addCalculatedField(const QString &name, FieldType type, int size)
{
    FieldDef &def = addField(name, type, size);
    def.kind = FieldDef::Kind::Calculated;
    def.readOnly = false;
    return def;
}

int ResultSet::fieldIndex(const QString &name) const
{
    // -1 means there is no field by that name.
    return mFieldIndex.value(name.toLower(), -1);
}

Field ResultSet::field(const QString &name)
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("%1: поле «%2» не найдено").arg(mName, name));
    return Field(this, index);
}

void ResultSet::bindFields(const ColumnList &columns)
{
    // Without persistent fields the field list mirrors the result's columns.
    if (!mPersistent) {
        // Reopening the same statement gives the same columns: the fields stand as they are.
        const auto sameField = [&columns](const FieldDef &def, int c) {
            const ColumnInfo &column = columns[c];
            return def.column == c && def.type == column.type && def.size == column.size &&
                   def.name == column.name;
        };
        // When the column count and every column's name, type, size and position match, nothing is
        // rebuilt, so settings made on the definitions after an earlier open survive a reopen.
        bool same = mFields.size() == std::size_t(columns.size());
        for (int c = 0; same && c < columns.size(); ++c)
            same = sameField(mFields[std::size_t(c)], c);
        if (same)
            return;
        mFields.clear();
        mFieldIndex.clear();
        for (int c = 0; c < columns.size(); ++c) {
            FieldDef def;
            def.name = columns[c].name;
            def.type = columns[c].type;
            def.size = columns[c].size;
            def.column = c;
            // A result may repeat a column name; the first one is the field.
            if (!mFieldIndex.contains(def.name.toLower()))
                mFieldIndex.insert(def.name.toLower(), int(mFields.size()));
            mFields.push_back(def);
        }
        return;
    }
    QHash<QString, int> byName;
    // Walking from the last column back lets the first column with a repeated name overwrite the
    // later ones in byName.
    for (int c = columns.size() - 1; c >= 0; --c)
        byName.insert(columns[c].name.toLower(), c);
    for (FieldDef &def : mFields) {
        // Lookup and calculated fields have no result column to bind.
        if (def.kind != FieldDef::Kind::Data)
            continue;
        def.column = byName.value(def.name.toLower(), -1);
        // A declared data field missing from the result raises, with the SQL attached, instead of
        // reading a wrong column.
        if (def.column < 0)
            throw DbError(QStringLiteral("%1: поле «%2» не найдено").arg(mName, def.name), mSql);
    }
}

void ResultSet::open()
{
    if (isActive())
        return;
    // Views are warned before the rows go, so they release positions that are about to become
    // invalid.
    emit aboutToReset();
    mOrder.clear();
    mStore.reset(0);
    // Cached lookup indexes hold positions of the old rows and must not survive the reload.
    invalidateLookups();
    try {
        // The callback runs while the cursor is live; the store is sized only once the column
        // count is known, and each row is read straight into a freshly appended store row.
        mConnection.run(mSql, mParams, [this](Cursor &cursor) {
            bindFields(cursor.columns());
            mStore.reset(int(cursor.columns().size()));
            while (cursor.next()) {
                Cell *row = mStore.appendRow();
                RowWriter writer(mStore, row);
                cursor.read(writer);
                // After a load, each position's store row is its position in read order.
                mOrder.push_back(qint32(mStore.rowCount() - 1));
            }
        });
    } catch (...) {
        mOrder.clear();
        mStore.reset(0);
        mState = State::Inactive;
        emit reset();
        throw;
    }
    // An empty result leaves no current row and both Bof and Eof true.
    mCurrent = mOrder.empty() ? -1 : 0;
    mBof = true;
    mEof = mOrder.empty();
    mModified = false;
    setState(State::Browse);
    emit reset();
    emit currentChanged(mCurrent);
    // afterOpen runs last, so it sees the set open, positioned and already announced to views.
    if (afterOpen)
        afterOpen(*this);
}

void ResultSet::close()
{
    if (!isActive())
        return;
    // An unsaved edit is discarded without posting.
    emit aboutToReset();
    mOrder.clear();
    mStore.reset(0);
    mBuffer.clear();
    mChanged.clear();
    mModified = false;
    mCurrent = -1;
    mBof = mEof = true;
    invalidateLookups();
    setState(State::Inactive);
    emit reset();
    emit currentChanged(-1);
}

void ResultSet::reopen()
{
    // Runs the same SQL with the same parameters again.
    close();
    open();
}

void ResultSet::reopen(const QString &sql)
{
    close();
    mSql = sql;
    open();
}

qint64 ResultSet::execSql()
{
    // For statements without a result: the set is closed first, and the count returned is whatever
    // Connection::execute reports.
    if (isActive())
        close();
    return mConnection.execute(mSql, mParams);
}

// --- navigation

qsizetype ResultSet::activePosition() const
{
    // A calculation in progress takes precedence over the cursor.
    return mCalcPosition >= 0 ? mCalcPosition : mCurrent;
}

void ResultSet::moveTo(qsizetype position)
{
    requireActive();
    if (mOrder.empty())
        return;
    // The position is clamped: on 10 rows, moveTo(-5) goes to 0 and moveTo(100) to 9.
    position = qBound<qsizetype>(0, position, recordCount() - 1);
    if (position == mCurrent)
        return;
    // Leaving the row settles any edit: a modified one is posted and an untouched one cancelled,
    // and cancelling an insert removes a row, which is why the position is clamped again after
    // this.
    checkBrowseMode();
    position = qBound<qsizetype>(0, position, recordCount() - 1);
    mCurrent = position;
    // Any real move clears both flags; first() and last() set them again after moving.
    mBof = mEof = false;
    emit currentChanged(mCurrent);
}

void ResultSet::first()
{
    // The flags are set after moveTo, which returns early when already on row 0, so first() always
    // leaves Bof true.
    moveTo(0);
    mBof = true;
    mEof = mOrder.empty();
}

void ResultSet::last()
{
    moveTo(recordCount() - 1);
    mEof = true;
    mBof = mOrder.empty();
}

void ResultSet::next()
{
    requireActive();
    // At the last row next() does not move but settles any edit and sets Eof, so a loop that reads
    // and then calls next() until Eof ends after processing the last row.
    if (mCurrent + 1 >= recordCount()) {
        checkBrowseMode();
        mEof = true;
        return;
    }
    moveTo(mCurrent + 1);
}

void ResultSet::prior()
{
    requireActive();
    // At the first row, or with no row, prior() only settles any edit and sets Bof.
    if (mCurrent <= 0) {
        checkBrowseMode();
        mBof = true;
        return;
    }
    moveTo(mCurrent - 1);
}

// A linear search over stored values, not the edit buffer, compared through keyText so 5 finds a
// stored 5.0; a null value never matches, and any pending edit is settled before the search
// begins.
bool ResultSet::locate(const QString &fieldName, const QVariant &value)
{
    requireActive();
    checkBrowseMode();
    const int index = field(fieldName).index();
    const QString wanted = keyText(value);
    for (qsizetype p = 0; p < recordCount(); ++p) {
        const QVariant v = readField(index, p, false);
        if (!v.isNull() && !value.isNull() && keyText(v) == wanted) {
            moveTo(p);
            return true;
        }
    }
    return false;
}

// --- reading

std::vector<double> ResultSet::storedSums(const std::vector<int> &fieldIndexes,
                                          qsizetype except) const
{
    // Sums the stored cells of the given fields over all rows but one; fields without a stored
    // column (lookup, calculated) keep a total of 0. Example: indexes {2, 5} with field 5
    // calculated give one column, slot {0}, and totals[1] stays 0. The edit buffer is never read.
    std::vector<double> totals(fieldIndexes.size(), 0.0);
    // Only fields that have a stored column take part; slot maps each back to its total.
    std::vector<int> columns;
    std::vector<std::size_t> slot;
    for (std::size_t i = 0; i < fieldIndexes.size(); ++i) {
        const int column = mFields[std::size_t(fieldIndexes[i])].column;
        if (column >= 0) {
            columns.push_back(column);
            slot.push_back(i);
        }
    }
    std::vector<double> sums(columns.size(), 0.0);
    const int *column = columns.data();
    double *sum = sums.data();
    const std::size_t n = columns.size();
    // Row by row, as the rows lie in memory; two runs around the skipped record keep the test
    // out of the loop.
    const auto addRange = [&](qsizetype from, qsizetype to) {
        for (qsizetype p = from; p < to; ++p) {
            const Cell *row = mStore.row(mOrder[std::size_t(p)]);
            for (std::size_t i = 0; i < n; ++i) {
                const Cell &c = row[column[i]];
                if (c.tag == Cell::Real)
                    sum[i] += c.d;
                else if (c.tag != Cell::Null)
                    sum[i] += c.toDouble();
            }
        }
    };
    const qsizetype rows = recordCount();
    // An except outside the rows skips nothing: -1 sums all. With except 3 of 10 rows, positions 0
    // to 2 and 4 to 9 are summed.
    if (except < 0 || except >= rows) {
        addRange(0, rows);
    } else {
        addRange(0, except);
        addRange(except + 1, rows);
    }
    for (std::size_t i = 0; i < n; ++i)
        totals[slot[i]] = sums[i];
    return totals;
}

QVariant ResultSet::readField(int fieldIndex, qsizetype position, bool useBuffer) const
{
    const FieldDef &def = mFields[std::size_t(fieldIndex)];
    switch (def.kind) {
    case FieldDef::Kind::Data:
        // The buffer stands in for the stored row only when asked, while editing, and for the
        // current row.
        if (useBuffer && isEditing() && position == mCurrent)
            return mBuffer.value(fieldIndex);
        // A missing stored cell reads as null.
        if (const Cell *c = storedCell(position, fieldIndex))
            return typedValue(def, *c);
        return {};
    case FieldDef::Kind::Lookup: {
        if (!def.lookupDataSet)
            return {};
        const int keyIndex = this->fieldIndex(def.keyField);
        if (keyIndex < 0)
            return {};
        // The key is read with the same buffer setting, so an edited key shows its new lookup
        // result before it is posted.
        const QVariant key = readField(keyIndex, position, useBuffer);
        if (key.isNull())
            return {};
        // Resolved by the other set, which builds and caches an index of its key field.
        return def.lookupDataSet->lookup(def.lookupKeyField, key, def.lookupResultField);
    }
    case FieldDef::Kind::Calculated:
        return calculated(fieldIndex, position);
    }
    return {};
}

QVariant ResultSet::calculated(int fieldIndex, qsizetype position) const
{
    // A call made from inside calcFields for the row being calculated returns what the callback
    // has set so far. Otherwise the callback runs with mCalcPosition set to the requested row, and
    // the previous position and values are restored afterwards, on a throw too, so a nested
    // calculation for another row leaves the outer one intact. The whole callback runs once per
    // read of one field.
    if (mCalcPosition == position)
        return mCalcValues.value(fieldIndex);
    if (!calcFields)
        return {};
    const qsizetype saved = mCalcPosition;
    const QVariantList savedValues = mCalcValues;
    mCalcPosition = position;
    mCalcValues = QVariantList(fieldCount());
    QVariant result;
    try {
        calcFields(const_cast<ResultSet &>(*this));
        result = mCalcValues.value(fieldIndex);
    } catch (...) {
        mCalcPosition = saved;
        mCalcValues = savedValues;
        throw;
    }
    mCalcPosition = saved;
    mCalcValues = savedValues;
    return result;
}

QVariant ResultSet::value(qsizetype position, int fieldIndex) const
{
    // Out-of-range positions or fields read as null instead of raising; the edit buffer is
    // included.
    if (position < 0 || position >= recordCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    return readField(fieldIndex, position, true);
}

QVariant ResultSet::lookup(const QString &keyField, const QVariant &key, const QString &resultField)
{
    // A closed set or a null key finds nothing.
    if (!isActive() || key.isNull())
        return {};
    const int keyIndex = fieldIndex(keyField);
    const int resultIndex = fieldIndex(resultField);
    if (keyIndex < 0 || resultIndex < 0)
        return {};
    auto it = mLookupIndex.find(keyField);
    // The index is built on the first lookup by a key field, from stored cells only, and cached
    // under the key field name as passed until invalidateLookups runs. Walking from the last
    // position back makes the first row with a repeated key win.
    if (it == mLookupIndex.end()) {
        QHash<QString, qsizetype> index;
        index.reserve(recordCount());
        for (qsizetype p = recordCount() - 1; p >= 0; --p) {
            const Cell *c = storedCell(p, keyIndex);
            if (c && !c->isNull())
                index.insert(keyText(*c), p);
        }
        it = mLookupIndex.insert(keyField, index);
    }
    const qsizetype p = it->value(keyText(key), -1);
    // The result field is read from the stored row, ignoring any edit buffer.
    return p < 0 ? QVariant() : readField(resultIndex, p, false);
}

// --- editing

QString ResultSet::updateTable() const
{
    // An explicitly set table wins; otherwise the table is taken from the first FROM in the SQL.
    if (!mUpdateTable.isEmpty())
        return mUpdateTable;
    static const QRegularExpression from(
        QStringLiteral("\\bFROM\\s+((?:\\[[^\\]]+\\]|[A-Za-z_][\\w]*)(?:\\s*\\.\\s*(?:\\[[^\\]]+\\]"
                       "|[A-Za-z_][\\w]*))*)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(mSql);
    // Without a FROM the table is empty, and posting or deleting then raises.
    if (!m.hasMatch())
        return {};
    // Only the last part of a qualified name counts: "FROM dbo.[Order Lines]" captures "dbo.[Order
    // Lines]", keeps "[Order Lines]" and strips the brackets to "Order Lines".
    QString table = m.captured(1).split(QLatin1Char('.')).last().trimmed();
    if (table.startsWith(QLatin1Char('[')))
        table = table.mid(1, table.size() - 2);
    return table;
}

QStringList ResultSet::keyFields() const
{
    // Explicit keys win; otherwise the first AutoInc data field alone is the key, and with none
    // the list is empty, which makes updates and deletes raise.
    if (!mKeyFields.isEmpty())
        return mKeyFields;
    for (const FieldDef &def : mFields)
        if (def.kind == FieldDef::Kind::Data && def.type == FieldType::AutoInc)
            return {def.name};
    return {};
}

void ResultSet::setUpdateTable(const QString &table, const QString &keyField)
{
    // An empty key name sets no explicit keys, so keyFields() falls back to the AutoInc field.
    setUpdateTable(table, keyField.isEmpty() ? QStringList() : QStringList{keyField});
}

void ResultSet::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    mUpdateTable = table;
    mKeyFields = keyFields;
}

void ResultSet::appendKeyCondition(const QString &table, QStringList &where,
                                   QVariantList &values) const
{
    // Every key must be a field of the set; each is compared with its stored value, so an edited
    // key still finds the row as it was read.
    const QStringList keys = keyFields();
    if (keys.isEmpty())
        throw DbError(QStringLiteral("%1: не задан ключ таблицы %2").arg(mName, table), mSql);
    for (const QString &key : keys) {
        const int index = fieldIndex(key);
        if (index < 0)
            throw DbError(QStringLiteral("%1: не задан ключ таблицы %2").arg(mName, table), mSql);
        where << QStringLiteral("%1 = ?").arg(bracket(key));
        values << readField(index, mCurrent, false);
    }
}

void ResultSet::startBuffer(bool fromCurrent)
{
    // The buffer has one slot per field, but only data fields are copied from the row; lookup and
    // calculated fields are derived on read. An insert starts with every slot null and no field
    // marked changed.
    mBuffer = QVariantList(fieldCount());
    mChanged.assign(std::size_t(fieldCount()), false);
    if (fromCurrent)
        for (int i = 0; i < fieldCount(); ++i)
            if (mFields[std::size_t(i)].kind == FieldDef::Kind::Data)
                mBuffer[i] = readField(i, mCurrent, false);
    mModified = false;
}

void ResultSet::writeField(int fieldIndex, const QVariant &value)
{
    const FieldDef &def = mFields[std::size_t(fieldIndex)];
    if (def.kind == FieldDef::Kind::Calculated) {
        // Calculated fields take values only while calcFields runs for some row.
        if (mCalcPosition < 0)
            throw DbError(QStringLiteral("%1: вычисляемое поле «%2» задаётся только при расчёте")
                              .arg(mName, def.name));
        mCalcValues[fieldIndex] = coerce(def, value, mName);
        return;
    }
    if (def.kind == FieldDef::Kind::Lookup) {
        // Choosing a lookup value sets the key field it stands for.
        ResultSet *source = def.lookupDataSet;
        if (!source)
            return;
        QVariant key;
        if (!value.isNull()) {
            const int resultIndex = source->fieldIndex(def.lookupResultField);
            const int keyIndex = source->fieldIndex(def.lookupKeyField);
            for (qsizetype p = 0; p < source->recordCount() && resultIndex >= 0 && keyIndex >= 0;
                 ++p)
                if (source->readField(resultIndex, p, false).toString() == value.toString()) {
                    key = source->readField(keyIndex, p, false);
                    break;
                }
        }
        // The key is written through the data-field path, so the mode check, read-only check and
        // conversion apply to it.
        writeField(this->fieldIndex(def.keyField), key);
        return;
    }
    if (!isEditing())
        throw DbError(QStringLiteral("%1: набор данных не в режиме правки").arg(mName));
    if (def.readOnly)
        throw DbError(QStringLiteral("%1: поле «%2» только для чтения").arg(mName, def.name));
    const QVariant v = coerce(def, value, mName);
    mBuffer[fieldIndex] = v;
    // During an insert every written field counts as changed; during an edit a field counts only
    // if it differs from the stored value, so writing 5 back over a stored 5 clears its flag and
    // the UPDATE leaves it out.
    if (mState == State::Insert) {
        mChanged[std::size_t(fieldIndex)] = true;
    } else {
        mChanged[std::size_t(fieldIndex)] = !sameValue(readField(fieldIndex, mCurrent, false), v);
    }
    mModified = true;
    // mModified stays set even when every flag ends false; writeBack then sends nothing.
    emit rowChanged(mCurrent);
}

void ResultSet::edit()
{
    requireActive();
    if (isEditing())
        return;
    if (mReadOnly)
        throw DbError(QStringLiteral("%1: набор данных только для чтения").arg(mName));
    // Editing an empty set starts an insert instead, since there is no row to edit.
    if (mOrder.empty()) {
        insert();
        return;
    }
    startBuffer(true);
    setState(State::Edit);
}

void ResultSet::insert()
{
    requireActive();
    if (mReadOnly)
        throw DbError(QStringLiteral("%1: набор данных только для чтения").arg(mName));
    checkBrowseMode();
    // The new row goes before the current one, or at 0 when there is none, after any pending edit
    // has been settled.
    insertNew(mCurrent < 0 ? 0 : mCurrent);
}

void ResultSet::append()
{
    requireActive();
    if (mReadOnly)
        throw DbError(QStringLiteral("%1: набор данных только для чтения").arg(mName));
    checkBrowseMode();
    // append() places the new row after the last position.
    insertNew(recordCount());
}

void ResultSet::insertNew(qsizetype position)
{
    emit rowAboutToBeInserted(position);
    // The new store row is added at the end of mStore and only its entry in mOrder goes at the
    // given position, so existing store rows never move.
    mStore.appendRow();
    mOrder.insert(mOrder.begin() + position, qint32(mStore.rowCount() - 1));
    mCurrent = position;
    mBof = mEof = false;
    startBuffer(false);
    mState = State::Insert;
    emit rowInserted(position);
    // The row is announced before the state change, so views see it exist before they see insert
    // mode.
    emit stateChanged();
    emit currentChanged(mCurrent);
    if (afterInsert)
        afterInsert(*this);
}

bool ResultSet::postIfModified()
{
    // Returns whether a post actually ran.
    if (!isActive() || !isEditing() || !isModified())
        return false;
    post();
    return true;
}

void ResultSet::post()
{
    if (!isEditing())
        return;
    // beforePost may change the buffer or raise to stop the post. If writeBack raises, the buffer
    // and edit mode are kept so the user can correct the values or cancel; commitBuffer runs only
    // after the server accepted the change.
    if (beforePost)
        beforePost(*this);
    writeBack();
    commitBuffer();
    mModified = false;
    // Posted values may be keys other lookups index on, so the cached indexes are dropped.
    invalidateLookups();
    setState(State::Browse);
    emit rowChanged(mCurrent);
    if (afterPost)
        afterPost(*this);
}

void ResultSet::cancel()
{
    if (!isEditing())
        return;
    const bool inserting = mState == State::Insert;
    mBuffer.clear();
    mChanged.clear();
    mModified = false;
    // A cancelled insert removes its position from mOrder; the appended store row stays in mStore
    // unused, and the cursor stays at the same position or falls back to the last row.
    if (inserting) {
        const qsizetype position = mCurrent;
        emit rowAboutToBeRemoved(position);
        mOrder.erase(mOrder.begin() + position);
        mCurrent = mOrder.empty() ? -1 : qMin(position, recordCount() - 1);
        mState = State::Browse;
        emit rowRemoved(position);
        emit stateChanged();
        emit currentChanged(mCurrent);
    } else {
        setState(State::Browse);
        // For a cancelled edit, views are told to reread the row so they stop showing the
        // discarded values.
        emit rowChanged(mCurrent);
    }
}

void ResultSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    // A modified edit is posted and an untouched one cancelled, so an untouched new row disappears
    // without writing anything.
    if (mModified)
        post();
    else
        cancel();
}

void ResultSet::remove()
{
    requireActive();
    // Deleting a row that was never posted only discards it, without any SQL.
    if (mState == State::Insert) {
        cancel();
        return;
    }
    // An edit is dropped first, so the delete matches the row by its stored key values.
    if (mState == State::Edit)
        cancel();
    if (mOrder.empty())
        throw DbError(QStringLiteral("%1: нет записи для удаления").arg(mName));
    if (mReadOnly)
        throw DbError(QStringLiteral("%1: набор данных только для чтения").arg(mName));

    const QString table = updateTable();
    if (table.isEmpty())
        throw DbError(
            QStringLiteral("%1: не задана таблица или ключ для записи изменений").arg(mName));
    QStringList where;
    QVariantList keyValues;
    appendKeyCondition(table, where, keyValues);
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2")
                            .arg(bracket(table), where.join(QStringLiteral(" AND ")));
    const qint64 rows = mConnection.execute(sql, keyValues);
    // Zero rows deleted means the row is gone or its key changed on the server; the error is
    // raised and the local row is kept.
    if (rows == 0)
        throw DbError(
            QStringLiteral("Запись не найдена: её удалил или изменил другой пользователь. "
                           "Обновите данные."),
            sql);

    const qsizetype position = mCurrent;
    emit rowAboutToBeRemoved(position);
    // The store row stays in mStore; only its position disappears.
    mOrder.erase(mOrder.begin() + position);
    mCurrent = mOrder.empty() ? -1 : qMin(position, recordCount() - 1);
    mEof = mOrder.empty();
    invalidateLookups();
    emit rowRemoved(position);
    emit currentChanged(mCurrent);
}

// Adds a condition that the column still holds its value as read, so the UPDATE misses a row
// changed by another user; returns false for values that cannot be compared exactly. A date-time
// counts only in a wholeDays field holding null or a midnight value, and is sent as a date. Text
// counts only with a declared size of 1 to 4000, so size 0, -1 or 8000 is skipped; blobs never
// count.
bool ResultSet::appendHeldCondition(int fieldIndex, QStringList &where, QVariantList &values) const
{
    const FieldDef &def = mFields[std::size_t(fieldIndex)];
    QVariant original = readField(fieldIndex, mCurrent, false);
    switch (def.type) {
    case FieldType::DateTime: {
        const QDateTime held = original.toDateTime();
        if (!def.wholeDays || (!original.isNull() && held.time() != QTime(0, 0)))
            return false;
        if (!original.isNull())
            original = held.date();
        break;
    }
    case FieldType::String:
    case FieldType::WideString:
        // Long text (text, ntext, the max types) cannot be compared with "=" on the server.
        if (def.size <= 0 || def.size > 4000)
            return false;
        break;
    case FieldType::Blob:
    case FieldType::Unknown:
        return false;
    default:
        break;
    }
    if (original.isNull()) {
        where << QStringLiteral("%1 IS NULL").arg(bracket(def.name));
    } else {
        where << QStringLiteral("%1 = ?").arg(bracket(def.name));
        values << original;
    }
    return true;
}

bool ResultSet::readsUpdateTableColumns(const QString &table) const
{
    // True only for "SELECT * FROM table", optionally with a dbo prefix, naming the update table
    // in any case. "SELECT * FROM Items WHERE id = ?" qualifies; "SELECT * FROM Items, Types WHERE
    // ..." and "SELECT id, name FROM Items" do not.
    static const QRegularExpression selectAll(
        QStringLiteral(
            "^\\s*SELECT\\s+\\*\\s+FROM\\s+(?:\\[?dbo\\]?\\s*\\.\\s*)?\\[?([A-Za-z_]\\w*)\\]?"
            "(?:\\s|$)"),
        QRegularExpression::CaseInsensitiveOption);
    // Nor a join or a list of tables before the conditions: their columns are not the table's.
    static const QRegularExpression where(QStringLiteral("\\bWHERE\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression moreTables(QStringLiteral("\\bJOIN\\b|,"),
                                               QRegularExpression::CaseInsensitiveOption);
    const auto m = selectAll.match(mSql);
    // Only the text before the first WHERE is checked for JOIN or a comma, so a list such as "IN
    // (1, 2)" in the conditions does not disqualify the set.
    return m.hasMatch() && m.captured(1).compare(table, Qt::CaseInsensitive) == 0 &&
           !moreTables.match(mSql.section(where, 0, 0)).hasMatch();
}

void ResultSet::writeBack()
{
    const QString table = updateTable();
    if (table.isEmpty())
        throw DbError(QStringLiteral("%1: не задана таблица для записи изменений").arg(mName),
                      mSql);

    // Only data columns with non-null buffer values are sent, so the server's defaults fill the
    // rest; read-only and AutoInc columns are never sent.
    if (mState == State::Insert) {
        const QStringList keys = keyFields();
        // Only a single key can be server generated; with several keys the name is empty and
        // keyIndex is -1.
        const QString key = keys.size() == 1 ? keys.first() : QString();
        const int keyIndex = fieldIndex(key);
        QStringList columns;
        QVariantList values;
        for (int i = 0; i < fieldCount(); ++i) {
            const FieldDef &def = mFields[std::size_t(i)];
            if (def.kind != FieldDef::Kind::Data || def.readOnly || def.type == FieldType::AutoInc)
                continue;
            if (mBuffer[i].isNull())
                continue;
            columns << def.name;
            values << mBuffer[i];
        }
        // With a single AutoInc key, the connection inserts and returns the new key, which is put
        // into the buffer so commitBuffer stores it and later updates and deletes can find the
        // row.
        const bool serverKey =
            keyIndex >= 0 && mFields[std::size_t(keyIndex)].type == FieldType::AutoInc;
        if (serverKey) {
            mBuffer[keyIndex] =
                coerce(mFields[std::size_t(keyIndex)],
                       mConnection.insertReturningKey(table, columns, values, key), mName);
        } else {
            QStringList marks;
            for (QString &column : columns) {
                column = bracket(column);
                marks << QStringLiteral("?");
            }
            mConnection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(bracket(table), columns.join(QStringLiteral(", ")),
                                         marks.join(QStringLiteral(", "))),
                                values);
        }
        return;
    }

    // The SET values are collected apart from the WHERE values so they can be joined in the order
    // their placeholders appear in the statement.
    QStringList sets;
    QStringList where;
    QVariantList setValues;
    QVariantList whereValues;
    // The key condition comes first, so each row is matched at least by its key as read.
    appendKeyCondition(table, where, whereValues);
    bool changeCompared = false;
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldDef &def = mFields[std::size_t(i)];
        // Unchanged fields and fields without a column of their own are neither set nor compared
        // here.
        if (def.kind != FieldDef::Kind::Data || !mChanged[std::size_t(i)])
            continue;
        sets << QStringLiteral("%1 = ?").arg(bracket(def.name));
        setValues << mBuffer[i];
        // A date-time is not compared: SQL Server keeps it to 1/300 s, and the value read back
        // and sent as a more precise type would not equal it, so an ordinary save of a time
        // stamp would be refused as a conflict. The key and the other changed columns still
        // catch another user's change (the other read columns, below, when only date-times
        // changed). A whole day (or none) in a whole-day field is kept
        // exactly, so it is compared; it is sent as a date, which the server widens to the
        // column's type at midnight, rather than as a more precise type the column is widened to.
        if (appendHeldCondition(i, where, whereValues))
            changeCompared = true;
    }
    // An edit that changed nothing sends no statement.
    if (sets.isEmpty())
        return;
    // When only date-times that cannot be compared changed, the key alone would let the post
    // overwrite whatever another user did to the row meanwhile: the row must then still hold
    // every other column as read. Only a set that reads the table's own columns (SELECT * from
    // it) knows them; a procedure's result may hold columns the table has not.
    if (!changeCompared && readsUpdateTableColumns(table)) {
        const QStringList keys = keyFields();
        for (int i = 0; i < fieldCount(); ++i) {
            const FieldDef &def = mFields[std::size_t(i)];
            if (def.kind == FieldDef::Kind::Data && def.column >= 0 && !mChanged[std::size_t(i)] &&
                !keys.contains(def.name, Qt::CaseInsensitive))
                appendHeldCondition(i, where, whereValues);
        }
    }
    if (sets.isEmpty())
        return;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(bracket(table), sets.join(QStringLiteral(", ")),
                                 where.join(QStringLiteral(" AND ")));
    // The parameter order matches the placeholders: the SET values first, then the WHERE values.
    const qint64 rows = mConnection.execute(sql, setValues + whereValues);
    // Zero rows updated is raised as a conflict; since post() stops before commitBuffer, the
    // user's values stay in the buffer.
    if (rows == 0)
        throw DbError(QStringLiteral("Запись изменена или удалена другим пользователем после того, "
                                     "как была прочитана. Ваши изменения не сохранены: обновите "
                                     "данные и внесите их снова."),
                      sql);
}

// Copies the posted buffer into the current store row, so the stored row holds exactly what the
// server accepted, including a new server key; fields without a stored column are skipped.
void ResultSet::commitBuffer()
{
    Cell *row = mStore.row(mOrder[std::size_t(mCurrent)]);
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldDef &def = mFields[std::size_t(i)];
        if (def.kind == FieldDef::Kind::Data && def.column >= 0)
            mStore.setVariant(row[def.column], mBuffer[i]);
    }
    mBuffer.clear();
    mChanged.clear();
}

// Like value() but ignores the edit buffer: the value as last read or posted.
QVariant ResultSet::storedValue(qsizetype position, int fieldIndex) const
{
    if (position < 0 || position >= recordCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    return readField(fieldIndex, position, false);
}
