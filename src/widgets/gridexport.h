#pragma once

#include <QString>

#include <functional>
#include <vector>

class DataGrid;

// What a grid shows, written out for a spreadsheet: the columns the user sees, in the order he
// sees them, with their titles, every row, and the footer. The grid's printout takes its
// columns and titles from here too, so the two never disagree.
//
// Values keep their kind: numbers stay numbers and dates dates (in .xlsx as typed cells with
// a date format, in CSV as the Russian spreadsheet reads them: decimal comma, dd.MM.yyyy), a
// yes/no field reads «Да»/«Нет», null is an empty cell. The footer's sums are formulas over the
// rows above (their value stored too); counts and fixed texts are values.
namespace GridExport {

enum class Format
{
    Xlsx, // an Excel book: one sheet, the title row frozen, columns as wide as their text
    Csv,  // UTF-8 with a byte order mark, fields separated by «;», lines by CR LF
};

// Told after every stretch of rows how many of how many are written; false stops the export.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The grid's columns as the user sees them: not hidden, in their shown order, without button
// columns (they hold a picture, not a value). Logical column numbers of the grid's model.
std::vector<int> shownColumns(const DataGrid &grid);
// A column's title as the user reads it: the model's header text on one line, the break of a
// long word that the header wraps ("Бюджет- ников") joined again.
QString shownTitle(const DataGrid &grid, int column);

// The format a file name asks for by its suffix; .xlsx when it names none we write.
Format formatOf(const QString &path);

// Writes what `grid` shows to `path`. The file appears whole or not at all: it is written
// aside and put in place at the end, so a stop or a failure leaves whatever was at `path`
// before untouched. False when `progress` stopped it. Throws Error (with the file's name and
// the reason) when it cannot be written.
bool write(const DataGrid &grid, const QString &path, Format format, const Progress &progress = {});

} // namespace GridExport
