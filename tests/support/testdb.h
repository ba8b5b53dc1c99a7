#pragma once

#include <QString>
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

