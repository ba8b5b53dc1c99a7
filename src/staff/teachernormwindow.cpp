/*
 * Compares each teacher's yearly norm for one department and academic year with the load given in
 * fixed, elective and additional disciplines, as a table and as a stacked bar chart with the norm
 * as a dashed line. refresh reads the norm and the three loads into teachers, one Teacher per id,
 * whenever the department or year changes. showFigures and showChart rebuild the model and the
 * chart from teachers alone, so switching between plan and fact or changing the tolerance needs no
 * server call. Activating a row emits teacherChosen. print and saveChart ask through the
 * askPrinter and askChartFile callbacks, then draw to a printer or to a PNG or SVG file.
 */
#include "teachernormwindow.h"

#include "teachernormstatements.h"

#include "data/datamodule.h"
#include "data/session.h"
#include "widgets/actionguard.h"
#include "widgets/cellformat.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"
#include "work/hoursbalance.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QStandardItemModel>
#include <QSvgGenerator>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Columns of the model, in the order of the header labels in createControls; ColumnCount ends the
// list and serves as the column count and as the loop bound.
enum Column
{
    NameColumn,
    NormColumn,
    FixedColumn,
    ElectiveColumn,
    AdditionalColumn,
    TotalColumn,
    DifferenceColumn,
    StandingColumn,
    ColumnCount
};

// Colours of the three stacked bar sets and of the dashed norm line.
const QColor kFixedColour(70, 120, 190);
const QColor kElectiveColour(120, 180, 90);
const QColor kAdditionalColour(230, 160, 60);
const QColor kNormColour(200, 30, 30);

// Maps a standing onto a HoursBalance state for HoursBalance::colour: under the norm is Left, at
// it is Done, and Over or any unmatched value ends after the switch as Over.
HoursBalance::State balanceState(TeacherNormWindow::Standing standing)
{
    switch (standing) {
    case TeacherNormWindow::Standing::Under:
        return HoursBalance::State::Left;
    case TeacherNormWindow::Standing::AtNorm:
        return HoursBalance::State::Done;
    case TeacherNormWindow::Standing::Over:
        break;
    }
    return HoursBalance::State::Over;
}

// A right-aligned cell holding the number as formatNumber writes it.
QStandardItem *numberItem(double value)
{
    auto *item = new QStandardItem(formatNumber(value));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

TeacherNormWindow::TeacherNormWindow(DataModule &dm, Session &session, QWidget *parent)
    : WorkWindow(parent), normRows(dm.connection, QStringLiteral("teacherNorms"), this),
      loadRows(dm.connection, QStringLiteral("teacherLoad"), this), mDM(dm), mSession(session),
      mCascade(this)
{
    setObjectName(QStringLiteral("teacherNormWindow"));
    setWindowTitle(QStringLiteral("Нагрузка преподавателей"));
    setAccessibleName(windowTitle());
    setAttribute(Qt::WA_DeleteOnClose);

    // Printing and the chart file ask through these callbacks; print and saveChart do nothing when
    // a callback is unset, the dialog is refused or the path is empty.
    askPrinter = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    askChartFile = [this] {
        return QFileDialog::getSaveFileName(
            this, QStringLiteral("Сохранить диаграмму"), QStringLiteral("нагрузка.png"),
            QStringLiteral("Рисунок PNG (*.png);;Рисунок SVG (*.svg)"));
    };

    createControls();
    createLayout();
}

TeacherNormWindow::~TeacherNormWindow() = default;

void TeacherNormWindow::createControls()
{
    // A change in either selector rereads the figures; refresh shows empty figures while one of
    // them is unset.
    departmentBox = mCascade.addDepartment(mDM, [this] { refresh(); });
    yearBox = mCascade.addYear(mDM, [this] { refresh(); });

    planFactBox = new QComboBox(this);
    planFactBox->addItems({QStringLiteral("План"), QStringLiteral("Факт")});
    planFactBox->setAccessibleName(QStringLiteral("Нагрузка:"));
    // The plan/fact choice and the tolerance change only how the figures already read are shown,
    // so they call showFigures without going to the server.
    connect(planFactBox, &QComboBox::currentIndexChanged, this, [this] { showFigures(); });

    toleranceBox = new QSpinBox(this);
    // The tolerance runs from 0 to 50 per cent of the norm and starts at 5.
    toleranceBox->setRange(0, 50);
    toleranceBox->setValue(5);
    toleranceBox->setSuffix(QStringLiteral(" %"));
    toleranceBox->setAccessibleName(QStringLiteral("Допуск, %:"));
    toleranceBox->setToolTip(
        QStringLiteral("Насколько нагрузка может отличаться от нормы и считаться нормой"));
    connect(toleranceBox, &QSpinBox::valueChanged, this, [this] { showFigures(); });

    printButton = new QPushButton(QStringLiteral("Печать"), this);
    saveChartButton = new QPushButton(QStringLiteral("Сохранить диаграмму"), this);
    for (QPushButton *button : {printButton, saveChartButton})
        button->setAccessibleName(button->text());
    connectGuarded(printButton, this, [this] { print(); });
    connectGuarded(saveChartButton, this, [this] { saveChart(); });

    // The model keeps every column; showFigures replaces all of its rows at once.
    model = new QStandardItemModel(0, ColumnCount, this);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("Преподаватель"), QStringLiteral("Норма, ч"),
         QStringLiteral("Фиксированные, ч"), QStringLiteral("По выбору, ч"),
         QStringLiteral("Дополнительные, ч"), QStringLiteral("Всего, ч"),
         QStringLiteral("Разница, ч"), QStringLiteral("Состояние")});
    table = new QTableView(this);
    table->setModel(model);
    table->setAccessibleName(QStringLiteral("Нагрузка преподавателей"));
    table->setAccessibleDescription(
        QStringLiteral("Двойной щелчок по преподавателю открывает его первую запись нагрузки "
                       "фиксированных дисциплин"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    // The row index is also the index into teachers, since showFigures adds the model rows in that
    // order.
    connect(table, &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { chooseRow(index.row()); });

    // The chart is created without a parent; the QChartView constructed with it takes it over.
    mChart = new QChart;
    mChart->setTitle(QStringLiteral("Нагрузка преподавателей, ч"));
    mChart->legend()->setAlignment(Qt::AlignBottom);
    mChart->setAnimationOptions(QChart::NoAnimation);
    chartView = new QChartView(mChart, this);
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setAccessibleName(QStringLiteral("Диаграмма нагрузки преподавателей"));
    chartView->setAccessibleDescription(
        QStringLiteral("Те же цифры, что и в таблице нагрузки преподавателей рядом"));
    chartView->setMinimumSize(360, 280);
}

void TeacherNormWindow::createLayout()
{
    // The form holds department, then year, then the plan/fact and tolerance rows, whose labels
    // are buddied to their boxes.
    auto *choice = SelectorCascade::form({departmentBox, yearBox});
    auto *kindCaption = new QLabel(planFactBox->accessibleName(), this);
    kindCaption->setBuddy(planFactBox);
    choice->addRow(kindCaption, planFactBox);
    auto *toleranceCaption = new QLabel(toleranceBox->accessibleName(), this);
    toleranceCaption->setBuddy(toleranceBox);
    choice->addRow(toleranceCaption, toleranceBox);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(printButton);
    buttons->addWidget(saveChartButton);
    buttons->addStretch(1);

    departmentBox->setMinimumWidth(380);
    auto *top = new QHBoxLayout;
    top->addLayout(choice);
    top->addStretch(1);
    top->addLayout(buttons);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(table);
    splitter->addWidget(chartView);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    // The table whole, the chart beside it.
    splitter->setSizes({840, 560});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    QWidget *order[] = {departmentBox, yearBox,         planFactBox, toleranceBox,
                        printButton,   saveChartButton, table};
    // Links each widget to the next, giving the tab order department, year, plan/fact, tolerance,
    // print, save chart, table.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TeacherNormWindow::onShow()
{
    ResultSet &departments = mDM.departments;
    // With exactly one department available, it is chosen at once; the year starts at the
    // session's current year.
    if (departments.isActive() && departments.recordCount() == 1)
        departmentBox->setKeyValue(
            departments.value(0, departments.fieldIndex(QStringLiteral("id_kafedra"))));
    yearBox->setKeyValue(mSession.currentYear);
}

int TeacherNormWindow::planFact() const
{
    // Index 1 is "Факт", giving state 1; "План" and no selection give 0. The state indexes each
    // Teacher's two-element load arrays.
    return planFactBox->currentIndex() == 1 ? 1 : 0;
}

double TeacherNormWindow::difference(const Teacher &teacher) const
{
    // Positive when the chosen state's total is above the norm, negative when it is below.
    return teacher.total(planFact()) - teacher.norm;
}

TeacherNormWindow::Standing TeacherNormWindow::standing(const Teacher &teacher) const
{
    // For a norm of 900 and a tolerance of 5, allowed is 45: a total of 930 is at the norm, 950 is
    // over and 850 is under. With a norm of 0, any load above 0.005 hours is over.
    const double off = difference(teacher);
    // Within the tolerance (and to a hundredth of an hour, as sums round) the load is the norm.
    const double allowed = std::max(teacher.norm * toleranceBox->value() / 100.0, 0.005);
    if (std::abs(off) <= allowed)
        return Standing::AtNorm;
    return off < 0 ? Standing::Under : Standing::Over;
}

QString TeacherNormWindow::standingText(Standing standing)
{
    // As in balanceState, Over and any unmatched value end after the switch.
    switch (standing) {
    case Standing::Under:
        return QStringLiteral("недогрузка");
    case Standing::AtNorm:
        return QStringLiteral("в пределах нормы");
    case Standing::Over:
        break;
    }
    return QStringLiteral("перегрузка");
}

// --- the figures

void TeacherNormWindow::refresh()
{
    // Everything from the previous choice is dropped first, so an incomplete choice shows an empty
    // table and an empty chart.
    teachers.clear();
    normRows.close();
    loadRows.close();
    if (!SelectorCascade::allSet({departmentBox, yearBox})) {
        showFigures();
        return;
    }
    const int year = yearBox->keyValue().toInt();
    const int department = departmentBox->keyValue().toInt();

    // Teachers gathered by id from all four statements; std::map keeps one Teacher per id,
    // whichever statement first mentions it.
    std::map<int, Teacher> byId;
    // Finds or creates the teacher of the current row. A null id is kept as 0, and the name is
    // taken, trimmed, from the first row that gives a non-empty one.
    const auto teacherOf = [&byId](ResultSet &rows) -> Teacher & {
        const Field id = rows.field(QStringLiteral("id_teacher"));
        Teacher &teacher = byId[id.isNull() ? 0 : id.asInteger()];
        teacher.id = id.isNull() ? 0 : id.asInteger();
        if (teacher.name.isEmpty())
            teacher.name = rows.field(QStringLiteral("t_fio")).asString().trimmed();
        return teacher;
    };

    normRows.reopen(TeacherNormStatements::norms(year, department));
    // The norm is added with +=, as each load is added below.
    for (normRows.first(); !normRows.eof(); normRows.next())
        teacherOf(normRows).norm += normRows.field(QStringLiteral("norma")).asFloat();

    // The three kinds of load, each read by a statement of its own.
    using Kind = double(Teacher::*)[2];
    // Each entry pairs a statement with the Teacher member it fills; Kind points to a two-element
    // array of plan and fact hours, indexed by state.
    const std::pair<QString, Kind> kinds[] = {
        {TeacherNormStatements::fixedLoad(year, department), &Teacher::fixed},
        {TeacherNormStatements::electiveLoad(year, department), &Teacher::elective},
        {TeacherNormStatements::additionalLoad(year, department), &Teacher::additional},
    };
    for (const auto &[statement, kind] : kinds) {
        // loadRows is reused: reopen replaces the previous statement's rows.
        loadRows.reopen(statement);
        for (loadRows.first(); !loadRows.eof(); loadRows.next()) {
            Teacher &teacher = teacherOf(loadRows);
            // Only plan_fakt 1 counts as fact; every other value goes to plan.
            const int state = loadRows.field(QStringLiteral("plan_fakt")).asInteger() == 1 ? 1 : 0;
            (teacher.*kind)[state] += loadRows.field(QStringLiteral("hours")).asFloat();
        }
    }
    // Both sets are closed once read; from here the window works only on teachers.
    normRows.close();
    loadRows.close();

    for (auto &[id, teacher] : byId) {
        // A teacher left with no name by every statement gets a placeholder: id 0, load with no
        // teacher, shows as "(без преподавателя)", and any other id as "Преподаватель" followed by
        // the id.
        if (teacher.name.isEmpty())
            teacher.name = id == 0 ? QStringLiteral("(без преподавателя)")
                                   : QStringLiteral("Преподаватель %1").arg(id);
        teachers.push_back(teacher);
    }
    // Sorted by QString's operator<, which compares UTF-16 code units, not by locale.
    std::sort(teachers.begin(), teachers.end(),
              [](const Teacher &a, const Teacher &b) { return a.name < b.name; });
    showFigures();
}

void TeacherNormWindow::showFigures()
{
    // The plan/fact choice selects every load column; the norm is the same for both.
    const int state = planFact();
    // The rows are made apart and handed over at once; the columns fit them once.
    QList<QList<QStandardItem *>> rows;
    for (const Teacher &teacher : teachers) {
        const Standing s = standing(teacher);
        const QColor colour = HoursBalance::colour(balanceState(s));
        auto *name = new QStandardItem(teacher.name);
        // The teacher's id travels with the name cell under Qt::UserRole.
        name->setData(teacher.id, Qt::UserRole);
        auto *standingItem = new QStandardItem(standingText(s));
        // The standing and difference cells share the standing's colour.
        standingItem->setBackground(colour);
        auto *differenceItem = numberItem(difference(teacher));
        differenceItem->setBackground(colour);
        rows.append({name, numberItem(teacher.norm), numberItem(teacher.fixed[state]),
                     numberItem(teacher.elective[state]), numberItem(teacher.additional[state]),
                     numberItem(teacher.total(state)), differenceItem, standingItem});
    }
    // Setting the count to 0 first drops the old items; the model then gets every row at once and
    // takes ownership of each item.
    model->setRowCount(0);
    model->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < ColumnCount; ++c)
            model->setItem(r, c, rows[r][c]);
    // The chart is rebuilt from the same teachers and state, so it matches the table.
    table->resizeColumnsToContents();
    showChart();
}

void TeacherNormWindow::showChart()
{
    // Old series and axes go first; with no teachers, the chart stays empty under its title.
    mChart->removeAllSeries();
    for (QAbstractAxis *axis : mChart->axes())
        mChart->removeAxis(axis);
    if (teachers.empty())
        return;

    const int state = planFact();
    auto *fixed = new QBarSet(QStringLiteral("Фиксированные"));
    auto *elective = new QBarSet(QStringLiteral("По выбору"));
    auto *additional = new QBarSet(QStringLiteral("Дополнительные"));
    fixed->setColor(kFixedColour);
    elective->setColor(kElectiveColour);
    additional->setColor(kAdditionalColour);
    auto *norm = new QLineSeries;
    norm->setName(QStringLiteral("Норма"));
    norm->setPen(QPen(kNormColour, 2, Qt::DashLine));
    norm->setPointsVisible(true);
    QStringList names;
    double highest = 0;
    // Bar i and norm point i belong to teachers[i]; the norm line's x is the category index, so
    // its points sit over the bars.
    for (std::size_t i = 0; i < teachers.size(); ++i) {
        const Teacher &teacher = teachers[i];
        names << teacher.name;
        *fixed << teacher.fixed[state];
        *elective << teacher.elective[state];
        *additional << teacher.additional[state];
        norm->append(double(i), teacher.norm);
        // highest covers both the stacked total and the norm, so that neither runs off the axis.
        highest = std::max({highest, teacher.total(state), teacher.norm});
    }
    auto *bars = new QStackedBarSeries;
    bars->append({fixed, elective, additional});
    mChart->addSeries(bars);
    mChart->addSeries(norm);

    auto *axisX = new QBarCategoryAxis;
    axisX->append(names);
    axisX->setLabelsAngle(-45);
    auto *axisY = new QValueAxis;
    // Ten per cent headroom, then rounding: a highest of 1000 gives 0 to 1100 before
    // applyNiceNumbers, and all zeros give 0 to 1.
    axisY->setRange(0, highest > 0 ? highest * 1.1 : 1);
    axisY->applyNiceNumbers();
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    axisY->setTitleText(QStringLiteral("часы"));
    mChart->addAxis(axisX, Qt::AlignBottom);
    mChart->addAxis(axisY, Qt::AlignLeft);
    // Both series share the two axes; the casts give the initializer list a single element type.
    for (QAbstractSeries *series :
         {static_cast<QAbstractSeries *>(bars), static_cast<QAbstractSeries *>(norm)}) {
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    }
}

void TeacherNormWindow::chooseRow(int row)
{
    // Rows out of range and the placeholder row for load with no teacher (id 0) emit nothing.
    if (row < 0 || row >= int(teachers.size()) || teachers[std::size_t(row)].id == 0)
        return;
    emit teacherChosen(yearBox->keyValue().toInt(), departmentBox->keyValue().toInt(),
                       teachers[std::size_t(row)].id);
}

// --- print and save

void TeacherNormWindow::print()
{
    // Landscape at high resolution; nothing is printed when askPrinter is unset or its dialog is
    // cancelled.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(windowTitle());
    if (askPrinter && askPrinter(printer))
        printTo(printer);
}

void TeacherNormWindow::printTo(QPrinter &printer)
{
    QPainter painter;
    // When the painter cannot start on the printer, an error is shown and nothing is printed.
    if (!painter.begin(&printer)) {
        MessageService::instance().error(this, QStringLiteral("Не удалось начать печать."));
        return;
    }
    const QRect page = painter.viewport();
    // A line is one and a half font heights; the heading's baseline is one line down, with half a
    // line of space after it.
    const int line = painter.fontMetrics().height() * 3 / 2;
    int y = line;
    painter.drawText(0, y,
                     windowTitle() + QStringLiteral(": ") + departmentBox->text() +
                         QStringLiteral(", ") + yearBox->text() + QStringLiteral(", ") +
                         planFactBox->currentText());
    y += line / 2;

    // The chart in the upper half of the first page, as it is drawn on the screen.
    const QRect chartArea(0, y, page.width(), page.height() / 2);
    // render draws the chart as the view shows it, scaled into the area.
    chartView->render(&painter, chartArea);
    // The table starts one line below the chart.
    y = chartArea.bottom() + line;

    // The table under it, a column a share of the page's width, the name twice as wide.
    const int unit = page.width() / (ColumnCount + 1);
    const auto columnRect = [&](int c, int top) {
        // With 8 columns, the page width is split into 9 units: the name takes units 0 and 1, and
        // column c starts at unit c+1. For a width of 9000, the unit is 1000 and column 1 spans
        // 2000 to 3000.
        const int left = c == 0 ? 0 : unit * (c + 1);
        return QRect(left, top - line + 4, c == 0 ? unit * 2 : unit, line);
    };
    const auto drawRow = [&](const QStringList &cells) {
        // A row that would pass the page bottom starts a new page at the first line; the column
        // titles are not repeated there.
        if (y > page.height() - line) {
            printer.newPage();
            y = line;
        }
        for (int c = 0; c < cells.size(); ++c)
            painter.drawText(columnRect(c, y),
                             (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                             cells[c]);
        y += line;
    };
    // The titles and cells come from the model as displayed text, so the printout shows what the
    // table shows.
    QStringList titles;
    for (int c = 0; c < ColumnCount; ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    drawRow(titles);
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < ColumnCount; ++c)
            cells << model->index(r, c).data().toString();
        drawRow(cells);
    }
    painter.end();
}

void TeacherNormWindow::saveChart()
{
    // An unset askChartFile or a cancelled dialog gives an empty path, and nothing is saved.
    const QString path = askChartFile ? askChartFile() : QString();
    if (!path.isEmpty())
        saveChartTo(path);
}

bool TeacherNormWindow::saveChartTo(const QString &path)
{
    bool saved = false;
    // Only a .svg suffix, in any case, writes SVG; every other path, with any suffix or none, gets
    // PNG data.
    if (QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator svg;
        svg.setFileName(path);
        // The SVG takes the view's current size in pixels, with the chart's title and the view's
        // accessible description.
        svg.setSize(chartView->size());
        svg.setViewBox(chartView->rect());
        svg.setTitle(mChart->title());
        svg.setDescription(chartView->accessibleDescription());
        QPainter painter;
        if (painter.begin(&svg)) {
            chartView->render(&painter);
            // saved is the result of ending the painter, so a failed write is reported as an
            // error.
            saved = painter.end();
        }
    } else {
        // grab renders the view as it is on screen.
        saved = chartView->grab().save(path, "PNG");
    }
    // Any failure is shown to the user and also returned to the caller.
    if (!saved)
        MessageService::instance().error(
            this, QStringLiteral("Не удалось сохранить диаграмму в файл %1").arg(path));
    return saved;
}
