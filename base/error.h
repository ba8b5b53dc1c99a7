#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure the user is told about: its message is shown as it stands in the standard error
// box. The database's errors and the credentials file's derive from it, so that the one
// guard per user action catches them all without knowing the layers that raise them.
class Error : public std::exception
{
public:
    explicit Error(QString message);

    const QString &message() const { return mMessage; }
    const char *what() const noexcept override { return mWhat.constData(); }

private:
    QString mMessage;
    QByteArray mWhat;
};
