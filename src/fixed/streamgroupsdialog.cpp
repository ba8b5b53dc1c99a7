#include "streamgroupsdialog.h"

#include "app/sessioncontext.h"
#include "data/datamodule.h"
#include "db/sqltext.h"
#include "fixedloadwindow.h"
#include "widgets/actionguard.h"
#include "widgets/dblookupcomboboxeh.h"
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

ResultSet &openExec(TForm1 &owner, const QString &sql)
{
    ResultSet &exec = owner.dm().ADOQ_Exec;
    exec.close();
    exec.setSql(sql);
    exec.open();
    return exec;
}

void execExec(TForm1 &owner, const QString &sql)
{
    ResultSet &exec = owner.dm().ADOQ_Exec;
    exec.close();
    exec.setSql(sql);
    exec.execSql();
}

void fillStreamHeader(TForm1 &owner, QLabel *kafedra, QLabel *year, QLabel *faculty,
                      QLabel *discipline, QLabel *teacher)
{
    kafedra->setText(owner.DBLookupComboboxEh1->text());
    year->setText(owner.DBLookupComboboxEh2->text() + QStringLiteral("     ") +
                  owner.DBLookupComboboxEh4->text());
    faculty->setText(owner.DBLookupComboboxEh5->text());
    discipline->setText(owner.DBLookupComboboxEh6->text());
    teacher->setText(owner.dm().ADOQ_ZELK.field(QStringLiteral("tfio")).asString());
}

} // namespace StreamGroups

using namespace StreamGroups;

TForm5::TForm5(TForm1 &owner, QWidget *parent) : QDialog(parent), mOwner(owner)
{
    setUpWindow(*this, QStringLiteral("Добавить группы"));

    auto *header = new QGridLayout;
    header->setColumnStretch(1, 1);
    LabelKafedra = addHeaderRow(*header, QStringLiteral("Кафедра:"), this);
    LabelYear = addHeaderRow(*header, QStringLiteral("Уч. год:"), this);
    LabelFaculty = addHeaderRow(*header, QStringLiteral("Факультет:"), this);
    LabelDiscipline = addHeaderRow(*header, QStringLiteral("Дисциплина:"), this);
    LabelTeacher = addHeaderRow(*header, QStringLiteral("Преподаватель:"), this);
    LabelLectures = addHeaderRow(*header, QStringLiteral("Лекционных часов:"), this);

    RzBitBtn9 = new QPushButton(QStringLiteral("Обновить"), this);
    RzBitBtn9->setAccessibleName(RzBitBtn9->text());
    auto *top = new QHBoxLayout;
    top->addLayout(header, 1);
    top->addWidget(RzBitBtn9, 0, Qt::AlignTop);

    CheckBox1 = new QCheckBox(QStringLiteral("Выбрать все группы"), this);
    CheckBox1->setAccessibleName(CheckBox1->text());
    CheckListBox1 = createCheckList(QStringLiteral("Группы для добавления в поток"), this);
    auto *left = new QVBoxLayout;
    left->addWidget(CheckBox1);
    left->addWidget(CheckListBox1, 1);

    RzBitBtn1 = new QPushButton(QStringLiteral("Добавить"), this);
    RzBitBtn1->setAccessibleName(RzBitBtn1->text());

    QLabel *groupsCaption = boldCaption(QStringLiteral("Группы"), this);
    ListBox1 = createNameList(QStringLiteral("Группы"), this);
    groupsCaption->setBuddy(ListBox1);
    auto *right = new QVBoxLayout;
    right->addWidget(groupsCaption);
    right->addWidget(ListBox1, 1);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(RzBitBtn1, 0, Qt::AlignVCenter);
    body->addLayout(right, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);
    resize(640, 460);

    setTabOrder(CheckBox1, CheckListBox1);
    setTabOrder(CheckListBox1, RzBitBtn1);
    setTabOrder(RzBitBtn1, ListBox1);
    setTabOrder(ListBox1, RzBitBtn9);

    // The box ticks or unticks every group at once; it is ticked again whenever the list is
    // filled.
    connect(CheckBox1, &QCheckBox::clicked, this,
            [this](bool checked) { setAllTicked(*CheckListBox1, checked); });
    connectGuarded(RzBitBtn9, this, [this] { RzBitBtn9Click(); });
    connectGuarded(RzBitBtn1, this, [this] { RzBitBtn1Click(); });
}

TForm5::~TForm5() = default;

void TForm5::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    centreOnScreen(*this);
    guarded(this, [this] { FormShow(); });
}

void TForm5::fillHeader()
{
    fillStreamHeader(mOwner, LabelKafedra, LabelYear, LabelFaculty, LabelDiscipline, LabelTeacher);
    LabelLectures->setText(mOwner.dm().ADOQ_ZELK.field(QStringLiteral("n_lk")).asString());
}

void TForm5::FormShow()
{
    fillHeader();
    RzBitBtn9Click();
}

void TForm5::RzBitBtn9Click()
{
    const QString row = sqlInteger(mOwner.DBLookupComboboxEh6->keyValue());
    const QString teacher = mOwner.dm().ADOQ_ZELK.field(QStringLiteral("id_teacher")).asString();

    GroupsFromList = QStringList();
    CheckListBox1->clear();
    fillCheckList(openExec(mOwner, QStringLiteral("EXEC [dbo].[SP_Group_all]  @id_educ_sh =") +
                                       row + QStringLiteral(" ,@id_teacher=") + teacher),
                  *CheckListBox1, GroupsFromList, true);
    CheckBox1->setChecked(true);

    ListBox1->clear();
    fillNameList(
        openExec(mOwner, QStringLiteral("SELECT dbo.ZELK.id_group, dbo.[group].p20 FROM dbo.ZELK "
                                        "INNER JOIN dbo.[group] ON dbo.ZELK.id_group = "
                                        "dbo.[group].id_group WHERE dbo.ZELK.id_educ_sh =") +
                             row + QStringLiteral(" AND dbo.ZELK.id_teacher =") + teacher +
                             QStringLiteral(" GROUP BY dbo.ZELK.id_group, "
                                            "dbo.[group].id_sub_group_int, dbo.[group].p20 "
                                            "ORDER BY dbo.[group].id_sub_group_int")),
        *ListBox1);
}

void TForm5::RzBitBtn1Click()
{
    if (!MessageService::instance().askYesNo(
            this, QStringLiteral("Уведомление"),
            QStringLiteral("Вы действительно хотите добавить группы?")))
        return;
    ResultSet &record = mOwner.dm().ADOQ_ZELK;
    const QString login = sqlEscape(mOwner.session().OLM_User);
    for (const QString &group : tickedGroups(*CheckListBox1, GroupsFromList)) {
        execExec(mOwner, QStringLiteral("EXEC [CreateGroupsZELK]  @id_educ_sh =") +
                             record.field(QStringLiteral("id_educ_sh")).asString() +
                             QStringLiteral(" ,@id_teacher =") +
                             record.field(QStringLiteral("id_teacher")).asString() +
                             QStringLiteral(" ,@id_group =") + group +
                             QStringLiteral(" ,@OLM_user='") + login + QStringLiteral("'"));
    }
    RzBitBtn9Click();
}
