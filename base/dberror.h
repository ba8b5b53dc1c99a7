#pragma once

#include "error.h"

// A failure reported by the database server, a back end or the result-set layer. It carries
// the server's own text and, when known, the statement that failed. Rules let it propagate;
// one guard per user action turns it into the standard error box.
class DbError : public Error
{
public:
    explicit DbError(QString message, QString statement = {});

    const QString &statement() const { return mStatement; }

private:
    QString mStatement;
};
