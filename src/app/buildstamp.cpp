/*
 * Finds when the program was built: peResourceTimeStamp walks a PE image's headers by fixed
 * offsets to the resource directory's MS-DOS time stamp, and buildTimeStamp falls back to __DATE__
 * and __TIME__ when that walk fails. Every header read goes through readExactly, so a file cut
 * short ends the walk with nullopt instead of reading past its data. versionLabelText formats the
 * chosen stamp with a locale, stripping zone fields from its long time format through
 * withoutTimeZone.
 */
#include "buildstamp.h"

#include <QFile>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr qint64 kDosHeaderSize = 64;
// The DOS header is 64 bytes; its 32-bit field at offset 60 holds the file offset of the "PE\0\0"
// signature.
constexpr qint64 kPeHeaderOffsetField = 60;
constexpr qint64 kFileHeaderSize = 20;
// A 32-bit image's optional header. Its own size field is not consulted.
constexpr qint64 kOptionalHeaderSize = 224;
constexpr qint64 kSectionHeaderSize = 40;
// In a 40-byte section header the raw-data file offset is the 32-bit value at 20; the resource
// directory starts there and carries its stamp at byte 4.
constexpr qint64 kSectionRawDataField = 20;
constexpr qint64 kResourceDirectorySize = 16;
constexpr qint64 kResourceTimeStampField = 4;

// Builds the value from the highest byte down, so bytes 01 02 03 04 give 0x04030201.
quint32 le32(const QByteArray &bytes, qint64 at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

quint16 le16(const QByteArray &bytes, qint64 at)
{
    return quint16(static_cast<unsigned char>(bytes.at(at)) |
                   (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
}

// Fails when fewer than size bytes remain, so later le16 and le32 reads on the result stay inside
// it.
bool readExactly(QFile &file, qint64 size, QByteArray &into)
{
    into = file.read(size);
    return into.size() == size;
}

std::optional<QDateTime> fromDosDateTime(quint32 stamp)
{
    // A zero stamp means none was written, so it gives nullopt instead of an invalid date.
    if (stamp == 0)
        return std::nullopt;
    const quint32 date = stamp >> 16;
    const quint32 time = stamp & 0xFFFF;
    const QDate day(int(1980 + (date >> 9)), int((date >> 5) & 0x0F), int(date & 0x1F));
    const int hours = int(time >> 11);
    const int minutes = int((time >> 5) & 0x3F);
    // Seconds are stored halved in five bits: a field value of 29 gives 58 seconds.
    const int seconds = int(time & 0x1F) * 2;
    if (!day.isValid() || !QTime::isValid(hours, minutes, seconds))
        return std::nullopt;
    return QDateTime(day, QTime(hours, minutes, seconds));
}

int monthFromName(const char *name)
{
    static constexpr std::array<const char *, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        // Only the first three characters are compared; an unknown name gives month 0, which makes
        // the QDate invalid.
        if (std::strncmp(name, kMonths[i], 3) == 0)
            return int(i) + 1;
    }
    return 0;
}

} // namespace

std::optional<QDateTime> peResourceTimeStamp(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;

    QByteArray dosHeader;
    if (!readExactly(file, kDosHeaderSize, dosHeader) || !dosHeader.startsWith("MZ"))
        return std::nullopt;
    if (!file.seek(le32(dosHeader, kPeHeaderOffsetField)))
        return std::nullopt;

    QByteArray signature;
    QByteArray fileHeader;
    QByteArray optionalHeader;
    if (!readExactly(file, 4, signature) || signature != QByteArray("PE\0\0", 4) ||
        !readExactly(file, kFileHeaderSize, fileHeader) ||
        !readExactly(file, kOptionalHeaderSize, optionalHeader)) {
        return std::nullopt;
    }

    const int sectionCount = le16(fileHeader, 2);
    const QByteArray resourceName(".rsrc\0\0\0", 8);
    QByteArray section;
    // Stops at the first header named ".rsrc"; otherwise section keeps the last header read, and
    // with a count of 0 it stays empty.
    for (int i = 0; i < sectionCount; ++i) {
        if (!readExactly(file, kSectionHeaderSize, section))
            return std::nullopt;
        if (section.left(8) == resourceName)
            break;
    }
    if (section.isEmpty())
        return std::nullopt;

    QByteArray directory;
    if (!file.seek(le32(section, kSectionRawDataField)) ||
        !readExactly(file, kResourceDirectorySize, directory)) {
        return std::nullopt;
    }
    return fromDosDateTime(le32(directory, kResourceTimeStampField));
}

QDateTime compiledTimeStamp()
{
    // __DATE__ is "Mmm dd yyyy" (day padded with a space), __TIME__ is "hh:mm:ss".
    static const char kDate[] = __DATE__;
    static const char kTime[] = __TIME__;
    // Year from offset 7, day from offset 4 (atoi skips a padding space), month from the first
    // three letters.
    const QDate date(std::atoi(kDate + 7), monthFromName(kDate), std::atoi(kDate + 4));
    const QTime time(std::atoi(kTime), std::atoi(kTime + 3), std::atoi(kTime + 6));
    return QDateTime(date, time);
}

QDateTime buildTimeStamp(const QString &programPath)
{
    if (const auto stamp = peResourceTimeStamp(programPath))
        return *stamp;
    return compiledTimeStamp();
}

// Example: "HH:mm:ss t" loses its 't', leaving a trailing space that simplified removes, giving
// "HH:mm:ss".
QString withoutTimeZone(const QString &format)
{
    QString result;
    bool quoted = false;
    // Each quote toggles quoted, so a 't' inside quoted literal text is kept; the quote characters
    // themselves are kept too.
    for (const QChar ch : format) {
        if (ch == u'\'')
            quoted = !quoted;
        if (!quoted && ch == u't')
            continue;
        result.append(ch);
    }
    // Collapse the spaces left where a zone was.
    return result.simplified();
}

QString versionLabelText(int version, const QDateTime &stamp, const QLocale &locale)
{
    QString text = locale.toString(stamp.date(), QLocale::ShortFormat);
    if (stamp.time() != QTime(0, 0)) {
        text += u' ' + locale.toString(stamp.time(),
                                       withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
    }
    return QStringLiteral("V.%1   [ %2 ]").arg(QString::number(version), text);
}
