#pragma once

#include "base/cursor.h"

#include <memory>

// The answer to sp_datatype_info (and sp_datatype_info_100): the catalogue of data types, on
// which an ODBC driver answers SQLGetTypeInfo. Qt's ODBC driver reads the datetime row's column
// size from it to decide how many fraction digits a bound date-time carries. odbcType 0 lists
// every type; ODBC 2 codes (11 for timestamp, 9 for date) are answered in kind.
std::unique_ptr<Cursor> dataTypeInfo(int odbcType);
