/*
 * Decodes the bodies of the SQL batch, RPC and transaction manager requests. Each begins with
 * readHeaders, which consumes ALL_HEADERS, keeps the transaction descriptor and leaves the reader
 * at the request's own data. sqlBatch reads the rest as text, rpc splits it into calls and their
 * parameters, and transaction reads the request type and name.
 */
#include "requests.h"

#include "tdsbuffer.h"

namespace TdsRequest {

Headers readHeaders(TdsReader &in)
{
    Headers headers;
    const qsizetype start = in.position();
    const quint32 total = in.u32();
    // A total under 4 cannot count its own 4 bytes, so the reader rewinds and those bytes are read
    // as request data.
    if (total < 4) {
        in.seek(start); // a request without headers (older clients)
        return headers;
    }
    while (in.position() < start + qsizetype(total)) {
        const qsizetype at = in.position();
        const quint32 length = in.u32();
        const quint16 type = in.u16();
        if (type == 2)
            headers.transaction = in.u64();
        // A length under 6 would not reach past its own length and type fields, and the loop could
        // not advance.
        if (length < 6)
            throw TdsProtocolError("ALL_HEADERS header of impossible length");
        // Seeking from the header's start also skips data left unread, such as the count of
        // outstanding requests.
        in.seek(at + length);
    }
    return headers;
}

QString sqlBatch(const QByteArray &body)
{
    TdsReader in(body);
    readHeaders(in);
    // An odd last byte is left unread.
    return in.ucs2(in.remaining() / 2);
}

QList<Call> rpc(const QByteArray &body)
{
    TdsReader in(body);
    readHeaders(in);
    QList<Call> calls;
    while (!in.atEnd()) {
        Call call;
        const quint16 nameLength = in.u16();
        if (nameLength == 0xFFFF)
            call.procId = in.u16();
        else
            call.procedure = in.ucs2(nameLength);
        in.u16(); // option flags
        while (!in.atEnd()) {
            const qsizetype at = in.position();
            // The byte is consumed when it separates calls; otherwise the reader rewinds so the
            // parameter's name is read from it.
            const quint8 next = in.u8();
            if (next == 0xFF || next == 0x80)
                break; // the next call of the batch
            in.seek(at);
            Parameter p;
            p.name = in.bVarchar();
            p.output = in.u8() & 0x01;
            const qsizetype typeAt = in.position();
            p.value = TdsType::readTypedValue(in);
            // Only output parameters keep their raw TYPE_INFO and value bytes.
            if (p.output)
                p.typeAndValue = body.mid(typeAt, in.position() - typeAt);
            call.parameters.append(std::move(p));
        }
        calls.append(std::move(call));
    }
    return calls;
}

namespace {

QString byteLengthName(TdsReader &in)
{
    const quint8 bytes = in.u8();
    const QString name = in.ucs2(bytes / 2);
    // An odd byte length leaves a byte that is not part of any character, which is skipped.
    in.skip(bytes % 2);
    return name;
}

} // namespace

Transaction transaction(const QByteArray &body)
{
    TdsReader in(body);
    readHeaders(in);
    Transaction t;
    t.kind = in.u16();
    if (t.kind == Transaction::Begin) {
        in.u8(); // isolation level
        t.name = byteLengthName(in);
    } else if (t.kind == Transaction::Commit || t.kind == Transaction::Rollback ||
               t.kind == Transaction::Save) {
        t.name = byteLengthName(in);
        // The flag is read only when bytes remain; the new transaction's isolation level and name
        // are not read.
        if (t.kind != Transaction::Save && !in.atEnd())
            t.beginNew = in.u8() & 0x01;
    }
    return t;
}

} // namespace TdsRequest
