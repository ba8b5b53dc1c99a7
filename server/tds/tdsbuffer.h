#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <stdexcept>

// A request the server cannot read: the session answers it by closing the connection, as SQL
// Server does with a malformed packet.
class TdsProtocolError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the little-endian fields of a TDS message body. Every read checks the bounds, so a
// short or lying message raises TdsProtocolError instead of reading past its end.
class TdsReader
{
public:
    explicit TdsReader(const QByteArray &data, qsizetype at = 0) : mData(data), mAt(at) {}

    qsizetype position() const { return mAt; }
    qsizetype remaining() const { return mData.size() - mAt; }
    bool atEnd() const { return mAt >= mData.size(); }
    void seek(qsizetype at);
    void skip(qsizetype n);

    quint8 u8();
    quint16 u16();
    quint32 u32();
    quint64 u64();
    quint16 u16be();
    QByteArray bytes(qsizetype n);
    // UTF-16LE text of n characters.
    QString ucs2(qsizetype chars);
    // Text with a one-byte (B_VARCHAR) or two-byte (US_VARCHAR) character count.
    QString bVarchar() { return ucs2(u8()); }
    QString usVarchar() { return ucs2(u16()); }

private:
    void need(qsizetype n) const;

    const QByteArray &mData;
    qsizetype mAt;
};

// Appends little-endian fields to a TDS message body. A result streams millions of small
// fields, so they are gathered in a small buffer of the writer's own, written inline, and moved
// to the body in blocks; data() and size() see them all.
class TdsWriter
{
public:
    QByteArray &data()
    {
        flush();
        return mData;
    }
    const QByteArray &data() const
    {
        flush();
        return mData;
    }
    qsizetype size() const { return mData.size() + mStaged; }

    void u8(quint8 v) { stage(&v, 1); }
    void u16(quint16 v) { put(qToLittleEndian(v)); }
    void u32(quint32 v) { put(qToLittleEndian(v)); }
    void u64(quint64 v) { put(qToLittleEndian(v)); }
    void u16be(quint16 v) { put(qToBigEndian(v)); }
    void u32be(quint32 v) { put(qToBigEndian(v)); }
    void bytes(const QByteArray &b) { bytes(b.constData(), b.size()); }
    void bytes(const char *data, qsizetype size)
    {
        if (size <= kStage - mStaged) {
            stage(data, size);
            return;
        }
        flush();
        mData.append(data, size);
    }
    // Room for size bytes at the end, to be written before the next call.
    char *grow(qsizetype size)
    {
        if (size <= kStage - mStaged) {
            char *at = mStage + mStaged;
            mStaged += size;
            return at;
        }
        return growBody(size);
    }
    void ucs2(const QString &text);
    void bVarchar(const QString &text);  // at most 255 characters
    void usVarchar(const QString &text); // at most 65535 characters
    // Writes a 16-bit value at an earlier position (a length known only afterwards).
    void patchU16(qsizetype at, quint16 v);

private:
    static constexpr qsizetype kStage = 8192;

    template <typename T> void put(T v) { stage(&v, sizeof v); }
    void stage(const void *data, qsizetype size)
    {
        if (size > kStage - mStaged)
            flush();
        std::memcpy(mStage + mStaged, data, std::size_t(size));
        mStaged += size;
    }
    void flush() const;
    char *growBody(qsizetype size);

    mutable QByteArray mData;
    mutable qsizetype mStaged = 0;
    mutable char mStage[kStage];
};
