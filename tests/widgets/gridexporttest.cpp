// What a grid hands out of itself: the Excel book and the CSV file of what it shows (read back
// from the written files), a cancelled export, and the printout as a PDF read back as text.

#include "widgets/gridexport.h"
#include "widgets/datagrid.h"
#include "widgets/dialogrunner.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridheaderview.h"
#include "widgets/gridprint.h"
#include "widgets/resultsetmodel.h"

#include "db/connection.h"
#include "db/resultset.h"
#include "qtprinters.h"
#include "testbackends.h"
#include "testdb.h"
#include "widgets/messageservice.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMap>
#include <QMenu>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Logical column indexes in the order SetUp adds the columns, so Name is 0 and the delete button
// column is 6. Tests hand them to the view and the header as logical indexes.
enum Col
{
    Name,
    Groups,
    Hours,
    Start,
    Done,
    Note,
    Button
};

// One cell of a sheet as the book stores it.
struct SheetCell
{
    QString type; // the t attribute: "inlineStr", "s", "str"... or empty for a number
    // The v element's text: a number's value, or for a formula cell its stored result, as C5 holds
    // 54 beside its formula.
    QString value;
    // The f element's text, which SpreadsheetML stores without a leading "=".
    QString formula;
    QString text; // an inline string's text
    // The s attribute, an index into the book's cell formats. It is only compared with empty and
    // between cells.
    QString style;
};

// The members of a zip file, through the unzip command.
QByteArray unzipped(const QString &zip, const QString &member)
{
    QProcess unzip;
    // With -p, unzip writes the member to standard output and nothing to disk, so the output
    // directory stays as the export left it.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    // A run past 30 seconds, a missing member or a failed run all give an empty array, which
    // callers assert against.
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// Maps each cell reference such as "C5" to what its c element holds. A cell with no c element is
// not in the map, which is how the tests see a null.
QMap<QString, SheetCell> readSheet(const QByteArray &xml)
{
    QMap<QString, SheetCell> cells;
    QXmlStreamReader reader(xml);
    // ref keeps the last c element's reference, so the v, f and t elements inside that cell are
    // filed under it.
    QString ref;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const auto name = reader.name();
        if (name == QLatin1String("c")) {
            ref = reader.attributes().value(QLatin1String("r")).toString();
            cells[ref].type = reader.attributes().value(QLatin1String("t")).toString();
            cells[ref].style = reader.attributes().value(QLatin1String("s")).toString();
        } else if (name == QLatin1String("v")) {
            cells[ref].value = reader.readElementText();
        } else if (name == QLatin1String("f")) {
            cells[ref].formula = reader.readElementText();
        } else if (name == QLatin1String("t")) {
            // Appends because an inline string may be split into runs, each with its own t
            // element, whose texts join.
            cells[ref].text += reader.readElementText();
        }
    }
    return cells;
}

// pdftotext's text of each page.
QStringList pdfPages(const QString &pdf)
{
    QProcess convert;
    // The "-" output name makes pdftotext print to standard output.
    convert.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page. The loop drops such blank tail pieces so that size() is the page count.
    QStringList pages = QString::fromUtf8(convert.readAllStandardOutput()).split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

class GridExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The three records cover the typed cases. Row 1 has a semicolon and quotes in its note.
        // Row 2 has a null groups, a fractional hour, a time of day and a note shaped like a
        // formula. Row 3 has null start, done and note.
        QString script = QStringLiteral(
            "CREATE TABLE lessons (id int IDENTITY(1,1) PRIMARY KEY, name nvarchar(50) NULL, "
            "  groups int NULL, hours float NULL, start datetime NULL, done bit NULL, "
            "  note nvarchar(50) NULL);\n"
            "INSERT INTO lessons (name, groups, hours, start, done, note) VALUES "
            "  ('Лекции', 3, 36, '2026-09-01', 1, 'Ауд. 5; корпус \"Б\"');\n"
            "INSERT INTO lessons (name, groups, hours, start, done, note) VALUES "
            "  ('Семинары', NULL, 2.5, '2026-09-02 10:30', 0, '=1+2');\n"
            "INSERT INTO lessons (name, groups, hours, start, done, note) VALUES "
            "  ('Практика', 12, 15.5, NULL, NULL, NULL);\n");
        // extraRows is virtual and SetUp runs after construction, so LongGridTest's 120 takes
        // effect here. Row i gets name "Занятие i", groups i and one hour, and its other columns
        // stay null.
        for (int i = 0; i < extraRows(); ++i)
            script += QStringLiteral("INSERT INTO lessons (name, groups, hours) VALUES "
                                     "('Занятие %1', %1, 1);\n")
                          .arg(i + 1);
        // The database file goes into dir and not out, so out holds only what a test writes.
        db = createTestDatabase(BackendKind::Embedded, dir.path(QStringLiteral("grid.db")), script);
        con.open(db.backend(), db.params());
        rs = std::make_unique<ResultSet>(con, QStringLiteral("lessons"));
        rs->setSql(QStringLiteral(
            "SELECT id, name, groups, hours, start, done, note FROM lessons ORDER BY id"));

        // window owns the grid through the parent pointer, so nothing deletes grid by hand.
        grid = new DataGrid(&window);
        window.setWindowTitle(QStringLiteral("Нагрузка"));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        grid->setCaption(QStringLiteral("Занятия"));
        grid->addColumn(QStringLiteral("name"), QStringLiteral("Вид занятий"))
            .setFooterText(QStringLiteral("Всего:"));
        grid->addColumn(QStringLiteral("groups"), QStringLiteral("Групп- ки")).setFooterCount();
        grid->addColumn(QStringLiteral("hours"), QStringLiteral("Часы")).setFooterSum();
        grid->addColumn(QStringLiteral("start"), QStringLiteral("Начало"));
        grid->addColumn(QStringLiteral("done"), QStringLiteral("Сдано"));
        grid->addColumn(QStringLiteral("note"), QStringLiteral("Примечание"));
        // The empty field name together with setButton makes the delete column that shownColumns
        // and the exports leave out.
        grid->addColumn(QString(), QStringLiteral("Удалить")).setButton(QIcon());
        grid->setResultSet(rs.get());
        // Supplies the line that headingText puts after the window title.
        grid->heading = [] {
            return QStringLiteral("Кафедра: Информатики; Учебный год: 2026-2027");
        };
        // Opened last, once the columns, the result set and the heading are all in place.
        rs->open();
        window.resize(800, 400);
    }

    virtual int extraRows() const { return 0; }

    QString path(const QString &name) const { return out.path(name); }

    TestDir dir;
    // Only exported files land here, which lets the cancel test demand that this directory end up
    // empty.
    TestDir out;
    TestDatabase db{};
    // Members are destroyed in reverse order, so window and its grid go before rs, and rs goes
    // before con.
    Connection con;
    std::unique_ptr<ResultSet> rs;
    QWidget window;
    DataGrid *grid = nullptr;
    MessageRecorder recorder;
};

TEST_F(GridExportTest, ShownColumnsFollowTheUsersOrderWithoutHiddenOrButtonColumns)
{
    grid->view()->setColumnHidden(Groups, true);
    // moveSection takes visual indexes, so Hours' current visual position is looked up first.
    // Moving it to 0 puts it ahead of Name, and with Groups hidden and Button dropped the result
    // is Hours, Name, Start, Done, Note.
    grid->header()->moveSection(grid->header()->visualIndex(Hours), 0);
    EXPECT_EQ(GridExport::shownColumns(*grid), (std::vector<int>{Hours, Name, Start, Done, Note}));
    // The "- " break written into the title is dropped, so "Групп- ки" reads "Группки".
    EXPECT_EQ(GridExport::shownTitle(*grid, Groups), QStringLiteral("Группки"));
    EXPECT_EQ(grid->headingText(),
              QStringLiteral("Нагрузка\nКафедра: Информатики; Учебный год: 2026-2027"));
}

TEST_F(GridExportTest, ExcelBookHoldsTitlesTypedCellsAndTheFooter)
{
    // With Done hidden, the book has five columns: A name, B groups, C hours, D start, E note.
    // Rows 2 to 4 hold the three records and row 5 the footer.
    grid->view()->setColumnHidden(Done, true);
    const QString book = path(QStringLiteral("lessons.xlsx"));
    ASSERT_TRUE(GridExport::write(*grid, book, GridExport::Format::Xlsx));

    const QByteArray xml = unzipped(book, QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(xml.isEmpty());
    const QMap<QString, SheetCell> cells = readSheet(xml);
    // Titles in the first row, as the user reads them.
    const QStringList titles = {QStringLiteral("Вид занятий"), QStringLiteral("Группки"),
                                QStringLiteral("Часы"), QStringLiteral("Начало"),
                                QStringLiteral("Примечание")};
    const QStringList columns = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                 QStringLiteral("D"), QStringLiteral("E")};
    for (qsizetype i = 0; i < titles.size(); ++i)
        EXPECT_EQ(cells.value(columns[i] + QLatin1Char('1')).text, titles[i]) << i;
    EXPECT_FALSE(cells.contains(QStringLiteral("F1"))); // neither the hidden nor the button

    // Numbers are numbers (no t attribute), texts are texts, a null is no cell.
    struct Case
    {
        const char *ref;
        const char *type;
        const char *value;
        const char *text;
    };
    // Row 2 is Лекции, row 3 Семинары and row 4 Практика. E3's "=1+2" must stay an inline string
    // and not turn into a formula.
    const Case cases[] = {
        {"A2", "inlineStr", "", "Лекции"},
        {"B2", "", "3", ""},
        {"C2", "", "36", ""},
        {"C3", "", "2.5", ""},
        {"C4", "", "15.5", ""},
        {"E2", "inlineStr", "", "Ауд. 5; корпус \"Б\""},
        {"E3", "inlineStr", "", "=1+2"},
        {"D2", "", "46266", ""},      // 01.09.2026 as Excel counts days
        {"D3", "", "46267.4375", ""}, // 02.09.2026 10:30
    };
    for (const Case &c : cases) {
        const SheetCell cell = cells.value(QLatin1String(c.ref));
        EXPECT_EQ(cell.type, QLatin1String(c.type)) << c.ref;
        EXPECT_EQ(cell.value, QLatin1String(c.value)) << c.ref;
        EXPECT_EQ(cell.text, QString::fromUtf8(c.text)) << c.ref;
    }
    // B3 is Семинары' null groups and D4 is Практика's null start, so neither may have a cell.
    EXPECT_FALSE(cells.contains(QStringLiteral("B3")));
    EXPECT_FALSE(cells.contains(QStringLiteral("D4")));
    // The dates carry a date format, and the two are not the same.
    EXPECT_FALSE(cells.value(QStringLiteral("D2")).style.isEmpty());
    // D2 holds a date alone and D3 a date with a time, which the two format codes below tell
    // apart.
    EXPECT_NE(cells.value(QStringLiteral("D2")).style, cells.value(QStringLiteral("D3")).style);
    const QByteArray styles = unzipped(book, QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("formatCode=\"dd.mm.yyyy\""));
    EXPECT_TRUE(styles.contains("formatCode=\"dd.mm.yyyy hh:mm\""));

    // The footer: its text, the count as a value, the sum as a formula with its value.
    EXPECT_EQ(cells.value(QStringLiteral("A5")).text, QStringLiteral("Всего:"));
    // The count is 3 for three rows even though row 3's groups is null, and it is a plain value
    // with no formula.
    EXPECT_EQ(cells.value(QStringLiteral("B5")).value, QStringLiteral("3"));
    EXPECT_TRUE(cells.value(QStringLiteral("B5")).formula.isEmpty());
    EXPECT_EQ(cells.value(QStringLiteral("C5")).formula, QStringLiteral("SUM(C2:C4)"));
    // The cached result of the sum: 36 + 2.5 + 15.5 = 54.
    EXPECT_EQ(cells.value(QStringLiteral("C5")).value, QStringLiteral("54"));

    // The title row stays in view; columns are as wide as their widest text.
    EXPECT_TRUE(xml.contains("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                             "state=\"frozen\"/>"));
    // Column 5 is E, the note column.
    EXPECT_TRUE(xml.contains("<col min=\"5\" max=\"5\" width=\"20.7"));
}

TEST_F(GridExportTest, CsvIsWhatARussianSpreadsheetReads)
{
    const QString file = path(QStringLiteral("lessons.csv"));
    ASSERT_TRUE(GridExport::write(*grid, file, GridExport::Format::Csv));
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    // Starts with the UTF-8 byte order mark; fields are split by ";" and lines end in CRLF.
    // Decimals use a comma, so 2.5 becomes 2,5, and dates read dd.mm.yyyy. The flag becomes Да or
    // Нет, and a null is an empty field. The note with ";" and quotes is quoted with its quotes
    // doubled, and "=1+2" gets a leading apostrophe. Done appears because nothing hides it, while
    // the button column is still left out.
    const QByteArray expected =
        QByteArray("\xEF\xBB\xBF") +
        QStringLiteral("Вид занятий;Группки;Часы;Начало;Сдано;Примечание\r\n"
                       "Лекции;3;36;01.09.2026;Да;\"Ауд. 5; корпус \"\"Б\"\"\"\r\n"
                       "Семинары;;2,5;02.09.2026 10:30;Нет;'=1+2\r\n"
                       "Практика;12;15,5;;;\r\n"
                       "Всего:;3;54;;;\r\n")
            .toUtf8();
    EXPECT_EQ(read.readAll(), expected);
}

TEST_F(GridExportTest, CtrlEAsksForAFileAndWritesIt)
{
    QStringList filters;
    ScriptedDialogs dialogs([&](QDialog &dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
            filters = files->nameFilters();
            // Index 1 is the CSV filter, and the name has no suffix. So finding lessons.csv below
            // shows the suffix comes from the chosen filter.
            files->selectNameFilter(filters.value(1));
            files->selectFile(path(QStringLiteral("lessons")));
            dialog.accept(); // QFileDialog::accept, as the dialog's button does
        }
    });
    // The window is shown and the view focused so that Ctrl+E is delivered to the view.
    window.show();
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Книга Excel (*.xlsx)"),
                                    QStringLiteral("CSV, разделитель «;» (*.csv)")}));
    QFile written(path(QStringLiteral("lessons.csv")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("\xEF\xBB\xBF"));
    // An empty recorder means no error box or question came up.
    EXPECT_TRUE(recorder.messages().isEmpty());
}

// A grid long enough for its export to be cancelled half-way and its printout to run over pages.
class LongGridTest : public GridExportTest
{
protected:
    // 3 records plus 120 makes 123 rows, enough to pass half-way in several steps and to print
    // over pages.
    int extraRows() const override { return 120; }
};

TEST_F(LongGridTest, ACancelledExportLeavesNoFile)
{
    for (const char *suffix : {"xlsx", "csv"}) {
        for (const bool existing : {false, true}) {
            // Each format runs twice, once with no file and once over a file holding "old", to
            // check that a cancel keeps the existing file as it was.
            SCOPED_TRACE(std::string(suffix) + (existing ? " over a file" : ""));
            const QString file = path(QStringLiteral("half.") + QLatin1String(suffix));
            if (existing) {
                QFile old(file);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("old");
            }
            int steps = 0;
            int cancelledAt = -1;
            ScriptedDialogs dialogs([&](QDialog &dialog) {
                if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
                    // Stops the file dialog from asking before it replaces the existing file.
                    files->setOption(QFileDialog::DontConfirmOverwrite);
                    files->selectFile(file);
                    dialog.accept(); // QFileDialog::accept, as the dialog's button does
                } else if (auto *progress = qobject_cast<QProgressDialog *>(&dialog)) {
                    ++steps;
                    // Cancels only once, at the first step whose value reaches half the maximum;
                    // for a maximum of 100 that is the first value of 50 or more. cancelledAt < 0
                    // keeps later steps from cancelling again.
                    if (progress->value() >= progress->maximum() / 2 && cancelledAt < 0) {
                        cancelledAt = progress->value();
                        progress->cancel();
                    }
                }
            });
            grid->exportShown();
            // More than one step shows the progress moved during the export. A cancel point above
            // 0 and below the row count shows it stopped part-way.
            EXPECT_GT(steps, 1);
            EXPECT_GT(cancelledAt, 0);
            EXPECT_LT(cancelledAt, grid->model()->rowCount());
            if (existing) {
                QFile old(file);
                ASSERT_TRUE(old.open(QIODevice::ReadOnly));
                EXPECT_EQ(old.readAll(), QByteArray("old"));
                // Removed so the directory is empty for the check below and for the next
                // iteration.
                QFile::remove(file);
            } else {
                EXPECT_FALSE(QFile::exists(file));
            }
            // Nothing written aside is left behind either.
            EXPECT_EQ(QDir(path(QString())).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }
    EXPECT_TRUE(recorder.messages().isEmpty());
}

TEST_F(LongGridTest, PrintoutHasTheHeadingAndTitlesOnEveryPage)
{
    const QString pdf = path(QStringLiteral("lessons.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    GridPrint::print(*grid, printer);

    const QStringList pages = pdfPages(pdf);
    // 123 rows in landscape must take at least two pages.
    ASSERT_GE(pages.size(), 2);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // simplified() collapses the line breaks and runs of spaces pdftotext emits, so a title
        // broken over two lines still matches.
        const QString page = pages[p].simplified();
        SCOPED_TRACE(p);
        EXPECT_TRUE(page.contains(QStringLiteral("Нагрузка")));
        EXPECT_TRUE(page.contains(QStringLiteral("Кафедра: Информатики; Учебный год: 2026-2027")));
        for (const QString &title :
             {QStringLiteral("Вид занятий"), QStringLiteral("Группки"), QStringLiteral("Часы"),
              QStringLiteral("Начало"), QStringLiteral("Примечание")})
            EXPECT_TRUE(page.contains(title)) << title.toStdString();
        // The button column's title must never be printed.
        EXPECT_FALSE(page.contains(QStringLiteral("Удалить")));
    }
    // The rows, and the footer at the end only.
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Лекции")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Занятие 120")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Всего:")));
    // The footer sum: 54 from the three records plus one hour for each of the 120 extra rows gives
    // 174.
    EXPECT_TRUE(pages.last().contains(QStringLiteral("174")));
    // The footer appears on the last page only.
    EXPECT_FALSE(pages.first().contains(QStringLiteral("Всего:")));
}

TEST_F(GridExportTest, CtrlPPreviewsLandscapeAndTheMenuSavesAPdf)
{
    QString previewed;
    bool landscape = false;
    ScriptedDialogs dialogs([&](QDialog &dialog) {
        // Title and orientation are read inside the callback, while the preview is open.
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(&dialog)) {
            previewed = preview->windowTitle();
            landscape = preview->printer()->pageLayout().orientation() == QPageLayout::Landscape;
        } else if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
            files->selectFile(path(QStringLiteral("lessons.pdf")));
            dialog.accept(); // QFileDialog::accept, as the dialog's button does
        }
    });
    window.show();
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(previewed, QStringLiteral("Печать таблицы"));
    EXPECT_TRUE(landscape);

    QStringList actions;
    QAction *toPdf = nullptr;
    for (QAction *action : grid->gridMenu()->actions()) {
        actions << action->text();
        if (action->text() == QStringLiteral("Сохранить в PDF…"))
            toPdf = action;
    }
    EXPECT_EQ(actions,
              (QStringList{QStringLiteral("Экспорт в Excel или CSV…"), QStringLiteral("Печать…"),
                           QStringLiteral("Сохранить в PDF…")}));
    ASSERT_TRUE(toPdf);
    toPdf->trigger();
    const QStringList pages = pdfPages(path(QStringLiteral("lessons.pdf")));
    // Three rows and the footer fit on a single page.
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Практика")));
    EXPECT_TRUE(recorder.messages().isEmpty());
}

} // namespace
