/*
 * Tests the fixed-size credentials record. encodeCredentials stores four texts, each lowered by a
 * shift, in fixed-width areas with one length byte apiece. readCredentialsFile reverses this,
 * reads only the first record and raises CredentialsError on a missing or short file. Further
 * tests cover the texts the writer refuses, shift and unshift, and the search order over the
 * candidate paths for the file.
 */
#include "app/credentialsfile.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Lets a failing comparison show the record.
void PrintTo(const FirstConnectInfo &info, std::ostream *out)
{
    *out << info.Login.toStdString() << '/' << info.Password.toStdString() << '@'
         << info.SQL.toStdString() << '/' << info.DB.toStdString();
}

namespace {

class CredentialsFileTest : public ::testing::Test
{
protected:
    QString write(const QByteArray &bytes)
    {
        const QString path = mDir.filePath(QStringLiteral("OLM"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir mDir;
};

// A record whose every field is `length` long and whose areas hold the bytes 'b'..'u' (the
// letters a..t lowered by one).
QByteArray recordWithLengths(unsigned char length)
{
    // The areas start at 0, 20, 42 and 62 and the length bytes sit at 40, 41, 82 and 83, the same
    // offsets the encoding test checks.
    QByteArray record(kCredentialsRecordSize, '\0');
    for (const int area : {0, 20, 42, 62}) {
        for (int i = 0; i < kCredentialsFieldWidth; ++i)
            record[area + i] = char('a' - 1 + i);
    }
    for (const int at : {40, 41, 82, 83})
        record[at] = char(length);
    return record;
}

TEST_F(CredentialsFileTest, RoundTripsLatinAndCyrillicWithAnyShift)
{
    const FirstConnectInfo infos[] = {
        {QStringLiteral("teacher"), QStringLiteral("S3cret!"), QStringLiteral("LoadDB"),
         QStringLiteral("SRV01\\SQLEXPRESS")},
        {QStringLiteral("Иванов"), QStringLiteral("пароль"), QStringLiteral("Нагрузка"),
         QStringLiteral("сервер")},
        {QString(), QString(), QString(), QString()},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRST"), QStringLiteral("x"), QStringLiteral("y"),
         QStringLiteral("z")},
    };
    // Shifts of 1 and 3 both round-trip. The cases include all-empty texts and a login exactly the
    // field width long.
    for (const int offset : {1, 3}) {
        for (const auto &info : infos) {
            SCOPED_TRACE(info.Login.toStdString() + " shift " + std::to_string(offset));
            const QByteArray record = encodeCredentials(info, offset);
            ASSERT_EQ(record.size(), kCredentialsRecordSize);
            EXPECT_EQ(readCredentialsFile(write(record), offset), info);
        }
    }
}

TEST_F(CredentialsFileTest, StoresEachCharacterLoweredInItsArea)
{
    const QByteArray record = encodeCredentials(
        {QStringLiteral("bob"), QStringLiteral("Я"), QStringLiteral("db"), QStringLiteral("srv")});
    // With the default shift of one, "bob" is stored as "ana", with its length 3 at 40. The third
    // text, "db", lands in the area at 62 with its length at 83, and the fourth, "srv", lands in
    // the area at 42 with its length at 82.
    EXPECT_EQ(record.mid(0, 3), QByteArray("ana"));
    EXPECT_EQ(record.at(40), 3);
    EXPECT_EQ(record.mid(20, 1), QByteArray("\xde")); // Ю in Windows-1251
    EXPECT_EQ(record.at(41), 1);
    EXPECT_EQ(record.mid(42, 3), QByteArray("rqu"));
    EXPECT_EQ(record.at(82), 3);
    EXPECT_EQ(record.mid(62, 2), QByteArray("ca"));
    EXPECT_EQ(record.at(83), 2);
}

TEST_F(CredentialsFileTest, LengthDecidesHowMuchOfEachAreaIsRead)
{
    const struct
    {
        unsigned char length;
        QString expected;
    } cases[] = {
        {0, QString()},
        {5, QStringLiteral("abcde")},
        {20, QStringLiteral("abcdefghijklmnopqrst")},
        {21, QStringLiteral("abcdefghijklmnopqrst")},
        {255, QStringLiteral("abcdefghijklmnopqrst")},
    };
    // A length over the field width reads the whole area and no more, so 21 and 255 both give the
    // 20 letters.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.length));
        const FirstConnectInfo info = readCredentialsFile(write(recordWithLengths(c.length)));
        EXPECT_EQ(info, (FirstConnectInfo{c.expected, c.expected, c.expected, c.expected}));
    }
}

TEST_F(CredentialsFileTest, ReadsOnlyTheFirstRecordOfALongerFile)
{
    const QByteArray record = encodeCredentials({QStringLiteral("login"), QStringLiteral("pass"),
                                                 QStringLiteral("db"), QStringLiteral("srv")});
    // The 100 trailing bytes are ignored.
    EXPECT_EQ(readCredentialsFile(write(record + QByteArray(100, 'x'))),
              (FirstConnectInfo{QStringLiteral("login"), QStringLiteral("pass"),
                                QStringLiteral("db"), QStringLiteral("srv")}));
}

TEST_F(CredentialsFileTest, MissingOrShortFileIsAnError)
{
    const QString missing = mDir.filePath(QStringLiteral("Data/OLM"));
    // A file one byte short of a record is enough to raise the error.
    const QString shortFile = write(recordWithLengths(3).left(kCredentialsRecordSize - 1));
    for (const QString &path : {missing, shortFile}) {
        SCOPED_TRACE(path.toStdString());
        try {
            readCredentialsFile(path);
            ADD_FAILURE() << "no error";
        } catch (const CredentialsError &error) {
            // The message names the file, and what() carries a non-empty text as well.
            EXPECT_TRUE(error.message().contains(QStringLiteral("OLM")));
            EXPECT_STRNE(error.what(), "");
        }
    }
}

TEST(Credentials, WriterRefusesTextsTheRecordCannotHold)
{
    const QString tooLong(kCredentialsFieldWidth + 1, u'a');
    const QString fine = QStringLiteral("a");
    // 'Ё' lowered by one is U+0400, which Windows-1251 has no byte for.
    const FirstConnectInfo infos[] = {
        {tooLong, fine, fine, fine},
        {fine, tooLong, fine, fine},
        {fine, fine, tooLong, fine},
        {fine, fine, fine, tooLong},
        {fine, QStringLiteral("Ёлка"), fine, fine},
    };
    // The writer throws for any text longer than the field width, in any of the four places, and
    // for any character whose lowered form has no Windows-1251 byte.
    for (const auto &info : infos)
        EXPECT_THROW(encodeCredentials(info), CredentialsError);
}

TEST(Credentials, ShiftAndUnshiftAreInverse)
{
    // Shifting subtracts the offset from each character code, so 'a' becomes '`'; unshift adds it
    // back, for Cyrillic text as well.
    EXPECT_EQ(shift(QStringLiteral("abc"), 1), QStringLiteral("`ab"));
    EXPECT_EQ(unshift(QStringLiteral("`ab"), 1), QStringLiteral("abc"));
    EXPECT_EQ(unshift(shift(QStringLiteral("Пароль"), 2), 2), QStringLiteral("Пароль"));
}

} // namespace

TEST(Credentials, FileIsLookedForBesideTheProgramThenInTheConfigurationFolders)
{
    TestDir dir;
    const QStringList candidates = {dir.path(QStringLiteral("program/Data/OLM")),
                                    dir.path(QStringLiteral("config/ZELK/OLM")),
                                    dir.path(QStringLiteral("etc/zelk/OLM"))};
    struct Case
    {
        std::vector<int> present;
        int found;
    };
    // Each case lists which candidates exist and which one must be found. The first existing
    // candidate in list order wins, and with none present the first candidate is returned.
    const Case cases[] = {{{}, 0}, {{2}, 2}, {{1, 2}, 1}, {{0, 1, 2}, 0}, {{0, 2}, 0}};
    for (const Case &c : cases) {
        // The files of the previous case are removed, so each case starts from its own set.
        for (const QString &path : candidates)
            QFile::remove(path);
        for (int i : c.present) {
            QDir().mkpath(QFileInfo(candidates[i]).absolutePath());
            writeCredentialsFile(candidates[i],
                                 {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("OLM"),
                                  QStringLiteral("embedded")});
        }
        EXPECT_EQ(findCredentialsFile(candidates), candidates[c.found]) << c.found;
    }

    // The standard candidates are the program folder's Data/OLM, then ZELK/OLM in the generic
    // configuration folder, then /etc/zelk/OLM.
    const QStringList standard = credentialsFileCandidates(QStringLiteral("/opt/zelk/bin"));
    ASSERT_EQ(standard.size(), 3);
    EXPECT_EQ(standard[0], QStringLiteral("/opt/zelk/bin/Data/OLM"));
    EXPECT_EQ(standard[1], QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                               QStringLiteral("/ZELK/OLM"));
    EXPECT_EQ(standard[2], QStringLiteral("/etc/zelk/OLM"));
}
