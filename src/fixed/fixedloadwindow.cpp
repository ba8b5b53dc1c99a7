#include "fixedloadwindow.h"

#include "addgroupdialog.h"
#include "lecturehoursdialog.h"
#include "streamgroupsdialog.h"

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
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QColor kLightBlueGrey(227, 236, 244);
const QColor kTotalGreen(166, 255, 188);
const QColor kSheetPink(255, 232, 243);
const QColor kScalePaleYellow(237, 240, 213);
const QColor kTitleDarkRed(128, 0, 0);

constexpr int kPlanFaktColumn = 28;
constexpr int kDeleteColumn = 30;

// Keys go into the statements as the server expects them: decimal integers, and nothing at all
// for an empty selector (the statement then fails on the server, as it always has).
QString keyText(const LookupBox *selector)
{
    const QVariant key = selector->keyValue();
    return key.isNull() ? QString() : QString::number(key.toLongLong());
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

// Paints the load grid's titles: most of them turned to read bottom-up so that thirty columns
// fit the width, the teacher and hour-type titles level because they are long and their
// columns wide, and the grade-sheet and deletion titles in dark red so that the columns that
// act on the record stand out. The grid's own header still sizes and moves the sections.
class LoadGridTitles : public QObject
{
public:
    LoadGridTitles(GridHeaderView *header, QList<int> levelColumns, QList<int> markedColumns)
        : QObject(header), mHeader(header), mViewport(header->viewport()), mLevel(std::move(levelColumns)),
          mMarked(std::move(markedColumns))
    {
        mViewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The viewport is kept from the start: its events also arrive while the header is
        // being destroyed, when the header can no longer be asked for it.
        if (event->type() != QEvent::Paint || watched != mViewport)
            return false;
        paint();
        return true;
    }

private:
    void paint()
    {
        QPainter painter(mHeader->viewport());
        const int height = mHeader->viewport()->height();
        for (int visual = 0; visual < mHeader->count(); ++visual) {
            const int logical = mHeader->logicalIndex(visual);
            if (mHeader->isSectionHidden(logical))
                continue;
            const QRect rect(mHeader->sectionViewportPosition(logical), 0, mHeader->sectionSize(logical), height);
            if (rect.right() < 0 || rect.left() > mHeader->viewport()->width())
                continue;
            QStyleOptionHeader option;
            option.initFrom(mHeader);
            option.rect = rect;
            option.section = logical;
            option.orientation = Qt::Horizontal;
            option.position = QStyleOptionHeader::Middle;
            mHeader->style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, mHeader);

            const QString title =
                mHeader->model() ? mHeader->model()->headerData(logical, Qt::Horizontal).toString() : QString();
            painter.save();
            QFont font = mHeader->font();
            if (mMarked.contains(logical)) {
                font.setBold(true);
                painter.setPen(kTitleDarkRed);
            } else {
                painter.setPen(mHeader->palette().buttonText().color());
            }
            painter.setFont(font);
            if (mLevel.contains(logical)) {
                painter.drawText(rect.adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextWordWrap, title);
            } else {
                painter.translate(rect.left(), rect.bottom());
                painter.rotate(-90);
                const QRect turned(6, 0, rect.height() - 12, rect.width());
                painter.drawText(turned, Qt::AlignLeft | Qt::AlignVCenter, title);
            }
            painter.restore();
        }
    }

    GridHeaderView *mHeader;
    QWidget *mViewport;
    QList<int> mLevel;
    QList<int> mMarked;
};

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
    new LoadGridTitles(loadGrid->header(), {0, 27}, {26, kDeleteColumn});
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
    loadGrid->onKeyDown = [this](QKeyEvent *event) { return onGridKeyDown(event); };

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

// --- helpers

void FixedLoadWindow::fillList(ResultSet &list, const QString &sql)
{
    list.close();
    list.setSql(sql);
    list.open();
}

void FixedLoadWindow::resetPlanHours()
{
    for (QLabel *label : planHours)
        label->setText(QStringLiteral("0"));
}

void FixedLoadWindow::clearFromHalfYear()
{
    halfYearBox->clear();
    semesterBox->clear();
    mDM.semesters.close();
    facultyBox->clear();
    mDM.faculties.close();
    disciplineBox->clear();
    mDM.disciplines.close();
    groupBox->clear();
    mDM.groups.close();
    mDM.loadRecords.close();
}

QString FixedLoadWindow::recordQuery() const
{
    return QStringLiteral("Select * From zelk Where id_educ_sh=%1 AND id_group =%2")
        .arg(mDM.groups.field(QStringLiteral("id_educ_sh")).asString(), keyText(groupBox));
}

bool FixedLoadWindow::postPendingEdit()
{
    ResultSet &records = mDM.loadRecords;
    if (records.isActive() && records.isEditing() && records.isModified())
        records.post();
    return true;
}

bool FixedLoadWindow::isPlanRecord() const
{
    return mDM.loadRecords.field(QStringLiteral("plan_fakt")).asInteger() == 0;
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

// --- the cascade

void FixedLoadWindow::onDepartmentChanged()
{
    if (departmentBox->isEmpty())
        return;
    fillList(mDM.teachers,
             QStringLiteral("SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, %1)").arg(keyText(departmentBox)));
    // The control form stays: it is cleared by the steps that refill its list.
    clearFromHalfYear();
}

void FixedLoadWindow::onYearChanged()
{
    clearFromHalfYear();
}

void FixedLoadWindow::onHalfYearChanged()
{
    if (departmentBox->isEmpty() || halfYearBox->isEmpty())
        return;
    const QString year = keyText(yearBox);
    const QString halfYear = keyText(halfYearBox);
    const QString dept = keyText(departmentBox);

    ResultSet &exec = mDM.scratch;
    fillList(exec, QStringLiteral("exec SP_zelkPermiss_date  @id_year = %1, @id_ws = %2, @id_kafedra = %3")
                       .arg(year, halfYear, dept));
    scheduleFrom->setText(dateText(exec.field(QStringLiteral("begDate"))));
    scheduleTo->setText(dateText(exec.field(QStringLiteral("endDate"))));
    activeGrid = exec.field(QStringLiteral("active")).asInteger();

    fillList(mDM.semesters,
             QStringLiteral("exec SP_zelk_semester  @id_a_year = %1, @id_w_s = %2, @id_kafedra = %3")
                 .arg(year, halfYear, dept));
    semesterBox->autoChoose();

    facultyBox->clear();
    disciplineBox->clear();
    mDM.disciplines.close();
    groupBox->clear();
    mDM.groups.close();
    mDM.loadRecords.close();
}

void FixedLoadWindow::onSemesterChanged()
{
    if (departmentBox->isEmpty() || yearBox->isEmpty() || halfYearBox->isEmpty()
        || semesterBox->isEmpty())
        return;
    disciplineBox->clear();
    controlFormBox->clear();
    groupBox->clear();
    mDM.loadRecords.close();
    resetPlanHours();

    fillList(mDM.faculties,
             QStringLiteral("exec SP_zelk_faculty @id_a_year =%1, @id_w_s =%2,\t@id_semester =%3, @id_kafedra =%4")
                 .arg(keyText(yearBox), keyText(halfYearBox), keyText(semesterBox),
                      keyText(departmentBox)));
    facultyBox->autoChoose();

    disciplineBox->clear();
    groupBox->clear();
    mDM.groups.close();
    mDM.loadRecords.close();
}

void FixedLoadWindow::onFacultyChanged()
{
    if (departmentBox->isEmpty() || yearBox->isEmpty() || halfYearBox->isEmpty()
        || semesterBox->isEmpty() || facultyBox->isEmpty())
        return;
    disciplineBox->clear();
    controlFormBox->clear();
    groupBox->clear();
    mDM.loadRecords.close();
    resetPlanHours();

    fillList(mDM.disciplines,
             QStringLiteral("exec SP_zelk_discipline @id_a_year = %1, @id_w_s =%2, @id_semester = %3, "
                            "@id_faculty =%4, @id_kafedra =%5 ,@isSelect =0")
                 .arg(keyText(yearBox), keyText(halfYearBox), keyText(semesterBox),
                      keyText(facultyBox), keyText(departmentBox)));
    disciplineBox->autoChoose();
}

void FixedLoadWindow::onDisciplineChanged()
{
    if (departmentBox->isEmpty() || yearBox->isEmpty() || halfYearBox->isEmpty()
        || semesterBox->isEmpty() || facultyBox->isEmpty() || disciplineBox->isEmpty())
        return;
    controlFormBox->clear();
    groupBox->clear();
    mDM.loadRecords.close();
    resetPlanHours();

    ResultSet &discipline = mDM.disciplines;
    fillList(mDM.controlForms,
             QStringLiteral("exec SP_zelk_examination  @id_a_year =  %1, @id_w_s = %2, @id_semester = %3, "
                            "@id_faculty = %4, @id_kafedra = %5, @id_discipline = %6, @Krdt = %7, @isSelect=0")
                 .arg(keyText(yearBox), keyText(halfYearBox), keyText(semesterBox),
                      keyText(facultyBox), keyText(departmentBox),
                      discipline.field(QStringLiteral("id_discipline")).asString(),
                      QString::number(discipline.field(QStringLiteral("Krdt")).asInteger())));
    controlFormBox->autoChoose();
}

void FixedLoadWindow::onControlFormChanged()
{
    if (departmentBox->isEmpty() || yearBox->isEmpty() || halfYearBox->isEmpty()
        || semesterBox->isEmpty() || facultyBox->isEmpty() || disciplineBox->isEmpty()
        || controlFormBox->isEmpty())
        return;
    groupBox->clear();
    mDM.loadRecords.close();
    resetPlanHours();

    ResultSet &discipline = mDM.disciplines;
    fillList(mDM.groups,
             QStringLiteral("exec SP_zelk_group  @id_a_year =%1, @id_w_s = %2, @id_semester =%3, @id_faculty =%4, "
                            "@id_kafedra =%5, @id_discipline =%6, @Krdt =%7, @id_examination =%8")
                 .arg(keyText(yearBox), keyText(halfYearBox), keyText(semesterBox),
                      keyText(facultyBox), keyText(departmentBox),
                      discipline.field(QStringLiteral("id_discipline")).asString(),
                      discipline.field(QStringLiteral("Krdt")).asString(), keyText(controlFormBox)));
    groupBox->autoChoose();
}

void FixedLoadWindow::onGroupChanged()
{
    if (groupBox->isEmpty())
        return;
    mDM.loadRecords.close();

    ResultSet &group = mDM.groups;
    const char *hours[7] = {"p51", "p52", "p53", "seminar", "interactive", "srs", "p54"};
    for (int i = 0; i < 7; ++i)
        planHours[i]->setText(group.field(QLatin1String(hours[i])).asString());
    const char *students[3] = {"b_st", "k_st", "all_st"};
    for (int i = 0; i < 3; ++i)
        currentStudents[i]->setText(group.field(QLatin1String(students[i])).asString());

    ResultSet &exec = mDM.scratch;
    fillList(exec,
             QStringLiteral("SELECT dbo.ZELK_gr_kolst.kol_b , dbo.ZELK_gr_kolst.kol_k, "
                            "(dbo.ZELK_gr_kolst.kol_b+dbo.ZELK_gr_kolst.kol_k) As kol_vsego_plan, "
                            "dbo.ZELK_gr_kolst.id_group, dbo.g_r_y.id_a_year FROM dbo.ZELK_gr_kolst INNER JOIN   "
                            "dbo.g_r_y  ON dbo.ZELK_gr_kolst.id_rate = dbo.g_r_y.id_rate AND "
                            "dbo.ZELK_gr_kolst.id_group = dbo.g_r_y.id_group WHERE dbo.g_r_y.id_a_year =%1 AND  "
                            "dbo.ZELK_gr_kolst.id_group =%2")
                 .arg(keyText(yearBox), keyText(groupBox)));
    const char *planned[3] = {"kol_b", "kol_k", "kol_vsego_plan"};
    for (int i = 0; i < 3; ++i)
        plannedStudents[i]->setText(exec.isEmpty() ? QString() : exec.field(QLatin1String(planned[i])).asString());

    mDM.loadRecords.setSql(recordQuery());
    mDM.loadRecords.open();
}

// --- the grid

void FixedLoadWindow::onCellClicked()
{
    const bool plan = isPlanRecord();
    if (activeGrid == 0 && plan) {
        loadGrid->setReadOnly(true);
        MessageService::instance().inform(this, QStringLiteral("Сообщение"),
                                          QStringLiteral("Время составления расчета плановой нагрузки окончено по графику"));
        return;
    }
    loadGrid->setReadOnly(false);
    const bool fact = mDM.loadRecords.field(QStringLiteral("plan_fakt")).asInteger() == 1;
    // A fact row must not become a plan row once the schedule has closed.
    loadGrid->column(kPlanFaktColumn).setReadOnly(activeGrid == 0 && fact);
}

void FixedLoadWindow::onDeleteButtonClicked()
{
    ResultSet &records = mDM.loadRecords;
    if (!records.isActive())
        return;
    // A row nobody was assigned to holds nothing worth a question.
    if (records.field(QStringLiteral("id_teacher")).isNull()) {
        records.remove();
        return;
    }
    MessageService &messages = MessageService::instance();
    if (activeGrid == 0 && isPlanRecord()) {
        messages.inform(this, QStringLiteral("Информационное сообщение"), QStringLiteral("Нельзя удалять плановую нагрузку"));
        return;
    }

    ResultSet &exec = mDM.scratch;
    ResultSet &discipline = mDM.disciplines;
    fillList(exec, QStringLiteral("exec SP_zelk_check   @id_a_year=%1 ,@id_semester =%2 ,@id_group = %3 "
                                  ",@id_examination = %4 ,@id_discipline  = %5 ,@kredits = %6 ,@id_teacher = %7 "
                                  ",@isSelect =0")
                       .arg(keyText(yearBox), keyText(semesterBox), keyText(groupBox),
                            keyText(controlFormBox), discipline.field(QStringLiteral("id_discipline")).asString(),
                            discipline.field(QStringLiteral("Krdt")).asString(),
                            records.field(QStringLiteral("id_teacher")).asString()));
    if (exec.field(QStringLiteral("kol")).asInteger() >= 1) {
        messages.inform(this, QStringLiteral("Информационное сообщение"),
                        QStringLiteral("Нельзя удалять запись, выставлены оценки студентам "));
        return;
    }
    const QString question = QStringLiteral("Вы предпринимаете попытку удалить выделенную запись. После "
                                            "подтверждения отмена будет не возможна. Продолжить удаление? ")
                             + records.field(QStringLiteral("tfio")).asString();
    if (!messages.askOkCancel(this, QStringLiteral("Внимание!!!"), question))
        return;
    records.remove();
    messages.notice(this, QStringLiteral("Удалено"));
}

bool FixedLoadWindow::onGridKeyDown(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Delete:
        return mods == Qt::ControlModifier;
    case Qt::Key_Insert:
        return mods == Qt::NoModifier || mods == Qt::ShiftModifier;
    case Qt::Key_Down:
        // Moving on never appends: new records come only from "Новая запись".
        if (mDM.loadRecords.isActive())
            mDM.loadRecords.next();
        return true;
    default:
        return false;
    }
}

void FixedLoadWindow::addNewRecord()
{
    ResultSet &records = mDM.loadRecords;
    if (records.isActive() && !records.isEmpty())
        records.insert();
}

void FixedLoadWindow::save()
{
    ResultSet &records = mDM.loadRecords;
    if (!records.isActive() || !records.isEditing() || !records.isModified())
        return;
    records.post();
    MessageService::instance().notice(this, QStringLiteral("Сохранено"));
}

void FixedLoadWindow::refresh()
{
    ResultSet &records = mDM.loadRecords;
    if (!records.isActive())
        return;
    records.close();
    records.setSql(recordQuery());
    records.open();
}

void FixedLoadWindow::openAddGroupDialog()
{
    ResultSet &records = mDM.loadRecords;
    if (!records.isActive()) {
        MessageService::instance().notice(this, QStringLiteral("Выберите все позиции"));
        return;
    }
    if (records.isEmpty()) {
        MessageService::instance().notice(this, QStringLiteral("Нет записи для добавления"));
        return;
    }
    AddGroupDialog dialog(*this, this);
    runDialog(dialog);
}

void FixedLoadWindow::addGroupsToStream()
{
    ResultSet &records = mDM.loadRecords;
    if (!records.isActive() || records.isEmpty())
        return;
    StreamGroupsDialog dialog(*this, this);
    runDialog(dialog);
}

void FixedLoadWindow::changeStreamLectureHours()
{
    LectureHoursDialog dialog(*this, this);
    runDialog(dialog);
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
