/*
 * Runs the dialog that sets new lecture hours for a teacher's stream. On show it lists the groups
 * whose record of that teacher on the curriculum row carries the current lecture hours, and shows
 * those hours. The new hours pass three checks in turn: a key filter while typing, a validator for
 * pasted or dropped text, and readsAsHours when the button is pressed. After a yes to the
 * confirmation, one UpdateGroupsZELK_n_lk call goes to the server per ticked group, and
 * hoursChanged is emitted.
 */
#include "lecturehoursdialog.h"

#include "fixedstatements.h"
#include "streamdialogparts.h"

#include "data/datamodule.h"
#include "db/sqltext.h"
#include "widgets/actionguard.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

using namespace FixedStatements;
using namespace StreamGroups;

namespace {

// Typed hours that read as a number of hours, with a decimal comma or point. The box's
// validator lets "," or an empty box through, and a paste may bring anything.
bool readsAsHours(const QString &typed)
{
    // Worked cases: "12,5" becomes "12.5" and reads as 12.5, while a lone "," becomes "." and
    // fails, as does an empty box. The C locale makes the point the decimal sign whatever the
    // system locale. The last test turns away negative, infinite and NaN values.
    QString text = typed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double hours = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(hours) && hours >= 0;
}

} // namespace

// mChosen is held by value and read again on every show and every change, so the dialog keeps the
// choice it was opened with.
LectureHoursDialog::LectureHoursDialog(DataModule &dm, ChosenLoadRecord chosen, QWidget *parent)
    : StreamDialog(parent), mDM(dm), mChosen(std::move(chosen))
{
    setUpWindow(*this, QStringLiteral("Изменить лекционные часы"));

    auto *header = new QGridLayout;
    header->setColumnStretch(1, 1);
    departmentLabel = addHeaderRow(*header, QStringLiteral("Кафедра:"), this);
    yearLabel = addHeaderRow(*header, QStringLiteral("Уч. год:"), this);
    facultyLabel = addHeaderRow(*header, QStringLiteral("Факультет:"), this);
    disciplineLabel = addHeaderRow(*header, QStringLiteral("Дисциплина:"), this);
    teacherLabel = addHeaderRow(*header, QStringLiteral("Преподаватель:"), this);

    selectAllBox = new QCheckBox(QStringLiteral("Выбрать все группы"), this);
    selectAllBox->setAccessibleName(selectAllBox->text());
    groupCheckList = createCheckList(QStringLiteral("Группы потока"), this);
    auto *left = new QVBoxLayout;
    left->addWidget(selectAllBox);
    left->addWidget(groupCheckList, 1);

    auto *currentCaption = new QLabel(QStringLiteral("Текущие лекционные часы:"), this);
    currentHoursEdit = new QLineEdit(this);
    currentHoursEdit->setReadOnly(true);
    currentHoursEdit->setAccessibleName(currentCaption->text());
    currentCaption->setBuddy(currentHoursEdit);

    auto *newCaption = new QLabel(QStringLiteral("Новые лекционные часы:"), this);
    newHoursEdit = new QLineEdit(QStringLiteral("0"), this);
    newHoursEdit->setAccessibleName(newCaption->text());
    newCaption->setBuddy(newHoursEdit);
    // Typing goes through acceptsHoursKey; pasted or dropped text must look the same.
    newHoursEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,4}(,[0-9]{0,2})?")), newHoursEdit));
    // The dialog filters the edit's own key presses in eventFilter. The validator matches the
    // whole text, so "1234,56" passes, while "12345" and "1,234" are refused.
    newHoursEdit->installEventFilter(this);

    changeButton = new QPushButton(QStringLiteral("Изменить"), this);
    changeButton->setAccessibleName(changeButton->text());

    auto *right = new QVBoxLayout;
    right->addWidget(currentCaption);
    right->addWidget(currentHoursEdit);
    right->addWidget(newCaption);
    right->addWidget(newHoursEdit);
    right->addSpacing(12);
    right->addWidget(changeButton);
    right->addStretch(1);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(body, 1);
    resize(600, 440);

    setTabOrder(selectAllBox, groupCheckList);
    setTabOrder(groupCheckList, currentHoursEdit);
    setTabOrder(currentHoursEdit, newHoursEdit);
    setTabOrder(newHoursEdit, changeButton);

    // clicked, unlike toggled, fires only on a click, so the setChecked in onShow does not run
    // setAllTicked.
    connect(selectAllBox, &QCheckBox::clicked, this,
            [this](bool checked) { setAllTicked(*groupCheckList, checked); });
    connectGuarded(changeButton, this, [this] { changeHours(); });
}

LectureHoursDialog::~LectureHoursDialog() = default;

// Each show rebuilds the header, the hours and the list from mChosen. groupIds and the list are
// emptied first, so they hold only the rows of this query. The query matches groups by the current
// hours as sqlHours writes them.
void LectureHoursDialog::onShow()
{
    fillStreamHeader(mChosen, departmentLabel, yearLabel, facultyLabel, disciplineLabel,
                     teacherLabel);
    currentHoursEdit->setText(mChosen.lectureHours.toString());

    groupIds = QStringList();
    groupCheckList->clear();
    fillCheckList(
        openScratch(mDM, streamGroupsWithLectureHours(mChosen.groupCurriculumRow, mChosen.teacherId,
                                                      sqlHours(mChosen.lectureHours))),
        *groupCheckList, groupIds, true);
    selectAllBox->setChecked(true);
}

// isDigit alone would accept digits of other scripts, hence the ASCII bound. 8 and 127 are the
// characters that Backspace and Delete carry. A comma is let in only while the text has none, so
// "12" takes one and "12,5" does not.
bool LectureHoursDialog::acceptsHoursKey(QChar key) const
{
    if (key.isDigit() && key.unicode() < 0x80)
        return true;
    if (key.unicode() == 8 || key.unicode() == 127)
        return true;
    if (key == QLatin1Char(','))
        return !newHoursEdit->text().contains(QLatin1Char(','));
    return false;
}

// Returning true swallows the key before the line edit sees it; returning false, or passing the
// event on, lets it through.
bool LectureHoursDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == newHoursEdit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste))
            return false; // the validator judges what is pasted
        const QString text = key->text();
        // Characters go through the rule; keys that type nothing (arrows, Tab, Enter, Esc,
        // shortcuts) keep their meaning.
        if (text.size() == 1 &&
            (text.at(0).isPrint() || text.at(0).unicode() == 8 || text.at(0).unicode() == 127)) {
            if (!acceptsHoursKey(text.at(0)))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The hours are checked before the question is asked, so a bad value never reaches the
// confirmation, and a no leaves everything as it was.
void LectureHoursDialog::changeHours()
{
    if (!readsAsHours(newHoursEdit->text())) {
        MessageService::instance().inform(
            this, QStringLiteral("Информационное сообщение"),
            QStringLiteral("Введите количество лекционных часов числом"));
        return;
    }
    if (!MessageService::instance().askYesNo(
            this, QStringLiteral("Уведомление"),
            QStringLiteral("Вы действительно хотите изменить лекционные часы?")))
        return;
    // The login is escaped because changeLectureHours puts it between quotes. The hours are
    // converted once and reused for every group.
    const QString login = sqlEscape(mChosen.login);
    const QString hours = sqlTypedHours(newHoursEdit->text());
    // Each ticked group gets its own statement, and with none ticked no statement is sent.
    for (const QString &group : tickedGroups(*groupCheckList, groupIds))
        execScratch(mDM, changeLectureHours(mChosen.recordCurriculumRow, mChosen.teacherId, group,
                                            login, hours));
    // The current-hours box takes the text as typed, comma included.
    currentHoursEdit->setText(newHoursEdit->text());
    emit hoursChanged();
}
