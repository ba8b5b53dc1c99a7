/*
 * Tests the build stamp read from a PE image. Hand-built 32-bit images carry an MS-DOS date and
 * time in each section's resource directory header. The reader must take the .rsrc section's
 * stamp, or else the last declared section's, and must give none for truncated, foreign or
 * invalid-date files, in which case buildTimeStamp falls back to the compile time. The remaining
 * tests cover dropping time-zone fields from a time format and the version label text.
 */
#include "app/buildstamp.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kPeHeaderAt = 0x80;
// The section headers follow the 4-byte PE signature, the 20-byte file header and the 224-byte
// 32-bit optional header: 0x80 + 248 = 376.
constexpr int kSectionsAt = kPeHeaderAt + 4 + 20 + 224;

void put32(QByteArray &bytes, int at, quint32 value)
{
    // Little-endian: the lowest byte is written first.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

quint32 dosDateTime(int year, int month, int day, int hours, int minutes, int seconds)
{
    // MS-DOS packing puts the year since 1980, the month and the day in the high word, and the
    // hours, the minutes and the halved seconds in the low word. For example, (2011, 1, 2, 3, 4,
    // 6) gives date 31<<9|1<<5|2 = 15906 and time 3<<11|4<<5|3 = 6275. Odd seconds would be lost,
    // so every stamp here uses even seconds.
    const quint32 date = quint32((year - 1980) << 9 | month << 5 | day);
    const quint32 time = quint32(hours << 11 | minutes << 5 | seconds / 2);
    return date << 16 | time;
}

struct Section
{
    QByteArray name;
    quint32 stamp; // written into the directory header at the section's raw data
};

// A minimal 32-bit PE image: MS-DOS header, PE header, the sections' headers and, for each
// section, 0x200 bytes of raw data starting with a resource directory header.
QByteArray peImage(const QList<Section> &sections, int declaredCount = -1)
{
    const int dataAt = 0x400;
    // The headers fill the first 0x400 bytes, then each section gets 0x200 bytes: three sections
    // make 0xA00 bytes.
    QByteArray image(dataAt + 0x200 * sections.size(), '\0');
    image[0] = 'M';
    image[1] = 'Z';
    put32(image, 60, kPeHeaderAt);
    image.replace(kPeHeaderAt, 4, QByteArray("PE\0\0", 4));
    image[kPeHeaderAt + 4] = char(0x4C); // i386
    image[kPeHeaderAt + 5] = char(0x01);
    // A declaredCount of 0 or more lets the header claim fewer sections than are written.
    image[kPeHeaderAt + 6] = char(declaredCount < 0 ? sections.size() : declaredCount);
    image[kPeHeaderAt + 24] = char(0x0B); // 32-bit optional header
    image[kPeHeaderAt + 25] = char(0x01);
    for (int i = 0; i < sections.size(); ++i) {
        const int header = kSectionsAt + 40 * i;
        image.replace(header, int(sections[i].name.size()), sections[i].name);
        const int raw = dataAt + 0x200 * i;
        // Offsets 16 and 20 of a section header hold the raw data size and its file offset. The
        // stamp goes 4 bytes into the raw data, where the resource directory header keeps its time
        // stamp.
        put32(image, header + 16, 0x200);
        put32(image, header + 20, quint32(raw));
        put32(image, raw + 4, sections[i].stamp);
    }
    return image;
}

class BuildStampTest : public ::testing::Test
{
protected:
    QString write(const QByteArray &bytes)
    {
        const QString path = mDir.filePath(QStringLiteral("image%1.exe").arg(++mCount));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir mDir;
    int mCount = 0;
};

const quint32 kTextStamp = dosDateTime(2011, 1, 2, 3, 4, 6);
const quint32 kResourceStamp = dosDateTime(2012, 9, 17, 14, 25, 38);
const quint32 kRelocStamp = dosDateTime(2013, 12, 31, 23, 59, 58);

TEST_F(BuildStampTest, TakesTheResourceSectionOrElseTheLastSection)
{
    const struct
    {
        const char *name;
        QList<Section> sections;
        QDateTime expected;
    } cases[] = {
        {"resources second",
         {{".text", kTextStamp}, {".rsrc", kResourceStamp}, {".reloc", kRelocStamp}},
         QDateTime(QDate(2012, 9, 17), QTime(14, 25, 38))},
        {"resources first",
         {{".rsrc", kResourceStamp}, {".text", kTextStamp}},
         QDateTime(QDate(2012, 9, 17), QTime(14, 25, 38))},
        {"no resources",
         {{".text", kTextStamp}, {".reloc", kRelocStamp}},
         QDateTime(QDate(2013, 12, 31), QTime(23, 59, 58))},
        {"name must be .rsrc exactly",
         {{".rsrc2", kResourceStamp}, {".text", kTextStamp}},
         QDateTime(QDate(2011, 1, 2), QTime(3, 4, 6))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(peImage(c.sections));
        EXPECT_EQ(peResourceTimeStamp(path), c.expected);
        EXPECT_EQ(buildTimeStamp(path), c.expected);
    }
}

TEST_F(BuildStampTest, StopsAtTheDeclaredNumberOfSections)
{
    const QList<Section> sections = {
        {".text", kTextStamp}, {".data", kRelocStamp}, {".rsrc", kResourceStamp}};
    // With only two sections declared, .rsrc is never reached, and the last declared section,
    // .data, supplies the stamp.
    EXPECT_EQ(peResourceTimeStamp(write(peImage(sections, 2))),
              QDateTime(QDate(2013, 12, 31), QTime(23, 59, 58)));
}

TEST_F(BuildStampTest, NoStampFromBrokenOrForeignFiles)
{
    const QByteArray good = peImage({{".text", kTextStamp}, {".rsrc", kResourceStamp}});
    QByteArray notMz = good;
    notMz[0] = 'X';
    QByteArray notPe = good;
    notPe[kPeHeaderAt] = 'X';
    QByteArray elf(0x800, '\0');
    elf.replace(0, 4,
                "\x7f"
                "ELF");

    // The cut cases end inside each structure in turn. kSectionsAt + 60 lies within the second
    // section header, the .rsrc one, and 0x606 lies within the .rsrc stamp, which starts at 0x604.
    // The later cases hold stamps that decode to impossible dates.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut in the MS-DOS header", good.left(40)},
        {"cut in the optional header", good.left(kSectionsAt - 10)},
        {"cut in the section headers", good.left(kSectionsAt + 60)},
        {"cut in the resource directory", good.left(0x600 + 6)},
        {"no MZ", notMz},
        {"no PE signature", notPe},
        {"ELF", elf},
        {"no sections", peImage({{".rsrc", kResourceStamp}}, 0)},
        {"stamp zero", peImage({{".rsrc", 0}})},
        {"month 13", peImage({{".rsrc", dosDateTime(2012, 13, 1, 0, 0, 0)}})},
        {"day 0", peImage({{".rsrc", dosDateTime(2012, 5, 0, 0, 0, 0)}})},
        {"February 30", peImage({{".rsrc", dosDateTime(2012, 2, 30, 0, 0, 0)}})},
        {"hour 24", peImage({{".rsrc", dosDateTime(2012, 5, 5, 24, 0, 0)}})},
        {"minute 60", peImage({{".rsrc", dosDateTime(2012, 5, 5, 10, 60, 0)}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.bytes);
        EXPECT_EQ(peResourceTimeStamp(path), std::nullopt);
        // Each unreadable file falls back to the compile-time stamp.
        EXPECT_EQ(buildTimeStamp(path), compiledTimeStamp());
    }
    EXPECT_EQ(peResourceTimeStamp(mDir.filePath(QStringLiteral("missing.exe"))), std::nullopt);
}

TEST(BuildStamp, FallsBackToTheCompileTimeForThisProgram)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the test program is itself a PE image here";
#endif
    const QString self = QCoreApplication::applicationFilePath();
    // Off Windows the test binary is not a PE image, so no resource stamp is found.
    EXPECT_EQ(peResourceTimeStamp(self), std::nullopt);
    EXPECT_TRUE(compiledTimeStamp().isValid());
    EXPECT_EQ(buildTimeStamp(self), compiledTimeStamp());
}

TEST(BuildStamp, TimeZoneFieldsAreDropped)
{
    const struct
    {
        const char *format;
        const char *expected;
    } cases[] = {
        {"HH:mm:ss t", "HH:mm:ss"},   {"h:mm:ss AP t", "h:mm:ss AP"}, {"t HH:mm", "HH:mm"},
        {"HH 'at' mm", "HH 'at' mm"}, {"HH:mm:ss", "HH:mm:ss"},
    };
    // Each 't' field is removed together with the blank beside it, while a quoted literal and a
    // format without 't' pass unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(withoutTimeZone(QLatin1String(c.format)), QLatin1String(c.expected)) << c.format;
}

TEST(BuildStamp, VersionLabelShowsDateAndTimeButNotMidnight)
{
    const QLocale russian(QLocale::Russian);
    const QDate date(2024, 3, 21);
    const QString dateText = russian.toString(date, QLocale::ShortFormat);
    const QString timeFormat = withoutTimeZone(russian.timeFormat(QLocale::LongFormat));

    // At midnight the label shows the date alone, with no time.
    EXPECT_EQ(versionLabelText(28, QDateTime(date, QTime(0, 0)), russian),
              QStringLiteral("V.28   [ ") + dateText + QStringLiteral(" ]"));

    const QTime time(14, 5, 9);
    const QString label = versionLabelText(28, QDateTime(date, time), russian);
    EXPECT_EQ(label, QStringLiteral("V.28   [ ") + dateText + u' ' +
                         russian.toString(time, timeFormat) + QStringLiteral(" ]"));
    EXPECT_TRUE(label.contains(QStringLiteral("14")) && label.contains(QStringLiteral("05")))
        << label.toStdString();
}

} // namespace
