#include "lecturehoursdialog.h"

#include "app/sessioncontext.h"
#include "data/datamodule.h"
#include "db/sqltext.h"
#include "fixedloadwindow.h"
#include "streamgroupsdialog.h"
#include "widgets/actionguard.h"
#include "widgets/dblookupcomboboxeh.h"
#include "widgets/messageservice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace StreamGroups;

TForm6::TForm6(TForm1 &owner, QWidget *parent) : QDialog(parent), mOwner(owner)
{
    setUpWindow(*this, QStringLiteral("Изменить лекционные часы"));

    auto *header = new QGridLayout;
    header->setColumnStretch(1, 1);
    LabelKafedra = addHeaderRow(*header, QStringLiteral("Кафедра:"), this);
    LabelYear = addHeaderRow(*header, QStringLiteral("Уч. год:"), this);
    LabelFaculty = addHeaderRow(*header, QStringLiteral("Факультет:"), this);
    LabelDiscipline = addHeaderRow(*header, QStringLiteral("Дисциплина:"), this);
    LabelTeacher = addHeaderRow(*header, QStringLiteral("Преподаватель:"), this);

    CheckBox1 = new QCheckBox(QStringLiteral("Выбрать все группы"), this);
    CheckBox1->setAccessibleName(CheckBox1->text());
    CheckListBox1 = createCheckList(QStringLiteral("Группы потока"), this);
    auto *left = new QVBoxLayout;
    left->addWidget(CheckBox1);
    left->addWidget(CheckListBox1, 1);

    auto *currentCaption = new QLabel(QStringLiteral("Текущие лекционные часы:"), this);
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setReadOnly(true);
    RzEdit1->setAccessibleName(currentCaption->text());
    currentCaption->setBuddy(RzEdit1);

    auto *newCaption = new QLabel(QStringLiteral("Новые лекционные часы:"), this);
    RzEdit2 = new QLineEdit(QStringLiteral("0"), this);
    RzEdit2->setAccessibleName(newCaption->text());
    newCaption->setBuddy(RzEdit2);
    // Typing goes through RzEdit2KeyPress; pasted or dropped text must look the same.
    RzEdit2->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*,?[0-9]*")), RzEdit2));
    RzEdit2->installEventFilter(this);

    RzBitBtn6 = new QPushButton(QStringLiteral("Изменить"), this);
    RzBitBtn6->setAccessibleName(RzBitBtn6->text());

    auto *right = new QVBoxLayout;
    right->addWidget(currentCaption);
    right->addWidget(RzEdit1);
    right->addWidget(newCaption);
    right->addWidget(RzEdit2);
    right->addSpacing(12);
    right->addWidget(RzBitBtn6);
    right->addStretch(1);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(body, 1);
    resize(600, 440);

    setTabOrder(CheckBox1, CheckListBox1);
    setTabOrder(CheckListBox1, RzEdit1);
    setTabOrder(RzEdit1, RzEdit2);
    setTabOrder(RzEdit2, RzBitBtn6);

    connect(CheckBox1, &QCheckBox::clicked, this,
            [this](bool checked) { setAllTicked(*CheckListBox1, checked); });
    connectGuarded(RzBitBtn6, this, [this] { RzBitBtn6Click(); });
}

TForm6::~TForm6() = default;

void TForm6::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    centreOnScreen(*this);
    guarded(this, [this] { FormShow(); });
}

void TForm6::FormShow()
{
    ResultSet &record = mOwner.dm().ADOQ_ZELK;
    fillStreamHeader(mOwner, LabelKafedra, LabelYear, LabelFaculty, LabelDiscipline, LabelTeacher);
    RzEdit1->setText(record.field(QStringLiteral("n_lk")).asString());

    GroupsFromList = QStringList();
    CheckListBox1->clear();
    fillCheckList(
        openExec(mOwner,
                 QStringLiteral("SELECT ZELK.id_educ_sh, ZELK.id_teacher, ZELK.id_group, "
                                "[group].p20, ZELK.n_lk FROM ZELK INNER JOIN [group] ON "
                                "ZELK.id_group = [group].id_group WHERE ZELK.id_educ_sh =") +
                     mOwner.dm().ADOQ_group.field(QStringLiteral("id_educ_sh")).asString() +
                     QStringLiteral(" AND ZELK.id_teacher =") +
                     record.field(QStringLiteral("id_teacher")).asString() +
                     QStringLiteral(" AND ZELK.n_lk=") +
                     sqlHours(record.field(QStringLiteral("n_lk")).value())),
        *CheckListBox1, GroupsFromList, true);
    CheckBox1->setChecked(true);
}

bool TForm6::RzEdit2KeyPress(QChar key) const
{
    if (key.isDigit() && key.unicode() < 0x80)
        return true;
    if (key.unicode() == 8 || key.unicode() == 127)
        return true;
    if (key == QLatin1Char(','))
        return !RzEdit2->text().contains(QLatin1Char(','));
    return false;
}

bool TForm6::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RzEdit2 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste))
            return false; // the validator judges what is pasted
        const QString text = key->text();
        // Characters go through the rule; keys that type nothing (arrows, Tab, Enter, Esc,
        // shortcuts) keep their meaning.
        if (text.size() == 1 &&
            (text.at(0).isPrint() || text.at(0).unicode() == 8 || text.at(0).unicode() == 127)) {
            if (!RzEdit2KeyPress(text.at(0)))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm6::RzBitBtn6Click()
{
    if (!MessageService::instance().askYesNo(
            this, QStringLiteral("Уведомление"),
            QStringLiteral("Вы действительно хотите изменить лекционные часы?")))
        return;
    ResultSet &record = mOwner.dm().ADOQ_ZELK;
    const QString login = sqlEscape(mOwner.session().OLM_User);
    const QString hours = sqlTypedHours(RzEdit2->text());
    for (const QString &group : tickedGroups(*CheckListBox1, GroupsFromList)) {
        execExec(mOwner, QStringLiteral("EXEC [UpdateGroupsZELK_n_lk]  @id_educ_sh =") +
                             record.field(QStringLiteral("id_educ_sh")).asString() +
                             QStringLiteral(" ,@id_teacher =") +
                             record.field(QStringLiteral("id_teacher")).asString() +
                             QStringLiteral(" ,@id_group =") + group +
                             QStringLiteral(" ,@OLM_user='") + login + QStringLiteral("' ,@n_lk=") +
                             hours);
    }
    RzEdit1->setText(RzEdit2->text());
    mOwner.RzBitBtn4Click();
}
