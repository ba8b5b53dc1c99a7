#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure reported by the database server, a back end or the result-set layer. It carries
// the server's own text and, when known, the statement that failed. Rules let it propagate;
// one guard per user action turns it into the standard error box.
class DbError : public std::exception
{
public:
    explicit DbError(QString message, QString statement = {});

    const QString &message() const { return mMessage; }
    const QString &statement() const { return mStatement; }
    const char *what() const noexcept override { return mWhat.constData(); }

private:
    QString mMessage;
    QString mStatement;
    QByteArray mWhat;
};
