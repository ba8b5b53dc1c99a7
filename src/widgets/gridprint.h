#pragma once

class DataGrid;
class QPrinter;
class QTextDocument;

// The printout of a grid: the window's heading (its title and the user's choice), then a table
// of what the grid shows (the columns and titles of GridExport), the footer as its last row.
// The heading and the titles head every page; the page numbers stand at the foot. The printer's
// page (size, orientation, a PDF file) is the caller's; a grid prints landscape by default.
namespace GridPrint {

// The document the printout is made of; the caller owns it.
QTextDocument *document(const DataGrid &grid);

void print(const DataGrid &grid, QPrinter &printer);

} // namespace GridPrint
