/*
 * what() returns mWhat, the message encoded as UTF-8.
 */
#include "dberror.h"

DbError::DbError(QString message, QString statement)
    : mMessage(std::move(message)), mStatement(std::move(statement)), mWhat(mMessage.toUtf8())
{
}
