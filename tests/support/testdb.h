#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A scratch folder for a test's database files, removed when the test ends.
class TestDir
{
public:
    TestDir();
    QString path(const QString &name) const;

private:
    QTemporaryDir mDir;
};

// Reads a fixture file of the tests folder (path relative to tests/).
QString readFixture(const QString &relativePath);

// The statements a connection sent, as its trace file recorded them, in order. With an
// offset, only those written after it, and the offset moves past them.
QStringList tracedStatements(const QString &tracePath, qint64 *offset = nullptr);
