/*
 * Builds a rich-text table of a grid's shown columns for printing: an optional heading merged
 * across the first row, a shaded title row, one row per model row and an optional bold footer of
 * totals. The heading and title rows are header rows, which the document repeats on each printed
 * page. Cells are filled strictly in order, each put moving to the next cell, so the rows written
 * must match the row count the table is made with.
 */
#include "gridprint.h"

#include "datagrid.h"
#include "footertotals.h"
#include "gridexport.h"
#include "resultsetmodel.h"

#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <memory>

namespace GridPrint {

QTextDocument *document(const DataGrid &grid)
{
    const std::vector<int> columns = GridExport::shownColumns(grid);
    const ResultSetModel &model = *grid.model();
    const FooterTotals &totals = *grid.footerTotals();
    const QString heading = grid.headingText();
    const bool footer = totals.hasFooter();
    const int rows = model.rowCount();
    // The titles take one header row, two when a heading sits above them.
    const int headRows = heading.isEmpty() ? 1 : 2;

    auto *doc = new QTextDocument;
    QFont font = grid.font();
    font.setPointSizeF(8);
    doc->setDefaultFont(font);
    QTextCursor cursor(doc);
    // With no columns there is no table, so only the heading is printed.
    if (columns.empty()) {
        cursor.insertText(heading);
        return doc;
    }

    QTextTableFormat tableFormat;
    tableFormat.setHeaderRowCount(headRows);
    tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tableFormat.setCellPadding(2);
    tableFormat.setCellSpacing(0);
    tableFormat.setBorder(1);
    tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tableFormat.setBorderBrush(Qt::darkGray);
    QTextTable *table =
        cursor.insertTable(headRows + rows + (footer ? 1 : 0), int(columns.size()), tableFormat);

    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextBlockFormat left;
    left.setAlignment(Qt::AlignLeft);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    QTextCharFormat headingFormat;
    headingFormat.setFontWeight(QFont::Bold);
    headingFormat.setFontPointSize(10);

    // A cell's text, moving on to the next cell.
    const auto put = [&](const QString &text, const QTextBlockFormat &block,
                         const QTextCharFormat &chars) {
        cursor.setBlockFormat(block);
        cursor.insertText(text, chars);
        cursor.movePosition(QTextCursor::NextCell);
    };
    const auto alignment = [&](int column) { return model.isNumericColumn(column) ? right : left; };

    cursor = table->cellAt(0, 0).firstCursorPosition();
    if (!heading.isEmpty()) {
        // The heading spans the whole first row; its white background sets it apart from the grey
        // title row.
        table->mergeCells(0, 0, 1, int(columns.size()));
        QTextTableCellFormat plain;
        plain.setBackground(Qt::white);
        table->cellAt(0, 0).setFormat(plain);
        cursor.setBlockFormat(left);
        const QStringList lines = heading.split(QLatin1Char('\n'));
        // Each heading line becomes its own block within the one merged cell.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(left);
            cursor.insertText(lines[i], headingFormat);
        }
        // The heading was written without put, so the cursor is placed on the title row directly.
        cursor = table->cellAt(1, 0).firstCursorPosition();
    }
    QTextTableCellFormat titleCell;
    titleCell.setBackground(QColor(232, 232, 232));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // headRows - 1 is the title row: row 0 with no heading, row 1 with one.
        table->cellAt(headRows - 1, int(i)).setFormat(titleCell);
        put(GridExport::shownTitle(grid, columns[i]), centred, bold);
    }
    const QTextCharFormat plainChars;
    for (int r = 0; r < rows; ++r) {
        for (int c : columns) {
            const QModelIndex index = model.index(r, c);
            QString text = index.data(Qt::DisplayRole).toString();
            // Yes/no columns show as check boxes, so their printed words come from
            // AccessibleTextRole.
            if (model.isBooleanColumn(c))
                text = index.data(Qt::AccessibleTextRole).toString();
            put(text, alignment(c), plainChars);
        }
    }
    if (footer) {
        // The first footer cell is left-aligned and the others right-aligned, whatever the column
        // type.
        for (int c : columns)
            put(totals.text(c), c == columns.front() ? left : right, bold);
    }
    return doc;
}

void print(const DataGrid &grid, QPrinter &printer)
{
    // The document is owned here and deleted once printing returns.
    const std::unique_ptr<QTextDocument> doc(document(grid));
    doc->print(&printer);
}

} // namespace GridPrint
