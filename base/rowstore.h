#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

// One stored value: a small tagged cell. Text and binary values point into the store's arena,
// so a cell never owns memory and rows can be kept in large flat chunks.
struct Cell
{
    enum Tag : std::uint8_t
    {
        Null,
        Int,
        Real,
        Text,
        Bytes
    };

    union {
        qint64 i;
        double d;
        const char *p;
    };
    std::uint32_t length;
    Tag tag;

    bool isNull() const { return tag == Null; }
    QString text() const;     // Text as UTF-8 decoded; numbers formatted; empty for null
    QByteArray bytes() const; // raw bytes of Text or Bytes
    // 0 for null or text that is no number. Inline for numbers: footers call it for every cell.
    double toDouble() const
    {
        if (tag == Real)
            return d;
        if (tag == Int)
            return double(i);
        return tag == Null ? 0.0 : textToDouble();
    }
    qint64 toInt() const; // 0 for null; reals rounded
    QVariant toVariant() const;

private:
    double textToDouble() const;
};
static_assert(sizeof(Cell) == 16, "a cell is two machine words");

// Bump allocator for the bytes of text and binary cells. Blocks are never moved, so pointers
// into them stay valid for the store's lifetime. Blocks grow from small to kBlockSize, so that a
// result of a few rows does not hold a large block.
class TextArena
{
public:
    const char *store(const char *data, std::size_t size);
    void clear();
    std::size_t bytesReserved() const { return mReserved; }

private:
    static constexpr std::size_t kFirstBlockSize = 1024;
    static constexpr std::size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> mBlocks;
    char *mCursor = nullptr;
    std::size_t mLeft = 0;
    std::size_t mReserved = 0;
};

// Rows of cells in chunks of kChunkRows rows: a large result never copies what is already stored.
// Only the first chunk starts small and doubles up to kChunkRows (copying at most one chunk), so
// that the many small results a window keeps open hold little memory. A cell pointer is
// therefore valid until the next appendRow.
class RowStore
{
public:
    static constexpr int kChunkShift = 10;
    static constexpr qsizetype kChunkRows = qsizetype(1) << kChunkShift;

    explicit RowStore(int columns = 0);

    void reset(int columns);
    int columnCount() const { return mColumns; }
    qsizetype rowCount() const { return mRows; }

    // Appends a row of null cells and returns it.
    Cell *appendRow();
    Cell *row(qsizetype r)
    {
        return mChunks[r >> kChunkShift].get() + (r & (kChunkRows - 1)) * mColumns;
    }
    const Cell *row(qsizetype r) const
    {
        return mChunks[r >> kChunkShift].get() + (r & (kChunkRows - 1)) * mColumns;
    }

    void setNull(Cell &c) { c.tag = Cell::Null; }
    void setInt(Cell &c, qint64 v)
    {
        c.i = v;
        c.tag = Cell::Int;
    }
    void setReal(Cell &c, double v)
    {
        c.d = v;
        c.tag = Cell::Real;
    }
    void setText(Cell &c, const char *utf8, std::size_t size);
    void setBytes(Cell &c, const char *data, std::size_t size);
    // Stores a value given as a variant: numbers stay numbers, dates become ISO text.
    void setVariant(Cell &c, const QVariant &value);

    std::size_t bytesReserved() const;

private:
    int mColumns = 0;
    qsizetype mRows = 0;
    static constexpr qsizetype kFirstChunkRows = 16;

    std::vector<std::unique_ptr<Cell[]>> mChunks;
    qsizetype mFirstChunkRows = 0; // rows the first chunk has room for
    TextArena mArena;
};

// What a back end's cursor fills: the cells of one fetched row.
class RowWriter
{
public:
    RowWriter(RowStore &store, Cell *row) : mStore(store), mRow(row) {}

    void setNull(int c) { mRow[c].tag = Cell::Null; }
    void setInt(int c, qint64 v) { mStore.setInt(mRow[c], v); }
    void setReal(int c, double v) { mStore.setReal(mRow[c], v); }
    void setText(int c, const char *utf8, std::size_t size) { mStore.setText(mRow[c], utf8, size); }
    void setBytes(int c, const char *data, std::size_t size)
    {
        mStore.setBytes(mRow[c], data, size);
    }
    void setVariant(int c, const QVariant &v) { mStore.setVariant(mRow[c], v); }

private:
    RowStore &mStore;
    Cell *mRow;
};

// Text form of date-times as the store keeps them: "yyyy-MM-dd HH:mm:ss.zzz".
QString dateTimeToStoreText(const QDateTime &dt);
QDateTime dateTimeFromStoreText(const QString &text);
