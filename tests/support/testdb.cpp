#include "testdb.h"

#include <QFile>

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
