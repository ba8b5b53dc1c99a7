/*
 * Reads and writes the 84-byte credentials record: each field is sliced out by its FieldLayout,
 * decoded from the ANSI code page and raised by the shift, and encoding does the reverse into a
 * zeroed record. writeField checks that a value fits its area and survives the code-page round
 * trip before storing it, throwing CredentialsError otherwise. findCredentialsFile picks a path
 * from credentialsFileCandidates' ordered list.
 */
#include "credentialsfile.h"

#include "md5.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

struct FieldLayout
{
    int textOffset;
    int lengthOffset;
};

constexpr FieldLayout kLogin{0, 40};
constexpr FieldLayout kPassword{20, 41};
constexpr FieldLayout kServer{42, 82};
constexpr FieldLayout kDatabase{62, 83};

QString readField(const QByteArray &record, FieldLayout layout, int offset,
                  const QByteArray &codePage)
{
    // The length byte is clamped to 20, so a stray value such as 200 cannot pull in bytes of the
    // neighbouring fields.
    const int length = std::min(int(static_cast<unsigned char>(record.at(layout.lengthOffset))),
                                kCredentialsFieldWidth);
    return unshift(fromAnsi(record.mid(layout.textOffset, length), codePage), offset);
}

void writeField(QByteArray &record, FieldLayout layout, const QString &text, const char *name,
                int offset, const QByteArray &codePage)
{
    if (text.size() > kCredentialsFieldWidth) {
        throw CredentialsError(
            QStringLiteral("Поле «%1» длиннее %2 символов / The %1 field is longer than %2 "
                           "characters")
                .arg(QLatin1String(name))
                .arg(kCredentialsFieldWidth));
    }
    const QString lowered = shift(text, offset);
    const QByteArray bytes = toAnsi(lowered, codePage);
    // A size mismatch means some character did not become exactly one byte; a round-trip mismatch
    // means the code page replaced it. Either way the stored field would read back differently.
    if (bytes.size() != lowered.size() || fromAnsi(bytes, codePage) != lowered) {
        throw CredentialsError(
            QStringLiteral("Поле «%1» содержит символы, которые нельзя записать в файл / The %1 "
                           "field has characters the file cannot hold")
                .arg(QLatin1String(name)));
    }
    // Exactly bytes.size() bytes are replaced, so the record stays 84 bytes and the rest of the
    // area keeps its zeros.
    record.replace(layout.textOffset, bytes.size(), bytes);
    record[layout.lengthOffset] = char(bytes.size());
}

QString moved(const QString &text, int offset)
{
    QString result = text;
    for (QChar &ch : result)
        ch = QChar(char16_t(ch.unicode() + offset));
    return result;
}

} // namespace

QString credentialsFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Data/OLM"));
}

QStringList credentialsFileCandidates(const QString &programDir)
{
    return {QDir(programDir).filePath(QStringLiteral("Data/OLM")),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/ZELK/OLM"),
            QStringLiteral("/etc/zelk/OLM")};
}

QString findCredentialsFile(const QStringList &candidates)
{
    for (const QString &path : candidates)
        if (QFileInfo(path).isFile())
            return path;
    // value(0) yields an empty string for an empty list instead of failing.
    return candidates.value(0);
}

FirstConnectInfo readCredentialsFile(const QString &path, int shift, const QByteArray &codePage)
{
    QFile file(path);
    // Checked apart from open so a missing file and an unreadable one give different messages.
    if (!file.exists()) {
        throw CredentialsError(QStringLiteral("Не найден файл «%1» / File not found: %1")
                                   .arg(QDir::toNativeSeparators(path)));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw CredentialsError(QStringLiteral("Ошибка чтения файла «%1» / Cannot read file %1: %2")
                                   .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    const QByteArray record = file.read(kCredentialsRecordSize);
    if (record.size() < kCredentialsRecordSize) {
        throw CredentialsError(
            QStringLiteral("Ошибка чтения файла «%1»: файл короче %2 байт / Cannot read file %1: "
                           "it is shorter than %2 bytes")
                .arg(QDir::toNativeSeparators(path))
                .arg(kCredentialsRecordSize));
    }
    FirstConnectInfo info;
    info.Login = readField(record, kLogin, shift, codePage);
    info.Password = readField(record, kPassword, shift, codePage);
    info.SQL = readField(record, kServer, shift, codePage);
    info.DB = readField(record, kDatabase, shift, codePage);
    return info;
}

QByteArray encodeCredentials(const FirstConnectInfo &info, int shift, const QByteArray &codePage)
{
    QByteArray record(kCredentialsRecordSize, '\0');
    writeField(record, kLogin, info.Login, "login", shift, codePage);
    writeField(record, kPassword, info.Password, "password", shift, codePage);
    writeField(record, kServer, info.SQL, "server", shift, codePage);
    writeField(record, kDatabase, info.DB, "database", shift, codePage);
    return record;
}

// unshift raises and shift lowers: shift("b", 1) is "a" and unshift("a", 1) is "b".
QString unshift(const QString &text, int offset)
{
    return moved(text, offset);
}

QString shift(const QString &text, int offset)
{
    return moved(text, -offset);
}

void writeCredentialsFile(const QString &path, const FirstConnectInfo &info, int shift)
{
    // Encoding comes first, so a value that cannot be stored throws before the folder or file is
    // touched; encodeCredentials' default code page is used.
    const QByteArray record = encodeCredentials(info, shift);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any previous file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(record) != record.size() || !file.commit())
        throw CredentialsError(QStringLiteral("Cannot write the credentials file %1").arg(path));
}
