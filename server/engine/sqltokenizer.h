#pragma once

#include "sqltoken.h"

// Splits T-SQL text into tokens. White space (blanks, tabs, new lines) and comments (-- and
// /* */) separate tokens and are dropped. Fails with DbError on an unterminated string,
// quoted name or comment.
class SqlTokenizer
{
public:
    static SqlTokens tokenize(const QString &text);
};
