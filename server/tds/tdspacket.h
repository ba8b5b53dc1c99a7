#pragma once

#include <limits>

#include <QByteArray>
#include <QList>

// The TDS packet, the unit on the wire. Every message (a request of the client, the server's
// token stream) is cut into packets of at most the negotiated packet size:
//
//   offset 0  type      1 byte   message kind (TdsPacket::Type)
//          1  status    1 byte   0x01 end of message; 0x02 ignore this message
//          2  length    2 bytes  big-endian, the packet's size including this 8-byte header
//          4  spid      2 bytes  big-endian, the server process id (0 from the client)
//          6  packet id 1 byte   counts packets of a message, modulo 256
//          7  window    1 byte   always 0
//          8  data      length - 8 bytes
namespace TdsPacket {

enum Type : quint8
{
    SqlBatch = 1,
    Rpc = 3,
    TabularResult = 4,
    Attention = 6,
    BulkLoad = 7,
    TransactionManager = 14,
    Login7 = 16,
    Sspi = 17,
    PreLogin = 18,
};

enum Status : quint8
{
    EndOfMessage = 0x01,
    Ignore = 0x02,
    ResetConnection = 0x08,
    ResetConnectionKeepTransaction = 0x10,
};

constexpr int kHeaderSize = 8;
constexpr int kMinimumSize = 512;
constexpr int kMaximumSize = 32767;
// The largest message before login: a pre-login or a LOGIN7, whose texts its 16-bit offsets
// reach.
constexpr qsizetype kLoginMessageSize = 128 * 1024;

// One whole message gathered from its packets.
struct Message
{
    quint8 type = 0;
    quint8 status = 0; // of the last packet, with the reset bits of the first
    QByteArray data;
};

// Gathers messages from the bytes of a stream as they arrive.
class Assembler
{
public:
    void append(const QByteArray &bytes) { mBuffer.append(bytes); }
    // Bytes received and not yet taken into a message.
    qsizetype buffered() const { return mBuffer.size(); }
    // The largest packet (the negotiated size) and message the client may send.
    void setLimits(int packetSize, qsizetype messageSize);
    // Takes the next complete message; false while its last packet has not arrived. A message
    // the client abandoned is taken too, with Ignore in its status: the client waits for its
    // acknowledgement. Throws TdsProtocolError on a packet whose length cannot be, one larger
    // than the negotiated size, or a message beyond its limit.
    bool take(Message &message);
    // Whether an attention has arrived and not been taken yet (the client cancels the request
    // being answered); takes it when it has.
    bool takeAttention();
    // The longest message take() gathers (0: no bound); a longer one is refused with
    // TdsProtocolError as soon as its packets pass the bound, before the rest arrives.
    void setMessageLimit(qsizetype bytes)
    {
        mMessageSize = bytes > 0 ? bytes : std::numeric_limits<qsizetype>::max();
    }

private:
    QByteArray mBuffer;
    Message mPending;
    int mPacketSize = kMaximumSize;
    qsizetype mMessageSize = kLoginMessageSize;
};

// Cuts a message into packets of at most packetSize bytes.
QByteArray frame(quint8 type, const QByteArray &data, int packetSize, quint16 spid);

} // namespace TdsPacket
