/*
 * Builds the fixed-discipline load window. It creates the selector cascade, the load grid over
 * loadRecords with its change watch and lecture menu, the plan and student panels, and the
 * buttons. It then lays them out. The window publishes its year, department, group and login to
 * the data module at start, before each cascade change and on close, where it clears them. onShow
 * picks the department when only one exists and the session's year. mayClose posts any pending
 * edit.
 */
#include "fixedloadwindow.h"

#include "data/datamodule.h"
#include "data/session.h"
#include "widgets/actionguard.h"
#include "widgets/gridcolumn.h"
#include "widgets/lookupbox.h"
#include "work/changewatch.h"
#include "work/hoursbalance.h"
#include "work/loadgrid.h"
#include "work/valuepanel.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Background colours for the total and sheet columns.
const QColor kTotalGreen(166, 255, 188);
const QColor kSheetPink(255, 232, 243);

// The calendar-like picture in the top right corner of the window.
QPixmap cornerPicture()
{
    // The pixmap is 56×56, with a 48×44 frame at (4,8) and an 11-pixel band on top. It holds a 3×4
    // grid of 6×5 cells at a 10-by-9 step. The last cell spans x 40 to 46 and y 42 to 47, inside
    // the frame's 52,52 corner.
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

} // namespace

FixedLoadWindow::FixedLoadWindow(DataModule &dm, Session &session, QWidget *parent)
    : WorkWindow(parent), mDM(dm), mSession(session), mCascade(this, 24)
{
    setObjectName(QStringLiteral("fixedLoadWindow"));
    setWindowTitle(QStringLiteral("Расчет распределение нагрузки"));
    setAccessibleName(QStringLiteral("Расчет распределение нагрузки"));
    // The window deletes itself when closed, which runs the destructor that clears the published
    // keys.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    // The selectors must exist before the grid, whose change watch and header use the cascade, and
    // the layout comes last because it places both.
    createSelectors();
    createGrid();
    createLayout();

    // The first publication carries the selectors' keys as they stand before any choice.
    publishLoadRecordKeys();
    // A database error here leaves the design titles; the window is still usable.
    guarded(this, [this] { loadGrid->retitle(mDM.loadElements); });
}

FixedLoadWindow::~FixedLoadWindow()
{
    // The keys are emptied so the data module holds none of a window that is gone.
    mDM.setLoadRecordKeys({});
}

void FixedLoadWindow::publishLoadRecordKeys()
{
    // The keys are published in the order year, department, group, login.
    mDM.setLoadRecordKeys(
        {yearBox->keyValue(), departmentBox->keyValue(), groupBox->keyValue(), mSession.login});
}

// --- construction

void FixedLoadWindow::createSelectors()
{
    // The load-record rules read the choice; a record still being typed into is posted before a
    // user's change, while the old choice still names its group.
    mCascade.beforeChange = [this] { publishLoadRecordKeys(); };
    mCascade.beforeUserChange = [this] { return postPendingEdit(); };
    departmentBox = mCascade.addDepartment(mDM, [this] { onDepartmentChanged(); });
    yearBox = mCascade.addYear(mDM, [this] { onYearChanged(); });
    halfYearBox = mCascade.addHalfYear(mDM, [this] { onHalfYearChanged(); });
    // Each list is bound by a key column and a shown column; the semester list, for example, is
    // keyed by id_semester and shows p43.
    semesterBox = mCascade.add(QStringLiteral("Семестр:"), mDM.semesters, "id_semester", "p43",
                               [this] { onSemesterChanged(); });
    facultyBox = mCascade.add(QStringLiteral("Структурное подразделение:"), mDM.faculties,
                              "id_faculty", "Faculty", [this] { onFacultyChanged(); });
    // The discipline selector's key is the list's "row" column, not id_discipline. currentChoice
    // reads id_discipline and Krdt from the current row, and showTeacherRecord searches for that
    // row.
    disciplineBox = mCascade.add(QStringLiteral("Дисциплина:"), mDM.disciplines, "row",
                                 "discipline", [this] { onDisciplineChanged(); });
    controlFormBox =
        mCascade.add(QStringLiteral("Форма контроля:"), mDM.controlForms, "id_examination",
                     "examination", [this] { onControlFormChanged(); });
    groupBox = mCascade.add(QStringLiteral("Список групп:"), mDM.groups, "id_group", "p20",
                            [this] { onGroupChanged(); });

    // Discipline names are long: two lines a row, ten rows at a time.
    disciplineBox->setTwoLineRows(true);
    disciplineBox->setVisibleRows(10);
    disciplineBox->setHandCursor(true);
}

void FixedLoadWindow::createGrid()
{
    LoadGrid::Layout layout;
    layout.teacherColumn = true;
    // The grid shows 24 hour columns in this order, each 34 pixels wide.
    layout.hourOrder = {"n_lk",
                        "n_lb",
                        "n_pr",
                        "n_sem",
                        "prov_reyt",
                        "irs",
                        "manual_kp",
                        "ind_zan",
                        "recenth_kr",
                        "rukov_uch_pr",
                        "rukov_pr_pr",
                        "rukov_pd_pr",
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
    layout.hourWidth = 34;
    loadGrid =
        new LoadGrid(mDM.loadRecords, QStringLiteral("Нагрузка преподавателей"), layout, this);
    mCascade.headGrid(*loadGrid);
    // Column 0 is 190 wide; the total column is green and 44 wide, and the sheet column is pink.
    loadGrid->column(0).setWidth(190);
    loadGrid->column(loadGrid->totalColumn()).setBackground(kTotalGreen).setWidth(44);
    loadGrid->column(loadGrid->sheetColumn()).setBackground(kSheetPink);
    loadGrid->column(loadGrid->hourTypeColumn()).setWidth(110);
    loadGrid->column(loadGrid->planFactColumn()).setWidth(44);
    loadGrid->column(loadGrid->deleteColumn()).setWidth(40);
    loadGrid->view()->verticalHeader()->setDefaultSectionSize(24);
    // The watch's statement is built on each use from the choice as it stands then, so it follows
    // the selectors.
    changeWatch = new ChangeWatch(this, *loadGrid, mDM.loadRecords, [this] {
        return FixedStatements::loadRecordsChange(currentChoice());
    });

    lectureMenu = new QMenu(this);
    addGroupsAction = lectureMenu->addAction(QStringLiteral("Добавить группы/у в поток"));
    changeLectureHoursAction =
        lectureMenu->addAction(QStringLiteral("Изменить часы лекций потока"));
    connect(addGroupsAction, &QAction::triggered, this,
            [this] { guarded(this, [this] { addGroupsToStream(); }); });
    connect(changeLectureHoursAction, &QAction::triggered, this,
            [this] { guarded(this, [this] { changeStreamLectureHours(); }); });
    // The lecture menu opens from column 1 only.
    loadGrid->column(1).setContextMenu(lectureMenu);

    // The clicked row and column are ignored; the handler reads the grid's current record.
    loadGrid->onCellClick = [this](int, int) { onCellClicked(); };
    loadGrid->onDeleteRow = [this] { onDeleteButtonClicked(); };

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
    // captioned is a static function, held in a local only to shorten the calls below.
    const auto captioned = &SelectorCascade::captioned;

    // Left: the cascade, top to bottom as it runs.
    auto *selectors = new QGridLayout;
    selectors->setHorizontalSpacing(8);
    // The grid has six columns. Department, faculty and discipline span all six; year, half-year
    // and semester take two each; control form and group take three each.
    selectors->addLayout(captioned(departmentBox), 0, 0, 1, 6);
    selectors->addLayout(captioned(yearBox), 1, 0, 1, 2);
    selectors->addLayout(captioned(halfYearBox), 1, 2, 1, 2);
    selectors->addLayout(captioned(semesterBox), 1, 4, 1, 2);
    selectors->addLayout(captioned(facultyBox), 2, 0, 1, 6);
    selectors->addLayout(captioned(disciplineBox), 3, 0, 1, 6);
    selectors->addLayout(captioned(controlFormBox), 4, 0, 1, 3);
    selectors->addLayout(captioned(groupBox), 4, 3, 1, 3);

    const QStringList planCaptions = {QStringLiteral("Лекц."),  QStringLiteral("Лб."),
                                      QStringLiteral("Практ."), QStringLiteral("Сем."),
                                      QStringLiteral("Интер."), QStringLiteral("СРС"),
                                      QStringLiteral("Всего")};
    // The seven labels go into planHours, in the index order that onGroupChanged fills, starting
    // at "0", each 44 wide.
    QGroupBox *planPanel = valuePanel(this, QStringLiteral("Часы по учебному плану:"), planCaptions,
                                      planHours, QStringLiteral("0"), 44);
    // The students' independent work and the curriculum's total (which holds it) have no kind
    // of a teacher's work to set against them.
    hoursBalance = new HoursBalance(planPanel, planCaptions,
                                    {QStringLiteral("n_lk"), QStringLiteral("n_lb"),
                                     QStringLiteral("n_pr"), QStringLiteral("n_sem"),
                                     QStringLiteral("interactive"), QString(), QString()},
                                    loadGrid, mDM.loadRecords);

    auto *left = new QVBoxLayout;
    left->addLayout(selectors);
    left->addWidget(planPanel);

    // Right: the filling schedule and the students.
    auto *picture = new QLabel(this);
    picture->setPixmap(cornerPicture());
    picture->setAccessibleName(QStringLiteral("График заполнения"));
    auto *schedule = new QHBoxLayout;
    schedule->addLayout(fillingPeriod.create(this), 1);
    schedule->addWidget(picture, 0, Qt::AlignRight | Qt::AlignTop);

    const QStringList studentCaptions = {QStringLiteral("Бюджетников"),
                                         QStringLiteral("Контрактников"), QStringLiteral("Всего")};
    QGroupBox *current = valuePanel(this, QStringLiteral("Действующих студентов:"), studentCaptions,
                                    currentStudents, QString(), 44);
    QGroupBox *planned = valuePanel(this, QStringLiteral("Плановых студентов:"), studentCaptions,
                                    plannedStudents, QString(), 44);
    // Б, К and В stand in the student labels until a group is chosen and onGroupChanged writes the
    // counts.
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
    // Selectors and plan take three parts of the width; schedule and students take two.
    top->addLayout(left, 3);
    top->addLayout(right, 2);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {newRecordButton, saveButton, refreshButton, addGroupButton})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(loadGrid->changedByBox);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(loadGrid, 1);

    // Tab runs down the cascade in its order, then through the buttons, then into the grid.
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

// --- show and close

void FixedLoadWindow::onShow()
{
    ResultSet &departments = mDM.departments;
    // With exactly one department, it is chosen at once from the first row's id_kafedra.
    if (departments.isActive() && departments.recordCount() == 1)
        departmentBox->setKeyValue(
            departments.value(0, departments.fieldIndex(QStringLiteral("id_kafedra"))));
    // The year starts at the session's current year, and the filling period starts blank.
    yearBox->setKeyValue(mSession.currentYear);
    fillingPeriod.clear();
}

bool FixedLoadWindow::mayClose()
{
    // The result is whether the guarded call finished. postPendingEdit's own result is dropped by
    // the lambda.
    return guarded(this, [this] { postPendingEdit(); });
}
