/*
 * Reads and writes the little-endian fields of TDS message bodies, checking bounds on reads and
 * batching writes. TdsReader moves a cursor over a borrowed byte array. Each read calls need()
 * first, so a short message throws TdsProtocolError and leaves the cursor where it was. TdsWriter
 * gathers fields in its fixed stage array and moves them into the body in flush(). growBody,
 * patchU16 and data() all flush before touching the body, so staged bytes keep their order.
 */
#include "tdsbuffer.h"

#include <QSysInfo>
#include <QtEndian>

void TdsReader::need(qsizetype n) const
{
    // A negative count is refused too, so a length taken from the message cannot move the cursor
    // backwards.
    if (n < 0 || mAt + n > mData.size())
        throw TdsProtocolError("TDS message ends before its fields");
}

void TdsReader::seek(qsizetype at)
{
    // Unlike need(), the end itself is a valid position: seeking to size() leaves atEnd() true.
    if (at < 0 || at > mData.size())
        throw TdsProtocolError("TDS offset outside the message");
    mAt = at;
}

void TdsReader::skip(qsizetype n)
{
    need(n);
    mAt += n;
}

quint8 TdsReader::u8()
{
    need(1);
    return quint8(mData[mAt++]);
}

quint16 TdsReader::u16()
{
    need(2);
    const quint16 v = qFromLittleEndian<quint16>(mData.constData() + mAt);
    mAt += 2;
    return v;
}

quint32 TdsReader::u32()
{
    need(4);
    const quint32 v = qFromLittleEndian<quint32>(mData.constData() + mAt);
    mAt += 4;
    return v;
}

quint64 TdsReader::u64()
{
    need(8);
    const quint64 v = qFromLittleEndian<quint64>(mData.constData() + mAt);
    mAt += 8;
    return v;
}

quint16 TdsReader::u16be()
{
    need(2);
    const quint16 v = qFromBigEndian<quint16>(mData.constData() + mAt);
    mAt += 2;
    return v;
}

QByteArray TdsReader::bytes(qsizetype n)
{
    need(n);
    const QByteArray b = mData.mid(mAt, n);
    mAt += n;
    return b;
}

QString TdsReader::ucs2(qsizetype chars)
{
    // Checked before the string is sized, so a count larger than the message throws before
    // anything is allocated.
    need(chars * 2);
    QString text(chars, Qt::Uninitialized);
    for (qsizetype i = 0; i < chars; ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(mData.constData() + mAt + 2 * i));
    mAt += chars * 2;
    return text;
}

void TdsWriter::flush() const
{
    if (mStaged == 0)
        return;
    mData.append(mStage, mStaged);
    mStaged = 0;
}

char *TdsWriter::growBody(qsizetype size)
{
    flush();
    const qsizetype at = mData.size();
    mData.resize(at + size);
    return mData.data() + at;
}

void TdsWriter::ucs2(const QString &text)
{
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // UTF-16LE is how the text is held already.
        bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    } else {
        for (const QChar c : text)
            u16(c.unicode());
    }
}

void TdsWriter::bVarchar(const QString &text)
{
    // Longer text is cut so the one-byte count matches the characters written: 300 characters send
    // a count of 255 and 255 characters.
    const QString t = text.left(255);
    u8(quint8(t.size()));
    ucs2(t);
}

void TdsWriter::usVarchar(const QString &text)
{
    const QString t = text.left(65535);
    u16(quint16(t.size()));
    ucs2(t);
}

void TdsWriter::patchU16(qsizetype at, quint16 v)
{
    // Flushing first moves the staged bytes into mData, so a position taken earlier from size()
    // lies inside the array.
    flush();
    qToLittleEndian(v, mData.data() + at);
}
