/*
 * Edits the elective load of one stream. A cascade of selectors narrows the choice from
 * department, year and half-year through teacher, form of study, discipline and control form down
 * to the stream, and the grid shows and edits that stream's load record. Each change handler
 * clears the selectors below its own, resets the counters, closes the records and loads the next
 * list. currentChoice reads the selectors as they stand, while settledChoice uses the discipline,
 * credits and control form stored when they were chosen. The data module's scratch result set is
 * reused for every single-row query, so each read must follow its own reopen.
 */
#include "electiveloadwindow.h"

#include "electivestreamswindow.h"

#include "data/datamodule.h"
#include "data/electivedatamodule.h"
#include "data/session.h"
#include "db/connection.h"
#include "db/sqltext.h"
#include "widgets/actionguard.h"
#include "widgets/dialogrunner.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridheaderview.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"
#include "work/changewatch.h"
#include "work/deletionquestion.h"
#include "work/hoursbalance.h"
#include "work/loadgrid.h"
#include "work/valuepanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

namespace {

const QColor kTotalBlue(232, 243, 255);
const QColor kSheetTitle(255, 235, 215);
const QColor kTitleDarkRed(128, 0, 0);

// A column of a list's current row as text; a closed or empty list reads as empty text.
QString currentText(ResultSet &list, const char *column)
{
    if (!list.isActive() || list.isEmpty())
        return {};
    return list.field(QLatin1String(column)).asString();
}

} // namespace

// Each list gets its own result set on the shared connection. Its fields are declared before the
// selectors are bound to them.
ElectiveLoadWindow::ElectiveLoadWindow(DataModule &dm, ElectiveDataModule &electiveData,
                                       Session &session, QWidget *parent)
    : WorkWindow(parent), teachers(dm.connection, QStringLiteral("electiveTeachers")),
      formsOfStudy(dm.connection, QStringLiteral("formsOfStudy")),
      disciplines(dm.connection, QStringLiteral("electiveDisciplines")),
      controlForms(dm.connection, QStringLiteral("electiveControlForms")),
      streams(dm.connection, QStringLiteral("streams")), mDM(dm), mElective(electiveData),
      mSession(session), mCascade(this, 24)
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

    // The order matters: createGrid uses the cascade that createSelectors sets up, and
    // createLayout places the boxes, the grid, its buttons and the hours balance made by the two
    // calls before it.
    createSelectors();
    createGrid();
    createLayout();
    // A database error here leaves the design titles; the window is still usable.
    guarded(this, [this] { loadGrid->retitle(mElective.loadElements); });
}

ElectiveLoadWindow::~ElectiveLoadWindow() = default;

// --- construction

void ElectiveLoadWindow::createSelectors()
{
    // The cascade closes the records; hours still being typed are posted first, while the old
    // choice still holds, and a failed post keeps the old choice.
    mCascade.beforeUserChange = [this] { return postPendingEdit(); };
    // Each call returns a box bound to a list by its key and text columns, and registers the
    // handler to run when the user changes it.
    departmentBox = mCascade.addDepartment(mDM, [this] { onDepartmentChanged(); });
    yearBox = mCascade.addYear(mDM, [this] { onYearChanged(); });
    halfYearBox = mCascade.addHalfYear(mDM, [this] { onHalfYearChanged(); });
    teacherBox = mCascade.add(QStringLiteral("Преподаватель:"), teachers, "id_teacher", "t_fio",
                              [this] { onTeacherChanged(); });
    formOfStudyBox = mCascade.add(QStringLiteral("Форма обучения:"), formsOfStudy, "id_f_educ",
                                  "p108", [this] { onFormOfStudyChanged(); });
    disciplineBox = mCascade.add(QStringLiteral("Дисциплина:"), disciplines, "id", "Discipline",
                                 [this] { onDisciplineChanged(); });
    controlFormBox = mCascade.add(QStringLiteral("Форма контроля:"), controlForms, "id_examination",
                                  "examination", [this] { onControlFormChanged(); });
    streamBox = mCascade.add(QStringLiteral("Поток"), streams, "subgroup", "subgroup_name",
                             [this] { onStreamChanged(); });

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
    LoadGrid::Layout layout;
    // The grid shows the hour columns in this order. A new kind of hours has to be added here to
    // appear.
    layout.hourOrder = {"n_lk",
                        "n_lb",
                        "n_pr",
                        "n_sem",
                        "prov_reyt",
                        "irs",
                        "manual_kp",
                        "ind_zan",
                        "rukov_uch_pr",
                        "rukov_pr_pr",
                        "rukov_pd_pr",
                        "recenth_kr",
                        "rucov",
                        "konsul_dl",
                        "recenth",
                        "uchastie_v_gak",
                        "groupKonsult",
                        "indivKonsult",
                        "srsPriemKontrol",
                        "online",
                        "offline",
                        "interactive",
                        "prochie",
                        "rec_ruk_kontrrab"};
    layout.titles.insert(QStringLiteral("prov_reyt"), QStringLiteral("Прием зачет/экзамен"));
    layout.hourWidth = 22;
    loadGrid = new LoadGrid(mElective.electiveLoadRecords, QStringLiteral("Нагрузка потока"),
                            layout, this);
    mCascade.headGrid(*loadGrid);
    // The total column takes the same blue as its title below, and the sheet title is dark red on
    // light orange.
    const int total = loadGrid->totalColumn();
    loadGrid->column(total).setBackground(kTotalBlue).setWidth(34);
    loadGrid->column(loadGrid->hourTypeColumn()).setWidth(90);
    loadGrid->column(loadGrid->planFactColumn()).setWidth(34);
    loadGrid->column(loadGrid->deleteColumn()).setWidth(34);
    GridHeaderView *titles = loadGrid->header();
    titles->setTitleLook(total, QColor(), true, kTotalBlue);
    titles->setTitleLook(loadGrid->sheetColumn(), kTitleDarkRed, true, kSheetTitle);
    loadGrid->view()->verticalHeader()->setDefaultSectionSize(26);
    loadGrid->onDeleteRow = [this] { onDeleteButtonClicked(); };
    // The statement is built when the watch calls it, so it always follows the selectors of that
    // moment.
    changeWatch = new ChangeWatch(this, *loadGrid, mElective.electiveLoadRecords, [this] {
        return ElectiveStatements::loadRecordChange(currentChoice());
    });
    // After the watch reloads the records, the record id is read again so that it matches the new
    // rows.
    changeWatch->afterReload = [this] { readRecordId(); };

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
    // Close is connected directly; any hours still pending are posted by mayClose.
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void ElectiveLoadWindow::createLayout()
{
    const auto captioned = &SelectorCascade::captioned;

    // The filling schedule, beside the teacher and the form of study.
    QGridLayout *schedule = fillingPeriod.create(this);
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

    // Fills registeredStudents with three labels, in the order Budget, Contract, Total, each
    // starting at "0".
    QGroupBox *students = valuePanel(
        this, QStringLiteral("Регистрированные студенты:"),
        {QStringLiteral("Бюджетников"), QStringLiteral("Контрактников"), QStringLiteral("Всего")},
        registeredStudents, QStringLiteral("0"), 40);
    const QStringList hourCaptions = {QStringLiteral("Лк."), QStringLiteral("Лб."),
                                      QStringLiteral("Пр."), QStringLiteral("Сем."),
                                      QStringLiteral("СРС"), QStringLiteral("Интер."),
                                      QStringLiteral("РГЗ"), QStringLiteral("Всего")};
    // Fills curriculumHours with eight labels in the order of hourCaptions; onControlFormChanged
    // writes them by the same index.
    QGroupBox *hours = valuePanel(this, QStringLiteral("Часы по учебному плану:"), hourCaptions,
                                  curriculumHours, QStringLiteral("0"), 40);
    // The students' independent work, the calculation tasks and the total (which holds them)
    // have no kind of a teacher's work to set against them.
    hoursBalance = new HoursBalance(hours, hourCaptions,
                                    {QStringLiteral("n_lk"), QStringLiteral("n_lb"),
                                     QStringLiteral("n_pr"), QStringLiteral("n_sem"), QString(),
                                     QStringLiteral("interactive"), QString(), QString()},
                                    loadGrid, mElective.electiveLoadRecords);

    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(48, 48));
    picture->setAccessibleName(QStringLiteral("Регистрируемые предметы"));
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
    buttons->addWidget(loadGrid->changedByBox);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(loadGrid, 1);
    layout->addLayout(buttons);

    // Tab order runs from the department down to Close; a new control needs its place in this
    // array.
    QWidget *order[] = {departmentBox, yearBox,        halfYearBox, teacherBox,    formOfStudyBox,
                        disciplineBox, controlFormBox, streamBox,   streamsButton, loadGrid,
                        refreshButton, saveButton,     closeButton};
    // Starting at 1 links each widget to the one before it: twelve links for thirteen widgets.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// --- helpers

void ElectiveLoadWindow::resetCounters()
{
    for (QLabel *label : curriculumHours)
        label->setText(QStringLiteral("0"));
    // The balance's plan is cleared together with the labels, so it never compares against hours
    // of an earlier choice.
    hoursBalance->clearPlan();
    for (QLabel *label : registeredStudents)
        label->setText(QStringLiteral("0"));
}

void ElectiveLoadWindow::closeRecords()
{
    mElective.electiveLoadRecords.close();
}

// sqlInteger yields digits for a chosen key and empty text for none.
ElectiveChoice ElectiveLoadWindow::currentChoice()
{
    ElectiveChoice choice;
    // An empty selector gives empty text, which no step sends, since every step tests the
    // selectors it splices.
    choice.year = sqlInteger(yearBox->keyValue());
    choice.halfYear = sqlInteger(halfYearBox->keyValue());
    choice.department = sqlInteger(departmentBox->keyValue());
    choice.teacher = sqlInteger(teacherBox->keyValue());
    choice.formOfStudy = sqlInteger(formOfStudyBox->keyValue());
    // These three are read from the lists' current rows rather than from box keys, and are empty
    // while a list is closed or empty.
    choice.studyMode = currentText(formsOfStudy, "id_o_z");
    choice.discipline = currentText(disciplines, "id_discipline");
    choice.credits = currentText(disciplines, "Krdt");
    choice.controlForm = sqlInteger(controlFormBox->keyValue());
    choice.stream = sqlInteger(streamBox->keyValue());
    return choice;
}

// The discipline, credits and control form come from the fields set in onDisciplineChanged and
// onControlFormChanged, not from where the lists stand now.
ElectiveChoice ElectiveLoadWindow::settledChoice()
{
    ElectiveChoice choice = currentChoice();
    choice.discipline = disciplineId;
    choice.credits = credits;
    choice.controlForm = controlFormId;
    return choice;
}

// Returns false when the post fails; the cascade then keeps the old choice.
bool ElectiveLoadWindow::postPendingEdit()
{
    return loadGrid->postPendingEdit();
}

// --- show

void ElectiveLoadWindow::onShow()
{
    // Opens at the session's current year. The department is chosen only when exactly one is
    // loaded.
    yearBox->setKeyValue(mSession.currentYear);
    ResultSet &departments = mDM.departments;
    if (departments.isActive() && departments.recordCount() == 1)
        departmentBox->setKeyValue(
            departments.value(0, departments.fieldIndex(QStringLiteral("id_kafedra"))));
    fillingPeriod.clear();
}

// --- the cascade

void ElectiveLoadWindow::onDepartmentChanged()
{
    // Whatever year was chosen, a department starts from the current one.
    yearBox->clear();
    // After the year is reset, onYearChanged is called directly, so the lower selectors are
    // cleared as they would be for a year change.
    yearBox->setKeyValue(mSession.currentYear);
    onYearChanged();
}

void ElectiveLoadWindow::onYearChanged()
{
    // The control form keeps its value.
    mCascade.clearBelow(yearBox, {controlFormBox});
    resetCounters();
    closeRecords();
}

void ElectiveLoadWindow::onHalfYearChanged()
{
    mCascade.clearBelow(halfYearBox);
    resetCounters();
    closeRecords();
    // The filling period and the teachers are loaded only once department, year and half-year are
    // all chosen.
    if (!SelectorCascade::allSet({departmentBox, yearBox, halfYearBox}))
        return;

    const ElectiveChoice choice = currentChoice();
    ResultSet &exec = mDM.scratch;
    exec.reopen(ElectiveStatements::planningWindow(choice));
    // The value returned here is kept in activeGrid; openStreams refuses to go on when it is 0.
    activeGrid = fillingPeriod.show(exec);

    SelectorCascade::fill(teacherBox, ElectiveStatements::teachers(choice));
}

void ElectiveLoadWindow::onTeacherChanged()
{
    mCascade.clearBelow(teacherBox, {controlFormBox});
    resetCounters();
    closeRecords();
    // setDownTo is false while any selector from the department down to the teacher is empty; the
    // lower selectors are already cleared by then.
    if (!mCascade.setDownTo(teacherBox))
        return;
    // The forms of study are the department's; the teacher narrows the disciplines below.
    formsOfStudy.reopen(ElectiveStatements::formsOfStudy(currentChoice()));
}

void ElectiveLoadWindow::onFormOfStudyChanged()
{
    mCascade.clearBelow(formOfStudyBox);
    resetCounters();
    closeRecords();
    if (!mCascade.setDownTo(formOfStudyBox))
        return;
    SelectorCascade::fill(disciplineBox, ElectiveStatements::disciplines(currentChoice()));
}

void ElectiveLoadWindow::onDisciplineChanged()
{
    // Unlike the handlers above, this one checks before clearing, so emptying the discipline
    // returns early and leaves the lower selectors and the records untouched.
    if (!mCascade.setDownTo(disciplineBox))
        return;
    mCascade.clearBelow(disciplineBox);
    resetCounters();
    closeRecords();
    // Kept here for settledChoice, together with the credits below.
    disciplineId = currentText(disciplines, "id_discipline");
    credits = currentText(disciplines, "Krdt");
    controlForms.reopen(ElectiveStatements::controlForms(currentChoice()));
}

void ElectiveLoadWindow::onControlFormChanged()
{
    if (!mCascade.setDownTo(controlFormBox))
        return;
    mCascade.clearBelow(controlFormBox);
    resetCounters();
    closeRecords();
    // The control form id is read from the list row, while currentChoice takes it from the box
    // key.
    controlFormId = currentText(controlForms, "id_examination");

    const ElectiveChoice choice = currentChoice();
    streams.reopen(ElectiveStatements::streams(choice));
    ResultSet &exec = mDM.scratch;
    exec.reopen(ElectiveStatements::curriculumHours(choice));
    // The eight plan columns follow the captions Лк. to Всего, so index i feeds both label i and
    // plan slot i of the balance; for example "seminar" goes to Сем.
    const char *columns[8] = {"p51", "p52", "p53", "seminar", "srs", "ind_z", "rzr", "p54"};
    for (int i = 0; i < 8; ++i) {
        const Field planned = exec.field(QLatin1String(columns[i]));
        curriculumHours[i]->setText(planned.asString());
        hoursBalance->setPlan(i, planned.value());
    }
    streamBox->autoChoose();
}

void ElectiveLoadWindow::onStreamChanged()
{
    if (!mCascade.setDownTo(streamBox))
        return;
    // The old stream's record goes at once, so that none is left under the new stream when a
    // statement below fails.
    closeRecords();
    ResultSet &exec = mDM.scratch;
    // The registered-student counts are read in the order Budget, Contract, Total, matching the
    // three labels.
    exec.reopen(ElectiveStatements::registeredStudents(currentChoice()));
    const char *columns[3] = {"kol_b", "kol_k", "kol_full"};
    for (int i = 0; i < 3; ++i)
        registeredStudents[i]->setText(exec.field(QLatin1String(columns[i])).asString());
    refresh();
}

void ElectiveLoadWindow::refresh()
{
    // Checked again because the Refresh button calls this directly, not only onStreamChanged.
    if (!mCascade.setDownTo(streamBox))
        return;
    ResultSet &records = mElective.electiveLoadRecords;
    closeRecords();
    // The statement is set and opened afresh, so the record always matches the current selectors.
    records.setSql(ElectiveStatements::loadRecord(currentChoice()));
    records.open();
    readRecordId();
}

void ElectiveLoadWindow::readRecordId()
{
    ResultSet &records = mElective.electiveLoadRecords;
    // Several records of one stream should not exist; the first one is the stream's.
    recordId = records.isEmpty()
                   ? QStringLiteral("0")
                   : records.value(0, records.fieldIndex(QStringLiteral("id_zelkKrdt"))).toString();
}

// --- the grid

void ElectiveLoadWindow::save()
{
    // Saving is done only once a stream is chosen.
    if (!streamBox->isEmpty())
        loadGrid->save();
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
    // Uses settledChoice, so the count is for the discipline and control form stored when chosen.
    // With, for example, 5 students registered, the message names 5 and nothing is deleted.
    exec.reopen(ElectiveStatements::registrationCount(settledChoice()));
    if (exec.field(QStringLiteral("kol_vsego")).asInteger() > 0) {
        messages.inform(this, QStringLiteral("Информационное сообщение"),
                        QStringLiteral("Нельзя удалять запись, зарегистрированно %1 студентов.")
                            .arg(exec.field(QStringLiteral("kol_vsego")).asString()));
        return;
    }
    // The question names the teacher as shown in its selector.
    if (!confirmDeletion(this, teacherBox->text()))
        return;

    // The planned students per faculty belong to the record: both go, or neither does.
    {
        TransactionGuard transaction(mDM.connection);
        ResultSet &temp = mDM.secondScratch;
        temp.close();
        // The faculty counts are removed first, using the record's id read while the row still
        // exists, and then the record itself.
        temp.setSql(ElectiveStatements::deleteFacultyCounts(
            records.field(QStringLiteral("id_zelkkrdt")).asString()));
        temp.execSql();
        records.remove();
        // Without reaching commit, neither deletion is committed.
        transaction.commit();
    }
    messages.notice(this, QStringLiteral("Удалено"));
    // Reruns the control-form step, which reloads the streams and the plan hours and clears the
    // stream, so the grid no longer shows the removed record.
    onControlFormChanged();
}

void ElectiveLoadWindow::openStreams()
{
    // The stream may still be empty here: the stream window is also the way to create the first
    // one.
    if (!SelectorCascade::allSet(
            {departmentBox, yearBox, halfYearBox, disciplineBox, controlFormBox, teacherBox}))
        return;
    // Closing the stream window reruns the cascade, which closes the records.
    postPendingEdit();
    // activeGrid is 0 once the filling schedule has closed planning.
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
    setting.login = mSession.login;

    // Runs modally. Afterwards the window's record id replaces this one, and the stream to select
    // is used when one is given.
    ElectiveStreamsWindow streamsWindow(mDM, mElective, setting, this);
    DialogRunner::run(streamsWindow);
    recordId = streamsWindow.recordId();
    if (const std::optional<int> stream = streamsWindow.streamToSelect()) {
        // The streams list is reloaded first so that the stream to select is in it before its key
        // is set.
        onControlFormChanged();
        streamBox->setKeyValue(*stream);
    }
}

// --- closing

bool ElectiveLoadWindow::mayClose()
{
    // Only the value returned by guarded decides whether the window closes; the bool from
    // postPendingEdit is ignored.
    return guarded(this, [this] { postPendingEdit(); });
}
