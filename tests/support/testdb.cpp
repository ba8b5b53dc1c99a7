/*
 * Provides file helpers for tests: a temporary folder for database files, fixtures read from the
 * tests folder, and the SQL statements of a JSON-lines trace.
 */
#include "testdb.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

TestDir::TestDir() = default;

QString TestDir::path(const QString &name) const
{
    return mDir.filePath(name);
}

QString readFixture(const QString &relativePath)
{
    QFile f(QStringLiteral(ZELK_TEST_DIR "/") + relativePath);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relativePath));
    return QString::fromUtf8(f.readAll());
}

QStringList tracedStatements(const QString &tracePath, qint64 *offset)
{
    QFile file(tracePath);
    QStringList statements;
    if (!file.open(QIODevice::ReadOnly))
        return statements;
    if (offset)
        file.seek(*offset);
    while (!file.atEnd()) {
        // Each line is parsed as one JSON object; a line with no sql member, or one that does not
        // parse, adds nothing.
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        if (line.contains(QStringLiteral("sql")))
            statements << line.value(QStringLiteral("sql")).toString();
    }
    if (offset)
        *offset = file.pos();
    return statements;
}
