/*
 * Builds a database failure from the server's text and the statement that failed.
 */
#include "dberror.h"

DbError::DbError(QString message, QString statement)
    : Error(std::move(message)), mStatement(std::move(statement))
{
}
