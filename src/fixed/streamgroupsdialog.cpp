#include "streamgroupsdialog.h"

#include "data/sessioncontext.h"
#include "data/datamodule.h"
#include "db/sqltext.h"
#include "fixedloadwindow.h"
#include "widgets/actionguard.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace StreamGroups {

QString sqlInteger(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    return QString::number(value.toLongLong());
}

QString sqlHours(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    bool ok = false;
    const double hours = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    return QString::number(hours, 'f', QLocale::FloatingPointShortest);
}

QString sqlTypedHours(const QString &typed)
{
    QString text = typed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double hours = QLocale::c().toDouble(text, &ok);
    return ok ? sqlHours(hours) : typed;
}

QString sqlNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

void setUpWindow(QDialog &dialog, const QString &caption)
{
    dialog.setWindowTitle(caption);
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, Qt::white);
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);
}

void centreOnScreen(QDialog &dialog)
{
    const QScreen *screen = dialog.screen();
    if (!screen)
        return;
    dialog.adjustSize();
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog.move(frame.topLeft());
}

QLabel *boldCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *addHeaderRow(QGridLayout &grid, const QString &caption, QWidget *parent)
{
    const int row = grid.count() / 2;
    QLabel *captionLabel = boldCaption(caption, parent);
    auto *value = new QLabel(parent);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setAccessibleName(caption);
    grid.addWidget(captionLabel, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid.addWidget(value, row, 1);
    return value;
}

QListWidget *createCheckList(const QString &accessibleName, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setAccessibleName(accessibleName);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFocusPolicy(Qt::StrongFocus);
    return list;
}

QListWidget *createNameList(const QString &accessibleName, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setAccessibleName(accessibleName);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

void fillCheckList(ResultSet &rows, QListWidget &checkList, QStringList &groupsFromList,
                   bool ticked)
{
    for (rows.first(); !rows.eof(); rows.next()) {
        auto *item = new QListWidgetItem(rows.field(QStringLiteral("p20")).asString());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        checkList.addItem(item);
        groupsFromList.append(rows.field(QStringLiteral("id_group")).asString());
    }
    if (checkList.count() > 0)
        checkList.setCurrentRow(0);
}

void fillNameList(ResultSet &rows, QListWidget &list)
{
    for (rows.first(); !rows.eof(); rows.next())
        list.addItem(rows.field(QStringLiteral("p20")).asString());
}

QStringList tickedGroups(const QListWidget &checkList, const QStringList &groupsFromList)
{
    QStringList groups;
    for (int i = 0; i < checkList.count(); ++i)
        if (checkList.item(i)->checkState() == Qt::Checked)
            groups.append(groupsFromList.value(i));
    return groups;
}

void setAllTicked(QListWidget &checkList, bool ticked)
{
    for (int i = 0; i < checkList.count(); ++i)
        checkList.item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

ResultSet &openExec(FixedLoadWindow &owner, const QString &sql)
{
    ResultSet &exec = owner.dm().scratch;
    exec.close();
    exec.setSql(sql);
    exec.open();
    return exec;
}

void execExec(FixedLoadWindow &owner, const QString &sql)
{
    ResultSet &exec = owner.dm().scratch;
    exec.close();
    exec.setSql(sql);
    exec.execSql();
}

void fillStreamHeader(FixedLoadWindow &owner, QLabel *kafedra, QLabel *year, QLabel *faculty,
                      QLabel *discipline, QLabel *teacher)
{
    kafedra->setText(owner.departmentBox->text());
    year->setText(owner.yearBox->text() + QStringLiteral("     ") +
                  owner.semesterBox->text());
    faculty->setText(owner.facultyBox->text());
    discipline->setText(owner.disciplineBox->text());
    teacher->setText(owner.dm().loadRecords.field(QStringLiteral("tfio")).asString());
}

} // namespace StreamGroups

using namespace StreamGroups;

StreamGroupsDialog::StreamGroupsDialog(FixedLoadWindow &owner, QWidget *parent) : QDialog(parent), mOwner(owner)
{
    setUpWindow(*this, QStringLiteral("Добавить группы"));

    auto *header = new QGridLayout;
    header->setColumnStretch(1, 1);
    departmentLabel = addHeaderRow(*header, QStringLiteral("Кафедра:"), this);
    yearLabel = addHeaderRow(*header, QStringLiteral("Уч. год:"), this);
    facultyLabel = addHeaderRow(*header, QStringLiteral("Факультет:"), this);
    disciplineLabel = addHeaderRow(*header, QStringLiteral("Дисциплина:"), this);
    teacherLabel = addHeaderRow(*header, QStringLiteral("Преподаватель:"), this);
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

    setTabOrder(selectAllBox, groupCheckList);
    setTabOrder(groupCheckList, addButton);
    setTabOrder(addButton, memberList);
    setTabOrder(memberList, refreshListsButton);

    // The box ticks or unticks every group at once; it is ticked again whenever the list is
    // filled.
    connect(selectAllBox, &QCheckBox::clicked, this,
            [this](bool checked) { setAllTicked(*groupCheckList, checked); });
    connectGuarded(refreshListsButton, this, [this] { refreshLists(); });
    connectGuarded(addButton, this, [this] { addCheckedGroups(); });
}

StreamGroupsDialog::~StreamGroupsDialog() = default;

void StreamGroupsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    centreOnScreen(*this);
    guarded(this, [this] { onShow(); });
}

void StreamGroupsDialog::fillHeader()
{
    fillStreamHeader(mOwner, departmentLabel, yearLabel, facultyLabel, disciplineLabel, teacherLabel);
    lecturesLabel->setText(mOwner.dm().loadRecords.field(QStringLiteral("n_lk")).asString());
}

void StreamGroupsDialog::onShow()
{
    fillHeader();
    refreshLists();
}

void StreamGroupsDialog::refreshLists()
{
    const QString row = sqlInteger(mOwner.disciplineBox->keyValue());
    const QString teacher = mOwner.dm().loadRecords.field(QStringLiteral("id_teacher")).asString();

    groupIds = QStringList();
    groupCheckList->clear();
    fillCheckList(openExec(mOwner, QStringLiteral("EXEC [dbo].[SP_Group_all]  @id_educ_sh =") +
                                       row + QStringLiteral(" ,@id_teacher=") + teacher),
                  *groupCheckList, groupIds, true);
    selectAllBox->setChecked(true);

    memberList->clear();
    fillNameList(
        openExec(mOwner, QStringLiteral("SELECT dbo.ZELK.id_group, dbo.[group].p20 FROM dbo.ZELK "
                                        "INNER JOIN dbo.[group] ON dbo.ZELK.id_group = "
                                        "dbo.[group].id_group WHERE dbo.ZELK.id_educ_sh =") +
                             row + QStringLiteral(" AND dbo.ZELK.id_teacher =") + teacher +
                             QStringLiteral(" GROUP BY dbo.ZELK.id_group, "
                                            "dbo.[group].id_sub_group_int, dbo.[group].p20 "
                                            "ORDER BY dbo.[group].id_sub_group_int")),
        *memberList);
}

void StreamGroupsDialog::addCheckedGroups()
{
    if (!MessageService::instance().askYesNo(
            this, QStringLiteral("Уведомление"),
            QStringLiteral("Вы действительно хотите добавить группы?")))
        return;
    ResultSet &record = mOwner.dm().loadRecords;
    const QString login = sqlEscape(mOwner.session().OLM_User);
    for (const QString &group : tickedGroups(*groupCheckList, groupIds)) {
        execExec(mOwner, QStringLiteral("EXEC [CreateGroupsZELK]  @id_educ_sh =") +
                             record.field(QStringLiteral("id_educ_sh")).asString() +
                             QStringLiteral(" ,@id_teacher =") +
                             record.field(QStringLiteral("id_teacher")).asString() +
                             QStringLiteral(" ,@id_group =") + group +
                             QStringLiteral(" ,@OLM_user='") + login + QStringLiteral("'"));
    }
    refreshLists();
}
