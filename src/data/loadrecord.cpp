/*
 * Adds up the shared hour columns of the given record and stores the sum in its calculated total.
 */
#include "loadrecord.h"

#include "db/resultset.h"

namespace LoadRecord {

double totalHours(ResultSet &record)
{
    double total = 0.0;
    for (const HourColumn &column : kHourColumns) {
        const int index = record.fieldIndex(QLatin1String(column.name));
        // Columns the record lacks are skipped.
        if (index >= 0)
            total += record.field(index).asFloat();
    }
    return total;
}

void calculateTotal(ResultSet &record)
{
    record.field(QLatin1String(kTotalField)).setValue(totalHours(record));
}

} // namespace LoadRecord
