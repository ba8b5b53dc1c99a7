/*
 * Builds the add-groups window: a header of the chosen record, a check list of candidate groups,
 * the list of groups already in the stream, and two buttons. Each show fills the header and calls
 * refreshLists, which reloads both lists through the shared scratch query. Adding asks for
 * confirmation, runs one add statement per ticked group, then refreshes, so both lists show what
 * the server now holds.
 */
#include "streamgroupsdialog.h"

#include "fixedstatements.h"
#include "streamdialogparts.h"

#include "data/datamodule.h"
#include "db/sqltext.h"
#include "widgets/actionguard.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace FixedStatements;
using namespace StreamGroups;

StreamGroupsDialog::StreamGroupsDialog(DataModule &dm, ChosenLoadRecord chosen, QWidget *parent)
    : StreamDialog(parent), mDM(dm), mChosen(std::move(chosen))
{
    setUpWindow(*this, QStringLiteral("Добавить группы"));

    auto *header = new QGridLayout;
    // Column 1 holds the values, so it takes any extra width.
    header->setColumnStretch(1, 1);
    departmentLabel = addHeaderRow(*header, QStringLiteral("Кафедра:"), this);
    yearLabel = addHeaderRow(*header, QStringLiteral("Уч. год:"), this);
    facultyLabel = addHeaderRow(*header, QStringLiteral("Факультет:"), this);
    disciplineLabel = addHeaderRow(*header, QStringLiteral("Дисциплина:"), this);
    teacherLabel = addHeaderRow(*header, QStringLiteral("Преподаватель:"), this);
    // Six rows, placed at grid rows 0 to 5 by addHeaderRow's widget count.
    lecturesLabel = addHeaderRow(*header, QStringLiteral("Лекционных часов:"), this);

    refreshListsButton = new QPushButton(QStringLiteral("Обновить"), this);
    refreshListsButton->setAccessibleName(refreshListsButton->text());
    auto *top = new QHBoxLayout;
    top->addLayout(header, 1);
    top->addWidget(refreshListsButton, 0, Qt::AlignTop);

    selectAllBox = new QCheckBox(QStringLiteral("Выбрать все группы"), this);
    selectAllBox->setAccessibleName(selectAllBox->text());
    groupCheckList = createCheckList(QStringLiteral("Группы для добавления в поток"), this);
    auto *left = new QVBoxLayout;
    left->addWidget(selectAllBox);
    left->addWidget(groupCheckList, 1);

    addButton = new QPushButton(QStringLiteral("Добавить"), this);
    addButton->setAccessibleName(addButton->text());

    QLabel *groupsCaption = boldCaption(QStringLiteral("Группы"), this);
    memberList = createNameList(QStringLiteral("Группы"), this);
    groupsCaption->setBuddy(memberList);
    auto *right = new QVBoxLayout;
    right->addWidget(groupsCaption);
    right->addWidget(memberList, 1);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(addButton, 0, Qt::AlignVCenter);
    body->addLayout(right, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);
    resize(640, 460);

    // Tab runs left to right: the box, the candidates, the add button, the members, then Обновить.
    setTabOrder(selectAllBox, groupCheckList);
    setTabOrder(groupCheckList, addButton);
    setTabOrder(addButton, memberList);
    setTabOrder(memberList, refreshListsButton);

    // The box ticks or unticks every group at once; it is ticked again whenever the list is
    // filled.
    connect(selectAllBox, &QCheckBox::clicked, this,
            [this](bool checked) { setAllTicked(*groupCheckList, checked); });
    // Both buttons run their work under the action guard.
    connectGuarded(refreshListsButton, this, [this] { refreshLists(); });
    connectGuarded(addButton, this, [this] { addCheckedGroups(); });
}

StreamGroupsDialog::~StreamGroupsDialog() = default;

void StreamGroupsDialog::fillHeader()
{
    fillStreamHeader(mChosen, departmentLabel, yearLabel, facultyLabel, disciplineLabel,
                     teacherLabel);
    lecturesLabel->setText(mChosen.lectureHours.toString());
}

void StreamGroupsDialog::onShow()
{
    // The header is filled before the lists; both come from mChosen as given to the constructor.
    fillHeader();
    refreshLists();
}

void StreamGroupsDialog::refreshLists()
{
    const QString &row = mChosen.curriculumRow;
    const QString &teacher = mChosen.teacherId;

    // Ids and items are emptied together, since fillCheckList appends and index i of each must
    // name the same group.
    groupIds = QStringList();
    groupCheckList->clear();
    // The candidates are filled completely before the member query reopens the same scratch result
    // set.
    fillCheckList(openScratch(mDM, streamCandidates(row, teacher)), *groupCheckList, groupIds,
                  true);
    // Setting the box from code does not emit clicked, so setAllTicked does not run; the fill has
    // already ticked every item.
    selectAllBox->setChecked(true);

    memberList->clear();
    fillNameList(openScratch(mDM, streamGroups(row, teacher)), *memberList);
}

void StreamGroupsDialog::addCheckedGroups()
{
    // Answering no leaves everything unchanged.
    if (!MessageService::instance().askYesNo(
            this, QStringLiteral("Уведомление"),
            QStringLiteral("Вы действительно хотите добавить группы?")))
        return;
    // The login is escaped once and passed to every statement.
    const QString login = sqlEscape(mChosen.login);
    // One statement per ticked group, in list order; with none ticked nothing runs, but the lists
    // are still reloaded. The statement takes recordCurriculumRow, while the lists are read with
    // curriculumRow.
    for (const QString &group : tickedGroups(*groupCheckList, groupIds))
        execScratch(mDM, addToStream(mChosen.recordCurriculumRow, mChosen.teacherId, group, login));
    // Reloading also ticks every remaining candidate again.
    refreshLists();
}
