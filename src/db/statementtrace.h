#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

// Appends every statement sent to the server to a file, one JSON object per line: the text
// verbatim, its parameters, the back end, the time it took, the rows it returned or changed and
// the error it raised. Registered secrets (passwords, digests) are masked wherever they appear;
// connection strings are never written.
class StatementTrace
{
public:
    StatementTrace();

    // Opens the trace file (appending); an empty path switches tracing off.
    void setFile(const QString &path);
    bool isEnabled() const { return mFile.isOpen(); }

    void addSecret(const QString &secret);
    void clearSecrets() { mSecrets.clear(); }
    QString mask(const QString &text) const;

    void write(const QString &backend, const QString &sql, const QVariantList &params, double ms,
               qint64 rows, const QString &error);
    void writeEvent(const QString &backend, const QString &event, const QString &detail);

private:
    void writeObject(const QByteArray &json);

    QFile mFile;
    QStringList mSecrets;
};
