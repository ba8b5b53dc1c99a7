/*
 * Reassembles TDS messages from a byte stream and cuts outgoing messages into packets. Assembler
 * keeps received bytes in mBuffer and a partly gathered message in mPending. take() consumes whole
 * packets into mPending until one carries EndOfMessage. takeAttention() pulls an attention packet
 * out of the buffer without consuming the others.
 */
#include "tdspacket.h"

#include "tdsbuffer.h"

#include <QtEndian>

namespace TdsPacket {

void Assembler::setLimits(int packetSize, qsizetype messageSize)
{
    mPacketSize = packetSize;
    mMessageSize = messageSize;
}

bool Assembler::take(Message &message)
{
    while (mBuffer.size() >= kHeaderSize) {
        const auto *header = reinterpret_cast<const uchar *>(mBuffer.constData());
        const int length = qFromBigEndian<quint16>(header + 2);
        // The length is checked before waiting for the rest, so a bad header fails at once instead
        // of stalling.
        if (length < kHeaderSize || length > kMaximumSize)
            throw TdsProtocolError("TDS packet of impossible length");
        if (length > mPacketSize)
            throw TdsProtocolError("TDS packet larger than the negotiated packet size");
        if (mBuffer.size() < length)
            return false;
        const quint8 type = header[0];
        const quint8 status = header[1];
        if (!mPending.data.isEmpty() && mPending.type != type && type != Attention)
            throw TdsProtocolError("TDS packets of two messages interleaved");
        // An attention may arrive while a request is still incomplete; it stands alone.
        if (type == Attention) {
            mBuffer.remove(0, length);
            message = Message{Attention, status, {}};
            return true;
        }
        // On a message's first packet (nothing pending, type still 0) the reset bits come from
        // that packet; later packets keep the first packet's bits.
        const quint8 resetBits =
            mPending.data.isEmpty() && mPending.type == 0
                ? status & (ResetConnection | ResetConnectionKeepTransaction)
                : mPending.status & (ResetConnection | ResetConnectionKeepTransaction);
        // Checked before appending, so an oversized message is refused without growing mPending;
        // each packet adds its length minus the 8-byte header.
        if (mPending.data.size() + length - kHeaderSize > mMessageSize)
            throw TdsProtocolError("TDS message larger than the server accepts");
        mPending.type = type;
        mPending.status = status | resetBits;
        mPending.data.append(mBuffer.constData() + kHeaderSize, length - kHeaderSize);
        mBuffer.remove(0, length);
        if (status & EndOfMessage) {
            message = std::move(mPending);
            mPending = Message{};
            return true;
        }
    }
    return false;
}

bool Assembler::takeAttention()
{
    qsizetype at = 0;
    while (at + kHeaderSize <= mBuffer.size()) {
        const auto *header = reinterpret_cast<const uchar *>(mBuffer.constData() + at);
        const int length = qFromBigEndian<quint16>(header + 2);
        // Gives up at a packet not fully received or of impossible length, leaving take() to
        // report the latter.
        if (length < kHeaderSize || at + length > mBuffer.size())
            return false;
        if (header[0] == Attention) {
            mBuffer.remove(at, length);
            return true;
        }
        at += length;
    }
    return false;
}

QByteArray frame(quint8 type, const QByteArray &data, int packetSize, quint16 spid)
{
    const int room = packetSize - kHeaderSize;
    QByteArray out;
    out.reserve(data.size() + (data.size() / room + 1) * kHeaderSize);
    qsizetype at = 0;
    quint8 id = 1;
    // A do-while, so an empty body still goes out as one 8-byte packet marked EndOfMessage. With
    // 10000 bytes and packet size 4096, room is 4088 and the packets carry 4088, 4088 and 1824
    // bytes, with ids 1, 2 and 3.
    do {
        const qsizetype n = qMin<qsizetype>(room, data.size() - at);
        const bool last = at + n >= data.size();
        char header[kHeaderSize];
        header[0] = char(type);
        header[1] = char(last ? EndOfMessage : 0);
        qToBigEndian(quint16(n + kHeaderSize), header + 2);
        qToBigEndian(spid, header + 4);
        header[6] = char(id++);
        header[7] = 0;
        out.append(header, kHeaderSize);
        out.append(data.constData() + at, n);
        at += n;
    } while (at < data.size());
    return out;
}

} // namespace TdsPacket
