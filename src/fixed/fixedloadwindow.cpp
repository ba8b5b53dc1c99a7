#include "fixedloadwindow.h"

#include "data/sessioncontext.h"
#include "data/datamodule.h"
#include "widgets/actionguard.h"
#include "widgets/datagrid.h"
#include "widgets/lookupbox.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridfinddialog.h"
#include "widgets/gridheaderview.h"
#include "widgets/messageservice.h"

#include <QAction>
#include <QDateTime>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QColor kLightBlueGrey(227, 236, 244);
const QColor kTotalGreen(166, 255, 188);
const QColor kSheetPink(255, 232, 243);
const QColor kScalePaleYellow(237, 240, 213);
const QColor kTitleDarkRed(128, 0, 0);



// The picture of the deletion button: a red cross, drawn so that no resource file is needed.
QIcon deleteIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    return QIcon(pixmap);
}

// The calendar-like picture in the top right corner of the window.
QPixmap cornerPicture()
{
    QPixmap pixmap(56, 56);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(31, 78, 140), 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(4, 8, 48, 44), 5, 5);
    painter.setBrush(QColor(109, 154, 214));
    painter.drawRect(QRectF(4, 8, 48, 11));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(31, 78, 140));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            painter.drawRect(QRectF(10 + col * 10, 24 + row * 9, 6, 5));
    return pixmap;
}

QLabel *valueLabel(const QString &text, const QString &accessibleName)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(accessibleName);
    label->setMinimumWidth(44);
    label->setFrameShape(QFrame::StyledPanel);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

FixedLoadWindow::FixedLoadWindow(DataModule &dm, SessionContext &session, QWidget *parent)
    : QWidget(parent), mDM(dm), mSession(session)
{
    setObjectName(QStringLiteral("fixedLoadWindow"));
    setWindowTitle(QStringLiteral("Расчет распределение нагрузки"));
    setAccessibleName(QStringLiteral("Расчет распределение нагрузки"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    runDialog = [](QDialog &dialog) { dialog.exec(); };

    createSelectors();
    createGrid();
    createLayout();

    publishLoadRecordKeys();
    // A database error here leaves the design titles; the window is still usable.
    guarded(this, [this] { setupColumns(); });
}

FixedLoadWindow::~FixedLoadWindow()
{
    mDM.setLoadRecordKeys({});
}

void FixedLoadWindow::publishLoadRecordKeys()
{
    mDM.setLoadRecordKeys({yearBox->keyValue(), departmentBox->keyValue(), groupBox->keyValue(),
                           mSession.OLM_User});
}

// --- construction

void FixedLoadWindow::createSelectors()
{
    const auto make = [this](const QString &caption, ResultSet &list, const char *key, const char *shown,
                             void (FixedLoadWindow::*handler)()) {
        auto *selector = new LookupBox(this);
        selector->setCaption(caption);
        selector->setListSource(&list, QLatin1String(key), QLatin1String(shown));
        selector->setRowHeight(24);
        selector->onChange = [this, handler] {
            publishLoadRecordKeys();
            (this->*handler)();
        };
        // The cascade closes the load records above the group; a record still being typed into
        // is posted first, while the old choice still names its group.
        selector->beforeUserChange = [this] { return postPendingEdit(); };
        return selector;
    };
    departmentBox = make(QStringLiteral("Кафедра:"), mDM.departments, "id_kafedra", "f1",
                               &FixedLoadWindow::onDepartmentChanged);
    yearBox = make(QStringLiteral("Учебный год:"), mDM.years, "id_a_year", "p32",
                               &FixedLoadWindow::onYearChanged);
    halfYearBox = make(QStringLiteral("Полугодие:"), mDM.halfYears, "id_w_s", "p42",
                               &FixedLoadWindow::onHalfYearChanged);
    semesterBox = make(QStringLiteral("Семестр:"), mDM.semesters, "id_semester", "p43",
                               &FixedLoadWindow::onSemesterChanged);
    facultyBox = make(QStringLiteral("Структурное подразделение:"), mDM.faculties, "id_faculty",
                               "Faculty", &FixedLoadWindow::onFacultyChanged);
    disciplineBox = make(QStringLiteral("Дисциплина:"), mDM.disciplines, "row", "discipline",
                               &FixedLoadWindow::onDisciplineChanged);
    controlFormBox = make(QStringLiteral("Форма контроля:"), mDM.controlForms, "id_examination",
                               "examination", &FixedLoadWindow::onControlFormChanged);
    groupBox = make(QStringLiteral("Список групп:"), mDM.groups, "id_group", "p20",
                               &FixedLoadWindow::onGroupChanged);

    // Discipline names are long: two lines a row, ten rows at a time.
    disciplineBox->setTwoLineRows(true);
    disciplineBox->setVisibleRows(10);
    disciplineBox->setHandCursor(true);
}

void FixedLoadWindow::createGrid()
{
    loadGrid = new DataGrid(this);
    loadGrid->setCaption(QStringLiteral("Нагрузка преподавателей"));
    loadGrid->setResultSet(&mDM.loadRecords);

    struct ColumnDef
    {
        const char *field;
        const char *title;
        bool sum;
    };
    static const ColumnDef kColumns[] = {
        {"tfio", "ФИО", false},
        {"n_lk", "Лекционные", true},
        {"n_lb", "Лабораторные", true},
        {"n_pr", "Практические", true},
        {"n_sem", "Семинарские", true},
        {"prov_reyt", "Прием зачета", true},
        {"irs", "ИРС", true},
        {"manual_kp", "Курсовая работа", true},
        {"ind_zan", "Индивид. занятия", true},
        {"recenth_kr", "Рецензирование КР", false},
        {"rukov_uch_pr", "Учебная практика", true},
        {"rukov_pr_pr", "Производ. практика", true},
        {"rukov_pd_pr", "Пред дипл. практика", true},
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
        GridColumn &column = loadGrid->addColumn(QString::fromUtf8(def.field), QString::fromUtf8(def.title));
        column.setWidth(34);
        if (def.sum)
            column.setFooterSum();
    }
    loadGrid->column(0).setWidth(190).setFooterText(QStringLiteral("Всего:  "));
    for (int c : {1, 3, 5})
        loadGrid->column(c).setBackground(kLightBlueGrey);
    loadGrid->column(25).setBackground(kTotalGreen).setBold().setWidth(44);
    loadGrid->column(26).setBackground(kSheetPink);
    loadGrid->column(27).setWidth(110);
    loadGrid->column(28).setWidth(44);
    loadGrid->column(29).setBackground(kScalePaleYellow);
    loadGrid->column(kDeleteColumn).setButton(deleteIcon()).setWidth(40);

    loadGrid->setVerticalTitles(true);
    // Most titles turned so that thirty columns fit; the teacher and hour-type titles level, as
    // their columns are wide; the grade-sheet and deletion titles dark red, as they act.
    for (int c : {0, 27})
        loadGrid->header()->setLevelTitle(c);
    for (int c : {26, kDeleteColumn})
        loadGrid->header()->setTitleLook(c, kTitleDarkRed, true);
    loadGrid->setRecordNumbers(true);
    loadGrid->view()->verticalHeader()->setDefaultSectionSize(24);
    loadGrid->setFitColumns(true);

    lectureMenu = new QMenu(this);
    addGroupsAction = lectureMenu->addAction(QStringLiteral("Добавить группы/у в поток"));
    changeLectureHoursAction = lectureMenu->addAction(QStringLiteral("Изменить часы лекций потока"));
    connect(addGroupsAction, &QAction::triggered, this, [this] { guarded(this, [this] { addGroupsToStream(); }); });
    connect(changeLectureHoursAction, &QAction::triggered, this, [this] { guarded(this, [this] { changeStreamLectureHours(); }); });
    loadGrid->column(1).setContextMenu(lectureMenu);

    loadGrid->onCellClick = [this](int, int) { onCellClicked(); };
    loadGrid->onCellButtonClick = [this](int row, int column) {
        if (column != kDeleteColumn)
            return;
        // The button acts on its own row, which the click does not make current by itself.
        ResultSet &records = mDM.loadRecords;
        if (records.isActive() && records.recNo() != row)
            records.moveTo(row);
        if (records.recNo() == row)
            onDeleteButtonClicked();
    };
    loadGrid->setWorkGridKeys(true);

    newRecordButton = new QPushButton(QStringLiteral("Новая запись"), this);
    saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    refreshButton = new QPushButton(QStringLiteral("Обновить"), this);
    addGroupButton = new QPushButton(QStringLiteral("Добавить группу"), this);
    for (QPushButton *button : {newRecordButton, saveButton, refreshButton, addGroupButton})
        button->setAccessibleName(button->text());
    connectGuarded(newRecordButton, this, [this] { addNewRecord(); });
    connectGuarded(saveButton, this, [this] { save(); });
    connectGuarded(refreshButton, this, [this] { refresh(); });
    connectGuarded(addGroupButton, this, [this] { openAddGroupDialog(); });
}

void FixedLoadWindow::createLayout()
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

    // Left: the cascade, top to bottom as it runs.
    auto *selectors = new QGridLayout;
    selectors->setHorizontalSpacing(8);
    selectors->addLayout(captioned(departmentBox), 0, 0, 1, 6);
    selectors->addLayout(captioned(yearBox), 1, 0, 1, 2);
    selectors->addLayout(captioned(halfYearBox), 1, 2, 1, 2);
    selectors->addLayout(captioned(semesterBox), 1, 4, 1, 2);
    selectors->addLayout(captioned(facultyBox), 2, 0, 1, 6);
    selectors->addLayout(captioned(disciplineBox), 3, 0, 1, 6);
    selectors->addLayout(captioned(controlFormBox), 4, 0, 1, 3);
    selectors->addLayout(captioned(groupBox), 4, 3, 1, 3);

    const auto valuePanel = [this](const QString &title, const QStringList &captions, QLabel **values,
                                   const QString &initial) {
        auto *box = new QGroupBox(title, this);
        box->setAccessibleName(title);
        auto *grid = new QGridLayout(box);
        grid->setVerticalSpacing(2);
        for (int i = 0; i < captions.size(); ++i) {
            auto *caption = new QLabel(captions[i], box);
            caption->setAlignment(Qt::AlignCenter);
            grid->addWidget(caption, 0, i);
            values[i] = valueLabel(initial, title + QLatin1Char(' ') + captions[i]);
            grid->addWidget(values[i], 1, i);
        }
        return box;
    };
    QGroupBox *planPanel = valuePanel(QStringLiteral("Часы по учебному плану:"),
                                      {QStringLiteral("Лекц."), QStringLiteral("Лб."), QStringLiteral("Практ."),
                                       QStringLiteral("Сем."), QStringLiteral("Интер."), QStringLiteral("СРС"),
                                       QStringLiteral("Всего")},
                                      planHours, QStringLiteral("0"));

    auto *left = new QVBoxLayout;
    left->addLayout(selectors);
    left->addWidget(planPanel);

    // Right: the filling schedule and the students.
    auto *scheduleTitle = new QLabel(QStringLiteral("График заполнения:"), this);
    QFont titleFont = scheduleTitle->font();
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    scheduleTitle->setFont(titleFont);
    scheduleFrom = new QLabel(this);
    scheduleFrom->setAccessibleName(QStringLiteral("График заполнения С:"));
    scheduleTo = new QLabel(this);
    scheduleTo->setAccessibleName(QStringLiteral("График заполнения До:"));
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("С:"), this));
    dates->addWidget(scheduleFrom, 1);
    dates->addWidget(new QLabel(QStringLiteral("До:"), this));
    dates->addWidget(scheduleTo, 1);
    auto *picture = new QLabel(this);
    picture->setPixmap(cornerPicture());
    picture->setAccessibleName(QStringLiteral("График заполнения"));
    auto *schedule = new QGridLayout;
    schedule->addWidget(scheduleTitle, 0, 0);
    schedule->addLayout(dates, 1, 0);
    schedule->addWidget(picture, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignTop);

    const QStringList studentCaptions = {QStringLiteral("Бюджетников"), QStringLiteral("Контрактников"),
                                         QStringLiteral("Всего")};
    QGroupBox *current = valuePanel(QStringLiteral("Действующих студентов:"), studentCaptions,
                                    currentStudents, QString());
    QGroupBox *planned = valuePanel(QStringLiteral("Плановых студентов:"), studentCaptions, plannedStudents,
                                    QString());
    const QStringList initials = {QStringLiteral("Б"), QStringLiteral("К"), QStringLiteral("В")};
    for (int i = 0; i < 3; ++i) {
        currentStudents[i]->setText(initials[i]);
        plannedStudents[i]->setText(initials[i]);
    }

    auto *right = new QVBoxLayout;
    right->addLayout(schedule);
    right->addWidget(current);
    right->addWidget(planned);
    right->addStretch(1);

    auto *top = new QHBoxLayout;
    top->addLayout(left, 3);
    top->addLayout(right, 2);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {newRecordButton, saveButton, refreshButton, addGroupButton})
        buttons->addWidget(button);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(loadGrid, 1);

    setTabOrder(departmentBox, yearBox);
    setTabOrder(yearBox, halfYearBox);
    setTabOrder(halfYearBox, semesterBox);
    setTabOrder(semesterBox, facultyBox);
    setTabOrder(facultyBox, disciplineBox);
    setTabOrder(disciplineBox, controlFormBox);
    setTabOrder(controlFormBox, groupBox);
    setTabOrder(groupBox, newRecordButton);
    setTabOrder(newRecordButton, saveButton);
    setTabOrder(saveButton, refreshButton);
    setTabOrder(refreshButton, addGroupButton);
    setTabOrder(addGroupButton, loadGrid);
}

void FixedLoadWindow::setupColumns()
{
    ResultSet &elements = mDM.loadElements;
    elements.close();
    elements.open();
    for (elements.first(); !elements.eof(); elements.next()) {
        const QString name = elements.field(QStringLiteral("r_element")).asString();
        for (int c = 0; c < loadGrid->columnCount(); ++c) {
            const QString field = loadGrid->column(c).fieldName();
            if (field.isEmpty() || field.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (elements.field(QStringLiteral("visible")).asBoolean())
                loadGrid->column(c).setTitle(elements.field(QStringLiteral("n_element")).asString());
            else
                loadGrid->view()->setColumnHidden(c, true);
            break;
        }
    }
    elements.close();
}

// --- show

void FixedLoadWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    guarded(this, [this] { onShow(); });
}

void FixedLoadWindow::onShow()
{
    ResultSet &departments = mDM.departments;
    if (departments.isActive() && departments.recordCount() == 1)
        departmentBox->setKeyValue(departments.value(0, departments.fieldIndex(QStringLiteral("id_kafedra"))));
    yearBox->setKeyValue(mSession.V_GetCurrentAcademicIdYear);
    scheduleFrom->clear();
    scheduleTo->clear();
}

// --- closing

bool FixedLoadWindow::mayClose()
{
    return guarded(this, [this] { postPendingEdit(); });
}

void FixedLoadWindow::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
}
