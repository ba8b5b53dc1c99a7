/*
 * Window for one elective stream. It shows the load window's choice read-only, the stream's
 * number, kind of class and name, and a grid of planned budget and contract students per faculty.
 * onShow fills the captions, loads the faculty list, then calls openStream with the setting's
 * record id. openStream reopens the shared mElective.subgroups and facultyCounts, and record id
 * "0" means there is no stream yet. Creating a stream stores its new record id in mSetting, which
 * facultyCountBeforePost later writes into each posted row. Closing, by button or by Escape, goes
 * through reject, which checks the current faculty row and posts it first.
 */
#include "electivestreamswindow.h"

#include "addstreamdialog.h"
#include "editstreamdialog.h"

#include "data/datamodule.h"
#include "data/electivedatamodule.h"
#include "widgets/actionguard.h"
#include "widgets/datagrid.h"
#include "widgets/dialogrunner.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridheaderview.h"
#include "widgets/messageservice.h"
#include "work/deletionquestion.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

namespace {

// More students than any stream of a university could have: a larger count is a typing error.
constexpr double kMostStudents = 9999;

// Column backgrounds: budget counts green, contract counts blue, the computed total grey.
const QColor kBudgetGreen(237, 243, 236);
const QColor kContractBlue(232, 243, 255);
const QColor kTotalGrey(233, 233, 233);

// Grey, frameless, centred display field for stream data. The caption becomes its accessible name
// because the visible label is a separate QLabel.
QLineEdit *streamField(const QString &caption, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setAccessibleName(caption);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(225, 225, 225); }"));
    return field;
}

} // namespace

// The faculty list and the counts share dm.connection. The setting is moved in and owned by the
// window. Fields are declared before the controls, which bind the grid to facultyCounts and name
// its columns by field.
ElectiveStreamsWindow::ElectiveStreamsWindow(DataModule &dm, ElectiveDataModule &electiveData,
                                             StreamSetting setting, QWidget *parent)
    : WorkDialog(parent), faculties(dm.connection, QStringLiteral("streamFaculties")),
      facultyCounts(dm.connection, QStringLiteral("facultyCounts")), mDM(dm),
      mElective(electiveData), mSetting(std::move(setting))
{
    setObjectName(QStringLiteral("electiveStreamsWindow"));
    setWindowTitle(QStringLiteral("Поток"));
    setAccessibleName(windowTitle());
    // No close box: "Закрыть" is the way out, and it checks the planned students first.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Fills the background with a light grey palette colour instead of the style's default.
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(247, 247, 247));
    setPalette(grey);

    declareFields();
    createControls();
}

ElectiveStreamsWindow::~ElectiveStreamsWindow() = default;

// facultyCounts mirrors the counts table's columns, adds a faculty-name lookup and a computed
// total, and installs the row hooks. faculties is the two-column list the lookup reads.
void ElectiveStreamsWindow::declareFields()
{
    faculties.addField(QStringLiteral("id_faculty"), FieldType::Integer);
    faculties.addField(QStringLiteral("faculty"), FieldType::WideString, 50);

    ResultSet &k = facultyCounts;
    // The key is generated by the server, so it is read-only here.
    k.addField(QStringLiteral("id_zelk_krdt_kolst"), FieldType::AutoInc).readOnly = true;
    for (const char *name : {"id_zelkkrdt", "id_a_year", "id_w_s", "id_faculty"})
        k.addField(QLatin1String(name), FieldType::Integer);
    // Shows the name from faculties whose id_faculty equals the row's id_faculty. The grid's
    // "Факультет" column shows this name.
    k.addLookupField(QStringLiteral("faculty"), FieldType::WideString, 100,
                     QStringLiteral("id_faculty"), &faculties, QStringLiteral("id_faculty"),
                     QStringLiteral("faculty"));
    for (const char *name : {"id_kafedra", "id_discipline", "id_examination", "id_vid_zaniatiy",
                             "id_teacher", "subgroup", "kol_b", "kol_k"})
        k.addField(QLatin1String(name), FieldType::Integer);
    // Vsego is never stored. facultyCountCalcFields computes it for each row.
    k.addCalculatedField(QStringLiteral("Vsego"), FieldType::Integer);
    // Both hooks capture this. facultyCounts is a member, so the hooks cannot outlive the window.
    k.beforePost = [this](ResultSet &row) { facultyCountBeforePost(row); };
    k.calcFields = [this](ResultSet &row) { facultyCountCalcFields(row); };
}

void ElectiveStreamsWindow::createControls()
{
    // The elective window's choice, read-only.
    departmentText = new QLabel(this);
    departmentText->setAlignment(Qt::AlignCenter);
    QFont bold = departmentText->font();
    bold.setBold(true);
    departmentText->setFont(bold);
    departmentText->setAccessibleName(QStringLiteral("Кафедра"));
    const auto choiceText = [this](const QString &caption) {
        auto *label = new QLabel(this);
        label->setAccessibleName(caption);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    yearText = choiceText(QStringLiteral("Учебный год:"));
    halfYearText = choiceText(QStringLiteral("Полугодие:"));
    formOfStudyText = choiceText(QStringLiteral("Форма обучения:"));
    disciplineText = choiceText(QStringLiteral("Дисциплина:"));
    teacherText = choiceText(QStringLiteral("Преподаватель:"));
    // Discipline names may be long; wrapping lets the row grow in height inside the fixed-size
    // window.
    disciplineText->setWordWrap(true);

    closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    newStreamButton = new QPushButton(QStringLiteral("Новый поток"), this);
    newStreamButton->setToolTip(QStringLiteral("Добавить новый поток"));
    editStreamButton = new QPushButton(QStringLiteral("Изменить поток"), this);
    editStreamButton->setToolTip(QStringLiteral("Изменить поток"));
    addButton = new QPushButton(QStringLiteral("Добавить"), this);
    saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    deleteButton = new QPushButton(QStringLiteral("Удалить "), this);
    refreshButton = new QPushButton(QStringLiteral("Обновить"), this);
    // Accessible names drop the trailing space of "Удалить ". With autoDefault off, no button
    // becomes the default, so Enter typed in the grid does not press one.
    for (QPushButton *button : {closeButton, newStreamButton, editStreamButton, addButton,
                                saveButton, deleteButton, refreshButton}) {
        button->setAccessibleName(button->text().trimmed());
        button->setAutoDefault(false);
    }
    // reject is overridden, so this button and the Escape key both pass the close checks.
    connect(closeButton, &QPushButton::clicked, this, &ElectiveStreamsWindow::reject);
    connectGuarded(newStreamButton, this, [this] { openNewStream(); });
    connectGuarded(editStreamButton, this, [this] { openEditStream(); });
    connectGuarded(addButton, this, [this] { addRow(); });
    connectGuarded(saveButton, this, [this] { save(); });
    connectGuarded(deleteButton, this, [this] { deleteRow(); });
    connectGuarded(refreshButton, this, [this] { refresh(); });

    streamNumberField = streamField(QStringLiteral("Номер потока:"), this);
    classKindField = streamField(QStringLiteral("Вид занятий:"), this);
    streamNameField = streamField(QStringLiteral("Название потока:"), this);

    facultyGrid = new DataGrid(this);
    facultyGrid->setCaption(QStringLiteral("Плановое количество студентов на потоке"));
    facultyGrid->setResultSet(&facultyCounts);
    facultyGrid->addColumn(QStringLiteral("faculty"), QStringLiteral("Факультет")).setWidth(260);
    // Counts are limited to 0..kMostStudents. The footer sums each column over all faculties.
    facultyGrid->addColumn(QStringLiteral("kol_b"), QStringLiteral("Бюджет- ников"))
        .setValueRange(0, kMostStudents)
        .setWidth(80)
        .setAlignment(Qt::AlignCenter)
        .setBackground(kBudgetGreen)
        .setFooterSum()
        .setFooterAlignment(Qt::AlignHCenter);
    facultyGrid->addColumn(QStringLiteral("kol_k"), QStringLiteral("Контракт- ников"))
        .setValueRange(0, kMostStudents)
        .setWidth(80)
        .setAlignment(Qt::AlignCenter)
        .setBackground(kContractBlue)
        .setFooterSum()
        .setFooterAlignment(Qt::AlignHCenter);
    // Read-only because the value is recomputed from kol_b and kol_k.
    facultyGrid->addColumn(QStringLiteral("Vsego"), QStringLiteral("Всего"))
        .setWidth(70)
        .setAlignment(Qt::AlignCenter)
        .setBackground(kTotalGrey)
        .setReadOnly()
        .setFooterSum()
        .setFooterAlignment(Qt::AlignHCenter);
    // "Бюджет- ников" and "Контракт- ников" are written on two lines.
    facultyGrid->header()->setLevelTitle(1);
    facultyGrid->header()->setLevelTitle(2);
    facultyGrid->setRecordNumbers(true);
    facultyGrid->view()->verticalHeader()->setDefaultSectionSize(25);
    facultyGrid->setFitColumns(true);
    facultyGrid->setWorkGridKeys(true);

    // Layout: the choice, the stream, the planned students.
    auto *choice = new QFormLayout;
    choice->addRow(QStringLiteral("Учебный год:"), yearText);
    choice->addRow(QStringLiteral("Полугодие:"), halfYearText);
    choice->addRow(QStringLiteral("Форма обучения:"), formOfStudyText);
    choice->addRow(QStringLiteral("Дисциплина:"), disciplineText);
    choice->addRow(QStringLiteral("Преподаватель:"), teacherText);
    auto *top = new QHBoxLayout;
    auto *topLeft = new QVBoxLayout;
    topLeft->addWidget(departmentText);
    topLeft->addLayout(choice);
    top->addLayout(topLeft, 1);
    top->addWidget(closeButton, 0, Qt::AlignTop);

    auto *stream = new QFormLayout;
    const auto streamRow = [this, stream](const QString &caption, QLineEdit *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        stream->addRow(label, field);
    };
    streamRow(QStringLiteral("Номер потока:"), streamNumberField);
    streamRow(QStringLiteral("Вид занятий:"), classKindField);
    streamRow(QStringLiteral("Название потока:"), streamNameField);
    auto *streamButtons = new QVBoxLayout;
    streamButtons->addWidget(newStreamButton);
    streamButtons->addWidget(editStreamButton);
    streamButtons->addStretch(1);
    auto *streamBlock = new QHBoxLayout;
    streamBlock->addLayout(stream, 1);
    streamBlock->addLayout(streamButtons);

    auto *planned = new QGroupBox(QStringLiteral("Плановое количество студентов на потоке"), this);
    planned->setAccessibleName(planned->title());
    auto *rowButtons = new QHBoxLayout;
    for (QPushButton *button : {addButton, saveButton, deleteButton, refreshButton})
        rowButtons->addWidget(button);
    rowButtons->addStretch(1);
    auto *plannedLayout = new QVBoxLayout(planned);
    plannedLayout->addLayout(rowButtons);
    plannedLayout->addWidget(facultyGrid, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(streamBlock);
    layout->addWidget(planned, 1);
    // A fixed border: the window keeps its size.
    setFixedSize(620, 560);

    // Eight widgets give seven setTabOrder links: grid, row buttons, stream buttons, then
    // "Закрыть".
    QWidget *order[] = {facultyGrid,   addButton,       saveButton,       deleteButton,
                        refreshButton, newStreamButton, editStreamButton, closeButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// --- rules of the planned students

void ElectiveStreamsWindow::facultyCountBeforePost(ResultSet &row)
{
    // Every posted row gets its keys from the setting and its stream. The user supplies only the
    // faculty and the two counts. subgroup and id_vid_zaniatiy are read from the current row of
    // mElective.subgroups, which openStream loads; another stream on that row would be written
    // instead.
    const ElectiveChoice &choice = mSetting.choice;
    // QString::toInt gives 0 for empty or non-numeric text, so an unset key posts as 0 rather than
    // as null.
    const auto number = [](const QString &text) { return QVariant(text.toInt()); };
    ResultSet &stream = mElective.subgroups;
    // mSetting.recordId is replaced by openNewStream, so rows added after creating a stream belong
    // to the new record.
    row.field(QStringLiteral("id_zelkkrdt")).setValue(number(mSetting.recordId));
    row.field(QStringLiteral("id_a_year")).setValue(number(choice.year));
    row.field(QStringLiteral("id_kafedra")).setValue(number(choice.department));
    row.field(QStringLiteral("id_teacher")).setValue(number(choice.teacher));
    row.field(QStringLiteral("id_discipline")).setValue(number(choice.discipline));
    row.field(QStringLiteral("subgroup"))
        .setValue(stream.field(QStringLiteral("subgroup")).value());
    row.field(QStringLiteral("id_examination")).setValue(number(choice.controlForm));
    row.field(QStringLiteral("id_w_s")).setValue(number(choice.halfYear));
    // The row counts students of the stream's own kind of class.
    row.field(QStringLiteral("id_vid_zaniatiy"))
        .setValue(stream.field(QStringLiteral("id_vid_zaniatiy")).value());
}

void ElectiveStreamsWindow::facultyCountCalcFields(ResultSet &row)
{
    // Example: kol_b 12 and kol_k 5 give Vsego 17.
    row.field(QStringLiteral("Vsego"))
        .setValue(row.field(QStringLiteral("kol_b")).asInteger() +
                  row.field(QStringLiteral("kol_k")).asInteger());
}

// --- show

void ElectiveStreamsWindow::onShow()
{
    // Captions come from the setting's names, not from the server.
    departmentText->setText(mSetting.departmentName);
    yearText->setText(mSetting.yearName);
    halfYearText->setText(mSetting.halfYearName);
    formOfStudyText->setText(mSetting.formOfStudyName);
    disciplineText->setText(mSetting.disciplineName);
    teacherText->setText(mSetting.teacherName);

    // faculties is reloaded for this choice before the stream opens, so the faculty lookup reads
    // the current list when the counts load.
    faculties.reopen(ElectiveStatements::faculties(mSetting.choice));
    openStream(mSetting.recordId);
    facultyGrid->setFocus();
}

// Also called after a stream is created, with the new id. subgroups is reopened and shown before
// the counts.
void ElectiveStreamsWindow::openStream(const QString &record)
{
    ResultSet &stream = mElective.subgroups;
    stream.reopen(ElectiveStatements::streamRecord(record));
    showStreamRecord();

    // Record id "0" means no stream yet. The counts then open empty but with every column, so the
    // grid can still be built.
    facultyCounts.reopen(record == QLatin1String("0") ? ElectiveStatements::noFacultyCounts()
                                                      : ElectiveStatements::facultyCounts(record));
}

// All three fields are blank when no stream row is loaded. addRow, openEditStream and
// closeChecksPass treat an empty number field as "no stream".
void ElectiveStreamsWindow::showStreamRecord()
{
    ResultSet &stream = mElective.subgroups;
    const bool exists = hasStream();
    streamNumberField->setText(exists ? stream.field(QStringLiteral("subgroup")).asString()
                                      : QString());
    classKindField->setText(exists ? stream.field(QStringLiteral("vid_zaniatiy")).asString()
                                   : QString());
    streamNameField->setText(exists ? stream.field(QStringLiteral("dop_potokname")).asString()
                                    : QString());
}

// True only when the shared subgroups set is open and has a row.
bool ElectiveStreamsWindow::hasStream() const
{
    const ResultSet &stream = mElective.subgroups;
    return stream.isActive() && !stream.isEmpty();
}

// Returns the stream number only when a stream row with a positive record id is loaded. Example:
// id_zelkKrdt 0 gives nullopt.
std::optional<int> ElectiveStreamsWindow::streamToSelect() const
{
    if (!hasStream())
        return std::nullopt;
    ResultSet &stream = mElective.subgroups;
    if (stream.field(QStringLiteral("id_zelkKrdt")).asInteger() <= 0)
        return std::nullopt;
    return stream.field(QStringLiteral("subgroup")).asInteger();
}

// --- the stream

void ElectiveStreamsWindow::openNewStream()
{
    // The dialog receives the setting and reports the new record id. An empty id means nothing was
    // created and the window stays as it was.
    AddStreamDialog dialog(mDM, mElective, mSetting, this);
    DialogRunner::run(dialog);
    const QString created = dialog.createdRecordId();
    if (created.isEmpty())
        return;
    mSetting.recordId = created;
    openStream(created);
}

void ElectiveStreamsWindow::openEditStream()
{
    // Uses the displayed number, so a stream must have been shown first.
    if (streamNumberField->text().isEmpty()) {
        MessageService::instance().notice(this, QStringLiteral("Нет данных для изменения"));
        return;
    }
    EditStreamDialog dialog(mElective, mSetting.choice, streamNumberField->text(), this);
    DialogRunner::run(dialog);
    // After the dialog, the fields are redrawn from the current row of subgroups.
    showStreamRecord();
}

// --- the planned students

void ElectiveStreamsWindow::addRow()
{
    // A faculty row needs a stream. Without one, the user is sent to "Новый поток".
    if (streamNumberField->text().isEmpty()) {
        MessageService::instance().notice(this, QStringLiteral("Сначала создайте поток"));
        newStreamButton->setFocus();
        return;
    }
    // The new row goes into the grid's first column, the faculty, so typing starts there.
    facultyCounts.append();
    facultyGrid->setCurrentColumn(0);
    facultyGrid->setFocus();
}

void ElectiveStreamsWindow::save()
{
    // Saving requires a stream row. "Сохранено" appears only when postIfModified reports true.
    if (!hasStream()) {
        MessageService::instance().notice(this, QStringLiteral("Нет данных для изменения"));
        return;
    }
    if (facultyCounts.postIfModified())
        MessageService::instance().notice(this, QStringLiteral("Сохранено"));
}

void ElectiveStreamsWindow::deleteRow()
{
    // Only the current row is removed, after a question naming its faculty. With no rows, nothing
    // is asked.
    MessageService &messages = MessageService::instance();
    if (!hasStream()) {
        messages.notice(this, QStringLiteral("Нет данных для удаления"));
        return;
    }
    // No row, nothing to ask about.
    if (!facultyCounts.isActive() || facultyCounts.isEmpty())
        return;
    if (!confirmDeletion(this, facultyCounts.field(QStringLiteral("faculty")).asString()))
        return;
    facultyCounts.remove();
    messages.notice(this, QStringLiteral("Удалено"));
}

void ElectiveStreamsWindow::refresh()
{
    // Closing and opening reloads the counts without a new statement, dropping any unposted edit.
    facultyCounts.close();
    facultyCounts.open();
}

// --- closing

bool ElectiveStreamsWindow::closeChecksPass()
{
    // Without a stream, closing is always allowed. Otherwise the counts need a row, and the
    // current row must name a faculty and have a total above zero. Other rows are not checked.
    if (streamNumberField->text().isEmpty())
        return true;
    MessageService &messages = MessageService::instance();
    if (!facultyCounts.isActive() || facultyCounts.isEmpty()) {
        messages.inform(this, QStringLiteral("Внимание!"),
                        QStringLiteral("Выберите факультет и укажите количество студентов"));
        return false;
    }
    const Field faculty = facultyCounts.field(QStringLiteral("id_faculty"));
    // A null faculty passes this check; only an explicit 0 is refused.
    if (!faculty.isNull() && faculty.asInteger() == 0) {
        messages.inform(this, QStringLiteral("Сообщение"), QStringLiteral("Выберите факультет "));
        return false;
    }
    // Example: 0 budget plus 0 contract students blocks closing; 0 plus 3 passes.
    if (facultyCounts.field(QStringLiteral("kol_b")).asInteger() +
            facultyCounts.field(QStringLiteral("kol_k")).asInteger() ==
        0) {
        messages.inform(this, QStringLiteral("Сообщение"),
                        QStringLiteral("Укажите количество студентов "));
        return false;
    }
    return true;
}

void ElectiveStreamsWindow::reject()
{
    // The checks and the post run inside guarded. QDialog::reject runs only when that block
    // finished and the checks passed; otherwise the window stays open.
    bool pass = false;
    const bool done = guarded(this, [&] {
        pass = closeChecksPass();
        // The planned students typed last go with the window unless they are posted now.
        if (pass)
            facultyCounts.postIfModified();
    });
    if (done && pass)
        QDialog::reject();
}
