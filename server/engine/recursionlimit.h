#pragma once

#include "sqltoken.h"

// SQLite follows a recursive common table expression as long as it yields rows; SQL Server stops
// after MAXRECURSION levels (100 unless the statement ends with OPTION (MAXRECURSION n), 0 for
// no limit) with an error. apply() rewrites a statement's recursive CTEs so that SQLite does the
// same: each "c" becomes "c__olm_levels", which carries its rows' level and fails past the limit
// (olm_recursion), and "c" selects its columns from it. Other statements come back unchanged.
namespace RecursionLimit {

SqlTokens apply(const SqlTokens &statement);

} // namespace RecursionLimit
