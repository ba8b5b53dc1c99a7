/*
 * Writes the grid's shown columns, rows and footer to a CSV or .xlsx file. Rows reads each cell
 * through the grid's model and calls Progress at stretches of rows. writeCsv and writeXlsx each
 * write a title row, walk Rows once and then append the footer from FooterTotals. Both write
 * aside, through a QSaveFile or a temporary folder plus putInPlace, and commit only at the end.
 */
#include "gridexport.h"

#include "base/error.h"
#include "cellformat.h"
#include "datagrid.h"
#include "footertotals.h"
#include "gridcolumn.h"
#include "gridheaderview.h"
#include "resultsetmodel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTableView>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

namespace GridExport {

namespace {

// Column widths are measured on the first rows only, as the grid measures its own.
constexpr int kMeasuredRows = 2000;
// Excel's limit of a cell's text.
constexpr int kMostCellChars = 32767;

// Builds the message that Error carries: the path with native separators, then the reason on a new
// line. An empty reason leaves only the first line.
QString fileError(const QString &path, const QString &reason)
{
    QString text =
        QStringLiteral("Не удалось записать файл «%1».").arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

bool isNumber(const QVariant &value)
{
    // Bool, string and every other type fall to the default and are written as text.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isDate(const QVariant &value)
{
    return value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate;
}

// The rows of the export, read through the grid's model as the grid shows them (an edit in
// progress included), and the progress told at every stretch of rows.
class Rows
{
public:
    // Members are initialised in declaration order, and this list relies on it: mCount reads
    // mModel, and mStride reads mCount. The stride is about a hundredth of the rows and at least
    // 1, so 250 rows give 2 and 50 rows give 1.
    Rows(const DataGrid &grid, const Progress &progress)
        : mModel(*grid.model()), mColumns(shownColumns(grid)), mProgress(progress),
          mCount(mModel.rowCount()), mStride(std::max(1, mCount / 100))
    {
    }

    const std::vector<int> &columns() const { return mColumns; }
    int count() const { return mCount; }

    QVariant value(int row, int column) const
    {
        const QVariant v = mModel.data(mModel.index(row, column), Qt::EditRole);
        return normalizedCellValue(v);
    }

    // After row `row` is written: false when the export is to stop.
    bool written(int row) const
    {
        // Progress is reported on every stride-th row and always on the last. With 205 rows and a
        // stride of 2 it fires at 2, 4, … 204 and at 205. Without a callback the export never
        // stops.
        const int done = row + 1;
        if (!mProgress || (done % mStride != 0 && done != mCount))
            return true;
        return mProgress(done, mCount);
    }

    // Before the first row: false when the export is to stop.
    bool starting() const { return !mProgress || mProgress(0, mCount); }

private:
    // The callback is held by reference, so a Rows must not outlive the write call that built it.
    // mModel dereferences the grid's model, so that model must exist.
    const ResultSetModel &mModel;
    std::vector<int> mColumns;
    const Progress &mProgress;
    int mCount;
    int mStride;
};

// --- CSV

// A text field that a spreadsheet would take for a formula (=, +, -, @ in front) is kept a text
// by an apostrophe; a number, which stays a number, is left alone.
QString csvText(const QVariant &value)
{
    // Numbers and dates come back exactly as formatCellValue gives them. So does any text shorter
    // than two characters, which means a lone minus stays as it is.
    QString text = formatCellValue(value);
    if (isNumber(value) || isDate(value) || text.size() < 2)
        return text;
    static const QString formulaLeads = QStringLiteral("=+-@");
    if (formulaLeads.contains(text.front())) {
        bool number = false;
        // The parse runs on a copy with commas turned to dots. So "-12,5" counts as a number and
        // is left alone, while "=A1+1" or "+7 999" fails to parse and gets the apostrophe.
        QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
        if (!number)
            text.prepend(QLatin1Char('\''));
    }
    return text;
}

void appendCsvField(QString &line, const QString &text)
{
    // A field is quoted only if it holds the separator, a quote or a line break. Inside the quotes
    // each quote is doubled, so He said "hi" becomes "He said ""hi""".
    static const QString needsQuotes = QStringLiteral(";\"\r\n");
    const bool quoted =
        std::any_of(text.begin(), text.end(), [](QChar c) { return needsQuotes.contains(c); });
    if (!quoted) {
        line += text;
        return;
    }
    line += QLatin1Char('"');
    line += QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\""));
    line += QLatin1Char('"');
}

void writeCsvLine(QSaveFile &file, const QStringList &fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(';');
        appendCsvField(line, fields[i]);
    }
    line += QStringLiteral("\r\n");
    file.write(line.toUtf8());
}

bool writeCsv(const DataGrid &grid, const QString &path, const Progress &progress)
{
    const Rows rows(grid, progress);
    QSaveFile file(path);
    // The file is opened before the first progress call, so an unwritable path throws before the
    // caller is told anything.
    if (!file.open(QIODevice::WriteOnly))
        throw Error(fileError(path, file.errorString()));
    // Returning before commit() leaves the QSaveFile uncommitted, and it discards its temporary
    // file when it is destroyed.
    if (!rows.starting())
        return false;
    file.write("\xEF\xBB\xBF");

    QStringList fields;
    for (int c : rows.columns())
        fields << shownTitle(grid, c);
    writeCsvLine(file, fields);
    for (int r = 0; r < rows.count(); ++r) {
        fields.clear();
        for (int c : rows.columns())
            fields << csvText(rows.value(r, c));
        writeCsvLine(file, fields);
        if (!rows.written(r))
            return false;
    }
    if (grid.footerTotals()->hasFooter()) {
        fields.clear();
        for (int c : rows.columns())
            fields << grid.footerTotals()->text(c);
        writeCsvLine(file, fields);
    }
    if (!file.commit())
        throw Error(fileError(path, file.errorString()));
    return true;
}

// --- xlsx

struct WorkbookDeleter
{
    // Frees a workbook that is never closed, as on an early stop or a throw. After release(),
    // workbook_close takes the workbook over.
    void operator()(lxw_workbook *book) const { lxw_workbook_free(book); }
};

// Sheet names may not hold []:*?/\ nor be longer than 31 characters.
QByteArray sheetName(const DataGrid &grid)
{
    // Whitespace is collapsed and the refused characters, the apostrophe included, are dropped.
    // The name is then cut to 31 characters and trimmed, so "Табель [март]" becomes "Табель март".
    QString name = grid.accessibleName().simplified();
    static const QString refused = QStringLiteral("[]:*?/\\'");
    name.removeIf([](QChar c) { return refused.contains(c); });
    name = name.left(31).trimmed();
    return (name.isEmpty() ? QStringLiteral("Лист1") : name).toUtf8();
}

lxw_datetime excelDateTime(const QVariant &value)
{
    // A plain date becomes midnight of that day. Milliseconds go into fractional seconds, so
    // 12:30:15.250 gives 15.25.
    const QDateTime dt =
        value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
    const QTime t = dt.time();
    return {dt.date().year(), dt.date().month(), dt.date().day(),
            t.hour(),         t.minute(),        t.second() + t.msec() / 1000.0};
}

bool hasTime(const QVariant &value)
{
    return value.typeId() == QMetaType::QDateTime && value.toDateTime().time() != QTime(0, 0);
}

// The longest line's length, in characters.
int textWidth(const QString &text)
{
    int widest = 0;
    for (const auto &line : QStringView(text).split(QLatin1Char('\n')))
        widest = std::max(widest, int(line.size()));
    return widest;
}

void check(lxw_error error, const QString &path)
{
    if (error != LXW_NO_ERROR)
        throw Error(fileError(path, QString::fromUtf8(lxw_strerror(error))));
}

// Moves the finished book from where the library wrote it to its place, whole or not at all.
void putInPlace(const QString &written, const QString &path)
{
    // Copies the file in chunks of 1 MiB into a QSaveFile. An empty read before the end, or a
    // short write, throws, and the target is replaced only by commit().
    QFile source(written);
    if (!source.open(QIODevice::ReadOnly))
        throw Error(fileError(path, source.errorString()));
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        throw Error(fileError(path, target.errorString()));
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size())
            throw Error(fileError(path, target.errorString()));
    }
    if (!target.commit())
        throw Error(fileError(path, target.errorString()));
}

bool writeXlsx(const DataGrid &grid, const QString &path, const Progress &progress)
{
    const Rows rows(grid, progress);
    const FooterTotals &totals = *grid.footerTotals();
    const std::vector<int> &columns = rows.columns();

    // The library writes its own file; it is written in a folder of ours and moved into place
    // once complete. Rows go out as they are written (constant memory), so a large grid costs
    // no more memory than a small one.
    QTemporaryDir aside;
    // The folder and the book inside it are removed when aside goes out of scope, on every way out
    // of this function.
    if (!aside.isValid())
        throw Error(fileError(path, aside.errorString()));
    const QString written = aside.filePath(QStringLiteral("book.xlsx"));
    const QByteArray writtenName = QFile::encodeName(written);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookDeleter> book(
        workbook_new_opt(writtenName.constData(), &options));
    if (!book)
        throw Error(fileError(path, {}));
    const QByteArray name = sheetName(grid);
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), name.constData());
    if (!sheet)
        throw Error(fileError(path, {}));

    lxw_format *titleFormat = workbook_add_format(book.get());
    format_set_bold(titleFormat);
    format_set_text_wrap(titleFormat);
    format_set_align(titleFormat, LXW_ALIGN_CENTER);
    format_set_align(titleFormat, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(titleFormat, LXW_BORDER_THIN);
    format_set_bg_color(titleFormat, 0xE8E8E8);
    lxw_format *dateFormat = workbook_add_format(book.get());
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    lxw_format *dateTimeFormat = workbook_add_format(book.get());
    format_set_num_format(dateTimeFormat, "dd.mm.yyyy hh:mm");
    lxw_format *footerFormat = workbook_add_format(book.get());
    format_set_bold(footerFormat);
    format_set_top(footerFormat, LXW_BORDER_THIN);

    // Widths before the rows: in constant memory the sheet's head is settled first.
    QStringList titles;
    // Each width is the largest of four measures: the title's longest word, the title's length
    // capped at 16, the first kMeasuredRows values and the footer text. It then gets 2 more and is
    // kept within 4 to 60. "Часы работы" gives max(6, 11) = 11, so with narrower values the width
    // is 13.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        titles << shownTitle(grid, c);
        int widest = 0;
        for (const auto &word : QStringView(titles.back()).split(QLatin1Char(' ')))
            widest = std::max(widest, int(word.size()));
        widest = std::max(widest, std::min(int(titles.back().size()), 16));
        for (int r = 0; r < std::min(rows.count(), kMeasuredRows); ++r)
            widest = std::max(widest, textWidth(formatCellValue(rows.value(r, c))));
        widest = std::max(widest, textWidth(totals.text(c)));
        check(worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), std::clamp(widest + 2, 4, 60),
                                   nullptr),
              path);
    }
    // The title row stays on screen while scrolling and repeats on every printed page. A printout
    // fits all columns into one page width, with as many pages down as needed.
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_repeat_rows(sheet, 0, 0);
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    const QString heading = grid.headingText().simplified();
    if (!heading.isEmpty()) {
        // The printed page's head; & starts a code there.
        QString head =
            QStringLiteral("&C") + QString(heading).replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QByteArray headText = head.left(250).toUtf8();
        worksheet_set_header(sheet, headText.constData());
        lxw_doc_properties properties{};
        const QByteArray title = heading.toUtf8();
        // The struct field is a non-const char pointer, hence the cast. The QByteArray title keeps
        // the bytes alive through the call.
        properties.title = const_cast<char *>(title.constData());
        workbook_set_properties(book.get(), &properties);
    }

    // All setup is finished before the first progress call. A stop here frees the book unwritten
    // and leaves path untouched.
    if (!rows.starting())
        return false;
    for (std::size_t i = 0; i < columns.size(); ++i)
        check(worksheet_write_string(sheet, 0, lxw_col_t(i),
                                     titles[qsizetype(i)].toUtf8().constData(), titleFormat),
              path);
    for (int r = 0; r < rows.count(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const lxw_col_t col = lxw_col_t(i);
            const QVariant value = rows.value(r, columns[i]);
            // An invalid (null) value leaves its cell unwritten.
            if (!value.isValid())
                continue;
            if (isNumber(value)) {
                check(worksheet_write_number(sheet, row, col, value.toDouble(), nullptr), path);
            } else if (isDate(value)) {
                lxw_datetime when = excelDateTime(value);
                check(worksheet_write_datetime(sheet, row, col, &when,
                                               hasTime(value) ? dateTimeFormat : dateFormat),
                      path);
            } else {
                // Text is cut to Excel's limit in UTF-16 units, before it is encoded.
                const QByteArray text = formatCellValue(value).left(kMostCellChars).toUtf8();
                check(worksheet_write_string(sheet, row, col, text.constData(), nullptr), path);
            }
        }
        if (!rows.written(r))
            return false;
    }
    if (totals.hasFooter()) {
        const lxw_row_t row = lxw_row_t(rows.count() + 1);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            const lxw_col_t col = lxw_col_t(i);
            switch (grid.column(c).footer()) {
            case GridColumn::Footer::Sum:
                // The sum is written as a formula over the data rows, with the computed total
                // stored as its cached value: 3 rows in the first column give =SUM(A2:A4). With no
                // rows it falls through and is written as a plain number.
                if (rows.count() > 0) {
                    char range[32];
                    lxw_rowcol_to_range(range, 1, col, lxw_row_t(rows.count()), col);
                    const QByteArray formula = QByteArray("=SUM(") + range + ')';
                    check(worksheet_write_formula_num(sheet, row, col, formula.constData(),
                                                      footerFormat, totals.value(c)),
                          path);
                    break;
                }
                [[fallthrough]];
            case GridColumn::Footer::Count:
                check(worksheet_write_number(sheet, row, col, totals.value(c), footerFormat), path);
                break;
            case GridColumn::Footer::Text:
                check(worksheet_write_string(sheet, row, col, totals.text(c).toUtf8().constData(),
                                             footerFormat),
                      path);
                break;
            case GridColumn::Footer::None:
                // A blank cell with the footer format keeps the bold and the top border running
                // across the whole row.
                check(worksheet_write_blank(sheet, row, col, footerFormat), path);
                break;
            }
        }
    }
    // release() hands the book to workbook_close, which writes and frees it, so the deleter never
    // frees it a second time. The finished file is then copied into place.
    check(workbook_close(book.release()), path);
    putInPlace(written, path);
    return true;
}

} // namespace

std::vector<int> shownColumns(const DataGrid &grid)
{
    std::vector<int> columns;
    const GridHeaderView &header = *grid.header();
    // Walks visual positions and maps each one to its logical column, so a moved column keeps its
    // shown place. Logical numbers outside the grid's columns are dropped, and so are hidden
    // sections and button columns.
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (logical < 0 || logical >= grid.columnCount() || header.isSectionHidden(logical) ||
            grid.column(logical).hasButton())
            continue;
        columns.push_back(logical);
    }
    return columns;
}

QString shownTitle(const DataGrid &grid, int column)
{
    // simplified() folds the header's line break into a space. Removing "- " then joins "Бюджет-"
    // and "ников" back into one word.
    return grid.model()
        ->headerData(column, Qt::Horizontal, Qt::DisplayRole)
        .toString()
        .simplified()
        .remove(QStringLiteral("- "));
}

Format formatOf(const QString &path)
{
    // Only a csv suffix, in any letter case, gives Csv: "a.CSV" is Csv, while "a.txt" or a name
    // without a suffix gives Xlsx.
    return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
               ? Format::Csv
               : Format::Xlsx;
}

bool write(const DataGrid &grid, const QString &path, Format format, const Progress &progress)
{
    switch (format) {
    case Format::Csv:
        return writeCsv(grid, path, progress);
    case Format::Xlsx:
        return writeXlsx(grid, path, progress);
    }
    return false;
}

} // namespace GridExport
