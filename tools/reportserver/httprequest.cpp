/*
 * Parses the head of one HTTP request from the bytes received so far. readHttpHead() checks the
 * request line, then each header line, against HttpLimits and the character rules above. It
 * returns Incomplete while more bytes may still fit, Refused with a status at the first violation,
 * or Complete with the count of bytes used. HttpRequest's helpers then look up headers without
 * regard to case.
 */
#include "httprequest.h"

namespace {

// RFC 9110 token characters: what a method and a header name are made of.
bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        static const QByteArray marks = QByteArrayLiteral("!#$%&'*+-.^_`|~");
        if (!alnum && !marks.contains(c))
            return false;
    }
    return true;
}

// A field value may hold visible characters, spaces, tabs and bytes of UTF-8 text, never NUL,
// CR, LF or another control character.
bool isFieldValue(const QByteArray &text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 text is accepted. Tab is the only control character
        // allowed, and DEL is refused.
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            return false;
    }
    return true;
}

HttpHead refused(int status)
{
    HttpHead head;
    head.state = HttpHead::State::Refused;
    head.status = status;
    return head;
}

// Taken by value, so chopping the CR leaves the caller's bytes alone. A line with no CR comes back
// unchanged, which is how bare LF line ends are accepted.
QByteArray withoutCr(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    // Only the first match is returned; a repeated header shows up through count().
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

int HttpRequest::count(const QByteArray &name) const
{
    int n = 0;
    for (const auto &header : headers)
        n += header.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return n;
}

bool HttpRequest::closesConnection() const
{
    if (version != "HTTP/1.1")
        return true;
    for (const QByteArray &option : header("Connection").split(','))
        if (option.trimmed().compare("close", Qt::CaseInsensitive) == 0)
            return true;
    const QByteArray length = header("Content-Length").trimmed();
    // The body is never read. So any Transfer-Encoding, or a Content-Length other than empty or
    // "0", closes the connection rather than letting the body be taken as the next request.
    return count("Transfer-Encoding") > 0 || (!length.isEmpty() && length != "0");
}

HttpHead readHttpHead(const QByteArray &input, const HttpLimits &limits)
{
    qsizetype start = 0;
    while (start < input.size() && (input[start] == '\r' || input[start] == '\n'))
        ++start;
    const qsizetype lineEnd = input.indexOf('\n', start);
    // With no line end yet, the bytes after the skipped blank lines decide. More than requestLine
    // (8192 by default) is refused at once; fewer means waiting for more input.
    if (lineEnd < 0)
        return input.size() - start > limits.requestLine ? refused(414) : HttpHead{};
    if (lineEnd - start > limits.requestLine)
        return refused(414);

    HttpHead head;
    HttpRequest &request = head.request;
    const QList<QByteArray> parts = withoutCr(input.mid(start, lineEnd - start)).split(' ');
    // Splitting on single spaces means a double space yields an empty part and a fourth element,
    // so the line is refused with 400.
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/'))
        return refused(400);
    for (const char c : parts[1])
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return refused(400);
    request.method = parts[0];
    request.target = parts[1];
    request.version = parts[2];
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") {
        static const QByteArray versionPrefix = QByteArrayLiteral("HTTP/");
        return request.version.startsWith(versionPrefix) ? refused(505) : refused(400);
    }

    // The headers end at the first empty line.
    qsizetype position = lineEnd + 1;
    while (true) {
        const qsizetype end = input.indexOf('\n', position);
        if (end < 0) {
            if (input.size() - (lineEnd + 1) > limits.headerBytes)
                return refused(431);
            return {};
        }
        // The header budget counts from just after the request line through this line's LF. The
        // empty line that ends the head therefore counts too.
        if (end + 1 - (lineEnd + 1) > limits.headerBytes)
            return refused(431);
        const QByteArray line = withoutCr(input.mid(position, end - position));
        position = end + 1;
        if (line.isEmpty())
            break;
        // Checked before appending, so exactly headerCount headers are allowed (64 by default) and
        // the next one is refused.
        if (request.headers.size() >= limits.headerCount)
            return refused(431);
        const qsizetype colon = line.indexOf(':');
        // A line folded onto the one before (a leading blank) is an old form nobody needs here.
        if (colon <= 0 || !isToken(line.left(colon)))
            return refused(400);
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isFieldValue(value))
            return refused(400);
        request.headers.append({line.left(colon), value});
    }
    head.state = HttpHead::State::Complete;
    // consumed covers any skipped leading blank lines, the request line, the headers and the final
    // empty line. The caller can therefore remove exactly the head from its buffer.
    head.consumed = position;
    return head;
}

QByteArray httpReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}
