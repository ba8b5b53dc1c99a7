/*
 * Implements the tagged cell's conversions, the bump arena that holds text and binary bytes, and
 * the chunked row store that back ends fill through RowWriter. A row is appended as null cells and
 * then set cell by cell; text and bytes are copied into the arena, and the cell keeps only pointer
 * and length. reset and clear drop every chunk and block at once, so a cell or text pointer taken
 * before them must not be used after. Date-times are kept as text and parsed back by trying a list
 * of formats.
 */
#include "rowstore.h"

#include <QDateTime>

#include <cstring>

QString Cell::text() const
{
    switch (tag) {
    case Null:
        return {};
    case Int:
        return QString::number(i);
    case Real:
        // Fifteen significant digits, so 0.1 reads "0.1" rather than its full binary expansion.
        return QString::number(d, 'g', 15);
    case Text:
    // Binary cells are decoded as UTF-8 as well.
    case Bytes:
        return QString::fromUtf8(p, qsizetype(length));
    }
    return {};
}

QByteArray Cell::bytes() const
{
    if (tag == Text || tag == Bytes)
        return QByteArray(p, qsizetype(length));
    if (tag == Null)
        return {};
    // Numbers come back as their text: an Int 42 gives "42".
    return text().toUtf8();
}

double Cell::textToDouble() const
{
    // Only Text is parsed, without copying its bytes; Bytes give 0, as does text that is no
    // number.
    if (tag == Text)
        return QByteArray::fromRawData(p, qsizetype(length)).toDouble();
    return 0.0;
}

qint64 Cell::toInt() const
{
    switch (tag) {
    case Int:
        return i;
    case Real:
        return qRound64(d);
    case Text: {
        bool ok = false;
        const QByteArray raw = QByteArray::fromRawData(p, qsizetype(length));
        // Whole-number text is read exactly after trimming; otherwise it is parsed as a real and
        // rounded, so "2.6" gives 3 and "abc" gives 0.
        const qint64 v = raw.trimmed().toLongLong(&ok);
        return ok ? v : qRound64(raw.toDouble());
    }
    default:
        return 0;
    }
}

QVariant Cell::toVariant() const
{
    switch (tag) {
    case Null:
        return {};
    case Int:
        return QVariant(i);
    case Real:
        return QVariant(d);
    case Text:
        return QVariant(text());
    case Bytes:
        return QVariant(bytes());
    }
    return {};
}

const char *TextArena::store(const char *data, std::size_t size)
{
    // A zero-length value takes no arena room; a literal is returned instead.
    if (size == 0)
        return "";
    // Over a quarter block, that is 16384 bytes.
    if (size > kBlockSize / 4) {
        // Large values get a block of their own so that the current block keeps its room.
        auto block = std::make_unique_for_overwrite<char[]>(size);
        std::memcpy(block.get(), data, size);
        const char *p = block.get();
        // Inserted before the last block so that back() stays the block mCursor points into; with
        // no blocks yet it becomes the only one.
        mBlocks.insert(mBlocks.end() - (mBlocks.empty() ? 0 : 1), std::move(block));
        mReserved += size;
        return p;
    }
    if (size > mLeft) {
        // Each block doubles what is reserved so far, up to kBlockSize.
        const std::size_t blockSize = qBound(qMax(kFirstBlockSize, size), mReserved, kBlockSize);
        mBlocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
        mCursor = mBlocks.back().get();
        mLeft = blockSize;
        mReserved += blockSize;
    }
    char *p = mCursor;
    std::memcpy(p, data, size);
    mCursor += size;
    mLeft -= size;
    return p;
}

void TextArena::clear()
{
    // Frees every block, so all pointers stored so far dangle; mReserved back at 0 makes the next
    // block a first-size one again.
    mBlocks.clear();
    mCursor = nullptr;
    mLeft = 0;
    mReserved = 0;
}

RowStore::RowStore(int columns) : mColumns(columns) {}

void RowStore::reset(int columns)
{
    // Drops all rows and text; the first chunk starts again at 16 rows.
    mChunks.clear();
    mFirstChunkRows = 0;
    mArena.clear();
    mRows = 0;
    mColumns = columns;
}

Cell *RowStore::appendRow()
{
    // At least one cell per row is allocated, so chunk sizes stay non-zero with no columns.
    const std::size_t width = std::size_t(qMax(mColumns, 1));
    // kChunkRows is a power of two (1024), so the mask is the remainder: row 1500 is row 476 of
    // chunk 1.
    const qsizetype inChunk = mRows & (kChunkRows - 1);
    if (mRows < kChunkRows) {
        if (mRows == mFirstChunkRows) {
            // The first chunk grows by doubling; row() needs no change, as its rows keep their
            // offsets. Cells are written before they are read, so the chunk is not zeroed.
            const qsizetype rows = qMin(qMax(kFirstChunkRows, mFirstChunkRows * 2), kChunkRows);
            auto chunk = std::make_unique_for_overwrite<Cell[]>(std::size_t(rows) * width);
            if (!mChunks.empty())
                std::memcpy(static_cast<void *>(chunk.get()), mChunks.front().get(),
                            std::size_t(mRows) * width * sizeof(Cell));
            if (mChunks.empty())
                mChunks.push_back(std::move(chunk));
            else
                mChunks.front() = std::move(chunk);
            mFirstChunkRows = rows;
        }
    } else if (inChunk == 0) {
        // A new full chunk each time the row index reaches a multiple of 1024; earlier chunks are
        // never moved.
        mChunks.push_back(std::make_unique_for_overwrite<Cell[]>(std::size_t(kChunkRows) * width));
    }
    // back() is this row's chunk: before 1024 rows there is only one, after that a new one was
    // pushed whenever inChunk is 0.
    Cell *r = mChunks.back().get() + inChunk * mColumns;
    for (int c = 0; c < mColumns; ++c)
        r[c].tag = Cell::Null;
    ++mRows;
    return r;
}

void RowStore::setText(Cell &c, const char *utf8, std::size_t size)
{
    c.p = mArena.store(utf8, size);
    c.length = std::uint32_t(size);
    c.tag = Cell::Text;
}

void RowStore::setBytes(Cell &c, const char *data, std::size_t size)
{
    c.p = mArena.store(data, size);
    c.length = std::uint32_t(size);
    c.tag = Cell::Bytes;
}

void RowStore::setVariant(Cell &c, const QVariant &value)
{
    // A null variant of any type, and an invalid one, gives a Null cell.
    if (value.isNull() || !value.isValid()) {
        c.tag = Cell::Null;
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Booleans become Int 0 or 1.
        setInt(c, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        setInt(c, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        setReal(c, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        setBytes(c, b.constData(), std::size_t(b.size()));
        break;
    }
    case QMetaType::QDateTime: {
        const QByteArray t = dateTimeToStoreText(value.toDateTime()).toUtf8();
        setText(c, t.constData(), std::size_t(t.size()));
        break;
    }
    case QMetaType::QDate: {
        // A date is stored as the start of its day, in the same text form as a date-time.
        const QByteArray t = dateTimeToStoreText(value.toDate().startOfDay()).toUtf8();
        setText(c, t.constData(), std::size_t(t.size()));
        break;
    }
    default: {
        // Any other type is kept as its string form.
        const QByteArray t = value.toString().toUtf8();
        setText(c, t.constData(), std::size_t(t.size()));
        break;
    }
    }
}

std::size_t RowStore::bytesReserved() const
{
    // Counts allocated row slots, not rows: the first chunk's capacity plus 1024 for each further
    // chunk, so 1500 rows hold 1024 + 1024 slots.
    const std::size_t chunkRows =
        mChunks.empty()
            ? 0
            : std::size_t(mFirstChunkRows) + (mChunks.size() - 1) * std::size_t(kChunkRows);
    // Each slot is one 16-byte cell per column, plus whatever the arena has reserved.
    return chunkRows * std::size_t(qMax(mColumns, 1)) * sizeof(Cell) + mArena.bytesReserved();
}

QString dateTimeToStoreText(const QDateTime &dt)
{
    // Millisecond precision; no time zone is written.
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QDateTime dateTimeFromStoreText(const QString &text)
{
    const QString t = text.trimmed();
    // Tried in order, so text written by dateTimeToStoreText matches the first; text with a 'T'
    // separator, without milliseconds or seconds, or with a date alone falls to the later ones.
    for (const char *format :
         {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    // Last, Qt's ISO parser; an invalid QDateTime when nothing matches.
    return QDateTime::fromString(t, Qt::ISODateWithMs);
}
