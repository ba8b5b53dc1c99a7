#include "electiveloadwindow.h"

#include "electivestreamswindow.h"

#include "data/datamodule.h"
#include "data/electivedatamodule.h"
#include "data/sessioncontext.h"
#include "db/connection.h"
#include "widgets/actionguard.h"
#include "widgets/datagrid.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridheaderview.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

const QColor kLightBlueGrey(227, 236, 244);
const QColor kTotalBlue(232, 243, 255);
const QColor kScalePaleYellow(237, 240, 213);
const QColor kSheetTitle(255, 235, 215);
const QColor kTitleDarkRed(128, 0, 0);

constexpr int kTotalColumn = 24;
constexpr int kSheetColumn = 25;
constexpr int kHourTypeColumn = 26;
constexpr int kScaleColumn = 28;
constexpr int kDeleteColumn = 29;

// Keys go into the statements as decimal integers; an empty selector gives empty text, which
// no step sends, since every step tests the selectors it splices.
QString keyText(const LookupBox *selector)
{
    const QVariant key = selector->keyValue();
    return key.isNull() ? QString() : QString::number(key.toLongLong());
}

// A column of a list's current row as text; a closed or empty list reads as empty text.
QString currentText(ResultSet &list, const char *column)
{
    if (!list.isActive() || list.isEmpty())
        return {};
    return list.field(QLatin1String(column)).asString();
}

// A date as the department reads it: day first, the time only when there is one.
QString dateText(const Field &field)
{
    const QVariant value = field.value();
    if (value.typeId() != QMetaType::QDateTime)
        return field.asString();
    const QDateTime moment = value.toDateTime();
    return moment.time() == QTime(0, 0) ? moment.toString(QStringLiteral("dd.MM.yyyy"))
                                        : moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QLabel *valueLabel(const QString &accessibleName, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("0"), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(accessibleName);
    label->setMinimumWidth(40);
    label->setFrameShape(QFrame::StyledPanel);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

ElectiveLoadWindow::ElectiveLoadWindow(DataModule &dm, ElectiveDataModule &electiveData,
                                       SessionContext &session, QWidget *parent)
    : QWidget(parent), teachers(dm.connection, QStringLiteral("electiveTeachers")),
      formsOfStudy(dm.connection, QStringLiteral("formsOfStudy")),
      disciplines(dm.connection, QStringLiteral("electiveDisciplines")),
      controlForms(dm.connection, QStringLiteral("electiveControlForms")),
      streams(dm.connection, QStringLiteral("streams")), mDM(dm), mElective(electiveData),
      mSession(session)
{
    setObjectName(QStringLiteral("electiveLoadWindow"));
    setWindowTitle(QStringLiteral("Нагрузка на дисциплины по выбору (регистрируемые предметы)"));
    setAccessibleName(windowTitle());
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    teachers.addField(QStringLiteral("id_teacher"), FieldType::Integer);
    teachers.addField(QStringLiteral("t_fio"), FieldType::WideString, 50);
    formsOfStudy.addField(QStringLiteral("id_f_educ"), FieldType::Integer);
    formsOfStudy.addField(QStringLiteral("id_o_z"), FieldType::Integer);
    formsOfStudy.addField(QStringLiteral("p108"), FieldType::String, 200);
    controlForms.addField(QStringLiteral("id_examination"), FieldType::Integer);
    controlForms.addField(QStringLiteral("examination"), FieldType::WideString);
    streams.addField(QStringLiteral("subgroup"), FieldType::Integer);
    streams.addField(QStringLiteral("subgroup_name"), FieldType::WideString);

    runDialog = [](QDialog &dialog) { dialog.exec(); };

    createSelectors();
    createGrid();
    createLayout();
    // A database error here leaves the design titles; the window is still usable.
    guarded(this, [this] { setupColumns(); });
}

ElectiveLoadWindow::~ElectiveLoadWindow() = default;

// --- construction

void ElectiveLoadWindow::createSelectors()
{
    const auto make = [this](const QString &caption, ResultSet &list, const char *key,
                             const char *shown, void (ElectiveLoadWindow::*handler)()) {
        auto *selector = new LookupBox(this);
        selector->setCaption(caption);
        selector->setListSource(&list, QLatin1String(key), QLatin1String(shown));
        selector->setRowHeight(24);
        selector->onChange = [this, handler] { (this->*handler)(); };
        // The cascade closes the records; hours still being typed are posted first, while
        // the old choice still holds, and a failed post keeps the old choice.
        selector->beforeUserChange = [this] { return postPendingEdit(); };
        return selector;
    };
    departmentBox = make(QStringLiteral("Кафедра:"), mDM.departments, "id_kafedra", "f1",
                         &ElectiveLoadWindow::onDepartmentChanged);
    yearBox = make(QStringLiteral("Учебный год:"), mDM.years, "id_a_year", "p32",
                   &ElectiveLoadWindow::onYearChanged);
    halfYearBox = make(QStringLiteral("Полугодие:"), mDM.halfYears, "id_w_s", "p42",
                       &ElectiveLoadWindow::onHalfYearChanged);
    teacherBox = make(QStringLiteral("Преподаватель:"), teachers, "id_teacher", "t_fio",
                      &ElectiveLoadWindow::onTeacherChanged);
    formOfStudyBox = make(QStringLiteral("Форма обучения:"), formsOfStudy, "id_f_educ", "p108",
                          &ElectiveLoadWindow::onFormOfStudyChanged);
    disciplineBox = make(QStringLiteral("Дисциплина:"), disciplines, "id", "Discipline",
                         &ElectiveLoadWindow::onDisciplineChanged);
    controlFormBox = make(QStringLiteral("Форма контроля:"), controlForms, "id_examination",
                          "examination", &ElectiveLoadWindow::onControlFormChanged);
    streamBox = make(QStringLiteral("Поток"), streams, "subgroup", "subgroup_name",
                     &ElectiveLoadWindow::onStreamChanged);

    // Names are long and looked for by typing: a hand pointer, and discipline rows of two lines.
    for (LookupBox *box : {teacherBox, disciplineBox}) {
        box->setHandCursor(true);
        box->setPopupOnTyping(true);
    }
    disciplineBox->setTwoLineRows(true);
    disciplineBox->setVisibleRows(10);
}

void ElectiveLoadWindow::createGrid()
{
    loadGrid = new DataGrid(this);
    loadGrid->setCaption(QStringLiteral("Нагрузка потока"));
    loadGrid->setResultSet(&mElective.electiveLoadRecords);

    struct ColumnDef
    {
        const char *field;
        const char *title;
        bool sum;
    };
    static const ColumnDef kColumns[] = {
        {"n_lk", "Лекционные", true},
        {"n_lb", "Лабораторные", true},
        {"n_pr", "Практические", true},
        {"n_sem", "Семинарские", true},
        {"prov_reyt", "Прием зачет/экзамен", true},
        {"irs", "ИРС", true},
        {"manual_kp", "Курсовая работа", true},
        {"ind_zan", "Индивид. занятия", true},
        {"rukov_uch_pr", "Учебная практика", true},
        {"rukov_pr_pr", "Производ. практика", true},
        {"rukov_pd_pr", "Пред дипл. практика", true},
        {"recenth_kr", "Рецензирование КР", false},
        {"rucov", "Руководство ДП/ДР", true},
        {"konsul_dl", "Консультации ДП/ДР", true},
        {"recenth", "Рецензирование ДП/ДР", true},
        {"uchastie_v_gak", "Участие в ГАК и ГЭК", true},
        {"groupKonsult", "Групповые консультации", true},
        {"indivKonsult", "Индивид. консультации", true},
        {"srsPriemKontrol", "СРС приём и контроль", true},
        {"online", "Онлайн", true},
        {"offline", "Офлайн", true},
        {"interactive", "Интерактивные", true},
        {"prochie", "Прочие", true},
        {"rec_ruk_kontrrab", "Рецен. и контр. работы", true},
        {"vsegoChasov", " Всего часов", true},
        {"Vedomost", " Ведомость", false},
        {"TypeChasov", "Тип часов", false},
        {"plan_fakt_st", "План / факт", false},
        {"id_ebe_var", "Шкала оценок", false},
        {"", "Удалить запись", false},
    };
    for (const ColumnDef &def : kColumns) {
        GridColumn &column =
            loadGrid->addColumn(QString::fromUtf8(def.field), QString::fromUtf8(def.title));
        column.setWidth(22);
        if (def.sum)
            column.setFooterSum();
    }
    for (int c : {0, 2, 4})
        loadGrid->column(c).setBackground(kLightBlueGrey);
    loadGrid->column(kTotalColumn).setBackground(kTotalBlue).setBold().setWidth(34);
    loadGrid->column(kHourTypeColumn).setWidth(90);
    loadGrid->column(27).setWidth(34);
    loadGrid->column(kScaleColumn).setBackground(kScalePaleYellow);
    loadGrid->column(kDeleteColumn)
        .setButton(style()->standardIcon(QStyle::SP_DialogDiscardButton))
        .setWidth(34);

    loadGrid->setVerticalTitles(true);
    GridHeaderView *titles = loadGrid->header();
    titles->setLevelTitle(kHourTypeColumn);
    titles->setTitleLook(kTotalColumn, QColor(), true, kTotalBlue);
    titles->setTitleLook(kSheetColumn, kTitleDarkRed, true, kSheetTitle);
    titles->setTitleLook(kDeleteColumn, kTitleDarkRed, true);
    loadGrid->setRecordNumbers(true);
    loadGrid->view()->verticalHeader()->setDefaultSectionSize(26);
    loadGrid->setFitColumns(true);

    loadGrid->onCellButtonClick = [this](int row, int column) {
        if (column != kDeleteColumn)
            return;
        // The button acts on its own row, which the click does not make current by itself.
        ResultSet &records = mElective.electiveLoadRecords;
        if (records.isActive() && records.recNo() != row)
            records.moveTo(row);
        if (records.recNo() == row)
            onDeleteButtonClicked();
    };
    loadGrid->setWorkGridKeys(true);

    streamsButton = new QPushButton(QStringLiteral("Потоки"), this);
    refreshButton = new QPushButton(QStringLiteral("Обновить"), this);
    saveButton = new QPushButton(QStringLiteral("Сохранить данные"), this);
    closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    closeButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: #c0392b; padding: 4px 16px; }"));
    for (QPushButton *button : {streamsButton, refreshButton, saveButton, closeButton})
        button->setAccessibleName(button->text());
    connectGuarded(streamsButton, this, [this] { openStreams(); });
    connectGuarded(refreshButton, this, [this] { refresh(); });
    connectGuarded(saveButton, this, [this] { save(); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void ElectiveLoadWindow::createLayout()
{
    const auto captioned = [this](LookupBox *selector) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        auto *label = new QLabel(selector->caption(), this);
        label->setBuddy(selector);
        box->addWidget(label);
        box->addWidget(selector);
        return box;
    };

    // The filling schedule, beside the teacher and the form of study.
    auto *scheduleTitle = new QLabel(QStringLiteral("График заполнения:"), this);
    QFont titleFont = scheduleTitle->font();
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    scheduleTitle->setFont(titleFont);
    scheduleFrom = new QLabel(this);
    scheduleFrom->setAccessibleName(QStringLiteral("График заполнения С:"));
    scheduleTo = new QLabel(this);
    scheduleTo->setAccessibleName(QStringLiteral("График заполнения До:"));
    auto *schedule = new QGridLayout;
    schedule->addWidget(scheduleTitle, 0, 0, 1, 2);
    schedule->addWidget(new QLabel(QStringLiteral("С:"), this), 1, 0);
    schedule->addWidget(scheduleFrom, 1, 1);
    schedule->addWidget(new QLabel(QStringLiteral("До:"), this), 2, 0);
    schedule->addWidget(scheduleTo, 2, 1);
    schedule->setColumnStretch(1, 1);
    schedule->setRowStretch(3, 1);

    auto *streamRow = new QHBoxLayout;
    streamRow->addLayout(captioned(controlFormBox), 3);
    streamRow->addLayout(captioned(streamBox), 3);
    auto *streamsBox = new QVBoxLayout;
    streamsBox->addStretch(1);
    streamsBox->addWidget(streamsButton);
    streamRow->addLayout(streamsBox, 1);

    auto *selectors = new QGridLayout;
    selectors->setHorizontalSpacing(8);
    selectors->addLayout(captioned(departmentBox), 0, 0, 1, 3);
    selectors->addLayout(captioned(yearBox), 1, 0);
    selectors->addLayout(captioned(halfYearBox), 1, 1);
    selectors->addLayout(captioned(teacherBox), 2, 0, 1, 2);
    selectors->addLayout(captioned(formOfStudyBox), 3, 0, 1, 2);
    selectors->addLayout(schedule, 2, 2, 2, 1);
    selectors->addLayout(captioned(disciplineBox), 4, 0, 1, 3);
    selectors->addLayout(streamRow, 5, 0, 1, 3);
    selectors->setColumnStretch(0, 2);
    selectors->setColumnStretch(1, 2);
    selectors->setColumnStretch(2, 1);

    const auto valuePanel = [this](const QString &title, const QStringList &captions,
                                   QLabel **values) {
        auto *box = new QGroupBox(title, this);
        box->setAccessibleName(title);
        auto *grid = new QGridLayout(box);
        grid->setVerticalSpacing(2);
        for (int i = 0; i < captions.size(); ++i) {
            auto *caption = new QLabel(captions[i], box);
            caption->setAlignment(Qt::AlignCenter);
            grid->addWidget(caption, 0, i);
            values[i] = valueLabel(title + QLatin1Char(' ') + captions[i], box);
            grid->addWidget(values[i], 1, i);
        }
        return box;
    };
    QGroupBox *students = valuePanel(
        QStringLiteral("Регистрированные студенты:"),
        {QStringLiteral("Бюджетников"), QStringLiteral("Контрактников"), QStringLiteral("Всего")},
        registeredStudents);
    QGroupBox *hours =
        valuePanel(QStringLiteral("Часы по учебному плану:"),
                   {QStringLiteral("Лк."), QStringLiteral("Лб."), QStringLiteral("Пр."),
                    QStringLiteral("Сем."), QStringLiteral("СРС"), QStringLiteral("Интер."),
                    QStringLiteral("РГЗ"), QStringLiteral("Всего")},
                   curriculumHours);

    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(48, 48));
    auto *studentsRow = new QHBoxLayout;
    studentsRow->addWidget(students, 1);
    studentsRow->addWidget(picture, 0, Qt::AlignTop | Qt::AlignRight);
    auto *right = new QVBoxLayout;
    right->addLayout(studentsRow);
    right->addWidget(hours);
    right->addStretch(1);

    auto *top = new QHBoxLayout;
    top->addLayout(selectors, 3);
    top->addLayout(right, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refreshButton);
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(loadGrid, 1);
    layout->addLayout(buttons);

    QWidget *order[] = {departmentBox, yearBox,        halfYearBox, teacherBox,    formOfStudyBox,
                        disciplineBox, controlFormBox, streamBox,   streamsButton, loadGrid,
                        refreshButton, saveButton,     closeButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void ElectiveLoadWindow::setupColumns()
{
    ResultSet &elements = mElective.loadElements;
    elements.close();
    elements.open();
    for (elements.first(); !elements.eof(); elements.next()) {
        const QString name = elements.field(QStringLiteral("r_element")).asString();
        for (int c = 0; c < loadGrid->columnCount(); ++c) {
            const QString field = loadGrid->column(c).fieldName();
            if (field.isEmpty() || field.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (elements.field(QStringLiteral("visible")).asBoolean())
                loadGrid->column(c).setTitle(
                    elements.field(QStringLiteral("n_element")).asString());
            else
                loadGrid->view()->setColumnHidden(c, true);
            break;
        }
    }
    elements.close();
}

// --- helpers

void ElectiveLoadWindow::resetCounters()
{
    for (QLabel *label : curriculumHours)
        label->setText(QStringLiteral("0"));
    for (QLabel *label : registeredStudents)
        label->setText(QStringLiteral("0"));
}

void ElectiveLoadWindow::closeRecords()
{
    mElective.electiveLoadRecords.close();
}

bool ElectiveLoadWindow::allSet(std::initializer_list<const LookupBox *> selectors) const
{
    return std::none_of(selectors.begin(), selectors.end(),
                        [](const LookupBox *box) { return box->isEmpty(); });
}

ElectiveChoice ElectiveLoadWindow::currentChoice()
{
    ElectiveChoice choice;
    choice.year = keyText(yearBox);
    choice.halfYear = keyText(halfYearBox);
    choice.department = keyText(departmentBox);
    choice.teacher = keyText(teacherBox);
    choice.formOfStudy = keyText(formOfStudyBox);
    choice.studyMode = currentText(formsOfStudy, "id_o_z");
    choice.discipline = currentText(disciplines, "id_discipline");
    choice.credits = currentText(disciplines, "Krdt");
    choice.controlForm = keyText(controlFormBox);
    choice.stream = keyText(streamBox);
    return choice;
}

ElectiveChoice ElectiveLoadWindow::settledChoice()
{
    ElectiveChoice choice = currentChoice();
    choice.discipline = disciplineId;
    choice.credits = credits;
    choice.controlForm = controlFormId;
    return choice;
}

bool ElectiveLoadWindow::postPendingEdit()
{
    ResultSet &records = mElective.electiveLoadRecords;
    if (records.isActive() && records.isEditing() && records.isModified())
        records.post();
    return true;
}

// --- show

void ElectiveLoadWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    guarded(this, [this] { onShow(); });
}

void ElectiveLoadWindow::onShow()
{
    yearBox->setKeyValue(mSession.V_GetCurrentAcademicIdYear);
    ResultSet &departments = mDM.departments;
    if (departments.isActive() && departments.recordCount() == 1)
        departmentBox->setKeyValue(
            departments.value(0, departments.fieldIndex(QStringLiteral("id_kafedra"))));
    scheduleFrom->clear();
    scheduleTo->clear();
}

// --- the cascade

void ElectiveLoadWindow::onDepartmentChanged()
{
    // Whatever year was chosen, a department starts from the current one.
    yearBox->clear();
    yearBox->setKeyValue(mSession.V_GetCurrentAcademicIdYear);
    halfYearBox->clear();
    formOfStudyBox->clear();
    disciplineBox->clear();
    teacherBox->clear();
    streamBox->clear();
    resetCounters();
    closeRecords();
}

void ElectiveLoadWindow::onYearChanged()
{
    halfYearBox->clear();
    formOfStudyBox->clear();
    disciplineBox->clear();
    teacherBox->clear();
    streamBox->clear();
    resetCounters();
    closeRecords();
}

void ElectiveLoadWindow::onHalfYearChanged()
{
    formOfStudyBox->clear();
    disciplineBox->clear();
    teacherBox->clear();
    streamBox->clear();
    resetCounters();
    // The discipline's handler leaves the control form alone when the discipline goes.
    disciplineBox->clear();
    controlFormBox->clear();
    streamBox->clear();
    closeRecords();
    if (!allSet({departmentBox, yearBox, halfYearBox}))
        return;

    const ElectiveChoice choice = currentChoice();
    ResultSet &exec = mDM.scratch;
    exec.reopen(ElectiveStatements::planningWindow(choice));
    scheduleFrom->setText(dateText(exec.field(QStringLiteral("begDate"))));
    scheduleTo->setText(dateText(exec.field(QStringLiteral("endDate"))));
    activeGrid = exec.field(QStringLiteral("active")).asInteger();

    teachers.reopen(ElectiveStatements::teachers(choice));
    teacherBox->autoChoose();
}

void ElectiveLoadWindow::onTeacherChanged()
{
    formOfStudyBox->clear();
    disciplineBox->clear();
    streamBox->clear();
    resetCounters();
    closeRecords();
    if (!allSet({departmentBox, yearBox, halfYearBox, teacherBox}))
        return;
    // The forms of study are the department's; the teacher narrows the disciplines below.
    formsOfStudy.reopen(ElectiveStatements::formsOfStudy(currentChoice()));
}

void ElectiveLoadWindow::onFormOfStudyChanged()
{
    disciplineBox->clear();
    controlFormBox->clear();
    streamBox->clear();
    resetCounters();
    closeRecords();
    if (!allSet({departmentBox, yearBox, halfYearBox, teacherBox, formOfStudyBox}))
        return;
    disciplines.reopen(ElectiveStatements::disciplines(currentChoice()));
    disciplineBox->autoChoose();
}

void ElectiveLoadWindow::onDisciplineChanged()
{
    if (!allSet({departmentBox, yearBox, halfYearBox, teacherBox, formOfStudyBox, disciplineBox}))
        return;
    controlFormBox->clear();
    streamBox->clear();
    resetCounters();
    closeRecords();
    disciplineId = currentText(disciplines, "id_discipline");
    credits = currentText(disciplines, "Krdt");
    controlForms.reopen(ElectiveStatements::controlForms(currentChoice()));
}

void ElectiveLoadWindow::onControlFormChanged()
{
    if (!allSet({departmentBox, yearBox, halfYearBox, teacherBox, formOfStudyBox, disciplineBox,
                 controlFormBox}))
        return;
    streamBox->clear();
    resetCounters();
    closeRecords();
    controlFormId = currentText(controlForms, "id_examination");

    const ElectiveChoice choice = currentChoice();
    streams.reopen(ElectiveStatements::streams(choice));
    ResultSet &exec = mDM.scratch;
    exec.reopen(ElectiveStatements::curriculumHours(choice));
    const char *columns[8] = {"p51", "p52", "p53", "seminar", "srs", "ind_z", "rzr", "p54"};
    for (int i = 0; i < 8; ++i)
        curriculumHours[i]->setText(exec.field(QLatin1String(columns[i])).asString());
    streamBox->autoChoose();
}

void ElectiveLoadWindow::onStreamChanged()
{
    if (!allSet({departmentBox, yearBox, halfYearBox, teacherBox, formOfStudyBox, disciplineBox,
                 controlFormBox, streamBox}))
        return;
    // The old stream's record goes at once, so that none is left under the new stream when a
    // statement below fails.
    closeRecords();
    ResultSet &exec = mDM.scratch;
    exec.reopen(ElectiveStatements::registeredStudents(currentChoice()));
    const char *columns[3] = {"kol_b", "kol_k", "kol_full"};
    for (int i = 0; i < 3; ++i)
        registeredStudents[i]->setText(exec.field(QLatin1String(columns[i])).asString());
    refresh();
}

void ElectiveLoadWindow::refresh()
{
    if (!allSet({departmentBox, yearBox, halfYearBox, teacherBox, formOfStudyBox, disciplineBox,
                 controlFormBox, streamBox}))
        return;
    ResultSet &records = mElective.electiveLoadRecords;
    closeRecords();
    records.setSql(ElectiveStatements::loadRecord(currentChoice()));
    records.open();
    // Several records of one stream should not exist; the first one is the stream's.
    recordId = records.isEmpty()
                   ? QStringLiteral("0")
                   : records.value(0, records.fieldIndex(QStringLiteral("id_zelkKrdt"))).toString();
}

// --- the grid

void ElectiveLoadWindow::save()
{
    if (streamBox->isEmpty())
        return;
    ResultSet &records = mElective.electiveLoadRecords;
    if (!records.isActive() || !records.isEditing() || !records.isModified())
        return;
    records.post();
    MessageService::instance().notice(this, QStringLiteral("Сохранено"));
}

void ElectiveLoadWindow::onDeleteButtonClicked()
{
    if (streamBox->isEmpty())
        return;
    ResultSet &records = mElective.electiveLoadRecords;
    if (!records.isActive() || records.isEmpty())
        return;
    MessageService &messages = MessageService::instance();

    ResultSet &exec = mDM.scratch;
    exec.reopen(ElectiveStatements::registrationCount(settledChoice()));
    if (exec.field(QStringLiteral("kol_vsego")).asInteger() > 0) {
        messages.inform(this, QStringLiteral("Информационное сообщение"),
                        QStringLiteral("Нельзя удалять запись, зарегистрированно %1 студентов.")
                            .arg(exec.field(QStringLiteral("kol_vsego")).asString()));
        return;
    }
    const QString question =
        QStringLiteral("Вы предпринимаете попытку удалить выделенную запись. После "
                       "подтверждения отмена будет не возможна. Продолжить удаление? ") +
        teacherBox->text();
    if (!messages.askOkCancel(this, QStringLiteral("Внимание!!!"), question))
        return;

    // The planned students per faculty belong to the record: both go, or neither does.
    {
        TransactionGuard transaction(mDM.connection);
        ResultSet &temp = mDM.secondScratch;
        temp.close();
        temp.setSql(ElectiveStatements::deleteFacultyCounts(
            records.field(QStringLiteral("id_zelkkrdt")).asString()));
        temp.execSql();
        records.remove();
        transaction.commit();
    }
    messages.notice(this, QStringLiteral("Удалено"));
    onControlFormChanged();
}

void ElectiveLoadWindow::openStreams()
{
    if (!allSet({departmentBox, yearBox, halfYearBox, disciplineBox, controlFormBox, teacherBox}))
        return;
    // Closing the stream window reruns the cascade, which closes the records.
    postPendingEdit();
    if (activeGrid == 0) {
        MessageService::instance().inform(
            this, QStringLiteral("Сообщение"),
            QStringLiteral("Время составления расчета плановой нагрузки окончено по графику"));
        return;
    }
    StreamSetting setting;
    setting.choice = settledChoice();
    setting.departmentName = departmentBox->text();
    setting.yearName = yearBox->text();
    setting.halfYearName = halfYearBox->text();
    setting.formOfStudyName = formOfStudyBox->text();
    setting.disciplineName = disciplineBox->text();
    setting.teacherName = teacherBox->text();
    // Without a chosen stream there is no record to show.
    setting.recordId = streamBox->isEmpty() ? QStringLiteral("0") : recordId;
    setting.planningOpen = activeGrid != 0;
    setting.login = mSession.OLM_User;

    ElectiveStreamsWindow streamsWindow(mDM, mElective, setting, this);
    runDialog(streamsWindow);
    recordId = streamsWindow.recordId();
    if (const std::optional<int> stream = streamsWindow.streamToSelect()) {
        onControlFormChanged();
        streamBox->setKeyValue(*stream);
    }
}

// --- closing

bool ElectiveLoadWindow::mayClose()
{
    return guarded(this, [this] { postPendingEdit(); });
}

void ElectiveLoadWindow::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
}
