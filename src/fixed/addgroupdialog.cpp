/*
 * Holds the "Добавить группу" dialog, built from a ChosenLoadRecord that the load window hands it.
 * The dialog shows the record's teacher, header texts and hours. It lists the groups of the
 * record's curriculum row that lack the teacher as a check list, and those that have the teacher
 * as a plain list. onShow refills everything on each show; groupIds is rebuilt alongside the check
 * list so index i of both names the same group. On "Добавить", after a yes, one copy statement
 * runs per ticked group, the member list is refilled, and the dialog accepts.
 */
#include "addgroupdialog.h"

#include "fixedstatements.h"
#include "streamdialogparts.h"

#include "data/datamodule.h"
#include "db/sqltext.h"
#include "widgets/actionguard.h"
#include "widgets/cellformat.h"
#include "widgets/messageservice.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace FixedStatements;
using namespace StreamGroups;

namespace {

// The sunken framed label shared by the header rows and the hour cells, at least 24 pixels high.
QLabel *framed(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumHeight(24);
    return label;
}

// A framed caption with its value beside it.
QLabel *addFramedRow(QGridLayout &grid, const QString &caption, QWidget *parent)
{
    // Each call adds two widgets, so the nth call lands on row n. For example, the third call sees
    // a count of 4 and uses row 2. This holds only while the grid holds nothing but these pairs.
    const int row = grid.count() / 2;
    QLabel *captionLabel = framed(caption, parent);
    QLabel *value = framed(QString(), parent);
    // The caption's padding spaces are trimmed for the accessible name.
    value->setAccessibleName(caption.trimmed());
    grid.addWidget(captionLabel, row, 0);
    grid.addWidget(value, row, 1);
    return value;
}

// Hours as the record holds them, read as the grid shows them: 2,5 with the Russian comma.
QString shownHours(const QString &stored)
{
    // Text that does not read as a number is shown exactly as stored.
    bool number = false;
    const double hours = stored.toDouble(&number);
    return number ? formatNumber(hours) : stored;
}

} // namespace

AddGroupDialog::AddGroupDialog(DataModule &dm, ChosenLoadRecord chosen, QWidget *parent)
    : StreamDialog(parent), mDM(dm), mChosen(std::move(chosen))
{
    setUpWindow(*this, QStringLiteral("Добавить группу"));

    teacherLabel = boldCaption(QStringLiteral("Ф.И.О."), this);
    teacherLabel->setAlignment(Qt::AlignCenter);
    teacherLabel->setAccessibleName(QStringLiteral("Преподаватель"));

    auto *header = new QGridLayout;
    // The value column takes all spare width; the captions keep their size.
    header->setColumnStretch(1, 1);
    disciplineLabel = addFramedRow(*header, QStringLiteral("  Дисциплина:   "), this);
    yearLabel = addFramedRow(*header, QStringLiteral("  Учебный год: "), this);
    semesterLabel = addFramedRow(*header, QStringLiteral("  Семестр: "), this);
    facultyLabel = addFramedRow(*header, QStringLiteral("  Деканат:           "), this);

    QLabel *hoursCaption = framed(QStringLiteral(" Часы занятий"), this);
    lecturesLabel = framed(QStringLiteral("  Лекции:        "), this);
    lecturesLabel->setAccessibleName(QStringLiteral("Лекций"));
    practicalsLabel = framed(QStringLiteral("  Практические"), this);
    practicalsLabel->setAccessibleName(QStringLiteral("Практические"));
    laboratoryLabel = framed(QStringLiteral("  Лабораторные   "), this);
    laboratoryLabel->setAccessibleName(QStringLiteral("Лабораторные"));

    groupCheckList = createCheckList(QStringLiteral("Группы для копирования записи"), this);
    addButton = new QPushButton(QStringLiteral("Добавить"), this);
    addButton->setAccessibleName(addButton->text());
    memberList = createNameList(QStringLiteral("Группы с записью преподавателя"), this);

    auto *body = new QGridLayout;
    body->addWidget(hoursCaption, 0, 0, Qt::AlignTop);
    body->addWidget(lecturesLabel, 0, 1);
    body->addWidget(practicalsLabel, 0, 2);
    body->addWidget(laboratoryLabel, 0, 3);
    body->addWidget(groupCheckList, 1, 1);
    body->addWidget(addButton, 1, 2, Qt::AlignTop | Qt::AlignHCenter);
    body->addWidget(memberList, 1, 3);
    body->setRowStretch(1, 1);
    body->setColumnStretch(1, 1);
    body->setColumnStretch(2, 1);
    body->setColumnStretch(3, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(teacherLabel);
    layout->addLayout(header);
    layout->addLayout(body, 1);
    resize(680, 460);

    setTabOrder(groupCheckList, addButton);
    setTabOrder(addButton, memberList);

    connectGuarded(addButton, this, [this] { copyToCheckedGroups(); });
}

AddGroupDialog::~AddGroupDialog() = default;

void AddGroupDialog::fillGroups(const QString &order)
{
    // Cleared first, so the list shows only the groups the latest query returned.
    memberList->clear();
    fillNameList(openScratch(mDM, groupsWithTheTeacher(mChosen.groupCurriculumRow,
                                                       mChosen.teacherId, order)),
                 *memberList);
}

void AddGroupDialog::onShow()
{
    // The texts come from the record snapshot taken when the dialog was made, not from the
    // window's live state.
    teacherLabel->setText(mChosen.teacherName);
    disciplineLabel->setText(mChosen.discipline);
    yearLabel->setText(mChosen.year);
    semesterLabel->setText(mChosen.semester);
    facultyLabel->setText(mChosen.faculty);
    // Lecture hours are held as a QVariant, so they are turned to text first; the other two hours
    // are already text.
    lecturesLabel->setText(QStringLiteral(" Лекций:       ") +
                           shownHours(mChosen.lectureHours.toString()));
    practicalsLabel->setText(QStringLiteral(" Практические: ") +
                             shownHours(mChosen.practicalHours));
    laboratoryLabel->setText(QStringLiteral(" Лабораторные: ") +
                             shownHours(mChosen.laboratoryHours));

    // groupIds is rebuilt alongside the check list so tickedGroups can map ticked items to ids by
    // position.
    groupIds = QStringList();
    groupCheckList->clear();
    fillCheckList(
        openScratch(mDM, groupsWithoutTheTeacher(mChosen.groupCurriculumRow, mChosen.teacherId)),
        *groupCheckList, groupIds, false);
    // On show the members are ordered by the group's p20 column; after a copy they are ordered by
    // id_sub_group_int.
    fillGroups(QStringLiteral(" ORDER BY [group].p20"));
}

void AddGroupDialog::copyToCheckedGroups()
{
    // Answering no leaves both lists and the database untouched.
    if (!MessageService::instance().askYesNo(
            this, QStringLiteral("Уведомление"),
            QStringLiteral("Вы действительно хотите добавить группу(ы)?")))
        return;
    // The login is escaped once for every statement; sqlNow() is taken again for each group.
    const QString login = sqlEscape(mChosen.login);
    // One copy statement runs per ticked group, each copying the chosen record id to that group.
    for (const QString &group : tickedGroups(*groupCheckList, groupIds))
        execScratch(mDM, copyRecord(group, login, sqlNow(), mChosen.recordId));
    // The member list is refilled to show the new copies just before the dialog accepts and
    // closes.
    fillGroups(QStringLiteral(" ORDER BY id_sub_group_int"));
    MessageService::instance().notice(this, QStringLiteral("Добавлено"));
    accept();
}
