#include "addgroupdialog.h"

#include "app/sessioncontext.h"
#include "data/datamodule.h"
#include "db/sqltext.h"
#include "fixedloadwindow.h"
#include "streamgroupsdialog.h"
#include "widgets/actionguard.h"
#include "widgets/dblookupcomboboxeh.h"
#include "widgets/messageservice.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace StreamGroups;

namespace {

QLabel *framed(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumHeight(24);
    return label;
}

// A framed caption with its value beside it.
QLabel *addFramedRow(QGridLayout &grid, const QString &caption, QWidget *parent)
{
    const int row = grid.count() / 2;
    QLabel *captionLabel = framed(caption, parent);
    QLabel *value = framed(QString(), parent);
    value->setAccessibleName(caption.trimmed());
    grid.addWidget(captionLabel, row, 0);
    grid.addWidget(value, row, 1);
    return value;
}

} // namespace

TForm9::TForm9(TForm1 &owner, QWidget *parent) : QDialog(parent), mOwner(owner)
{
    setUpWindow(*this, QStringLiteral("Добавить группу"));

    LabelTeacher = boldCaption(QStringLiteral("Ф.И.О."), this);
    LabelTeacher->setAlignment(Qt::AlignCenter);
    LabelTeacher->setAccessibleName(QStringLiteral("Преподаватель"));

    auto *header = new QGridLayout;
    header->setColumnStretch(1, 1);
    LabelDiscipline = addFramedRow(*header, QStringLiteral("  Дисциплина:   "), this);
    LabelYear = addFramedRow(*header, QStringLiteral("  Учебный год: "), this);
    LabelSemester = addFramedRow(*header, QStringLiteral("  Семестр: "), this);
    LabelFaculty = addFramedRow(*header, QStringLiteral("  Деканат:           "), this);

    QLabel *hoursCaption = framed(QStringLiteral(" Часы занятий"), this);
    LabelLectures = framed(QStringLiteral("  Лекции:        "), this);
    LabelLectures->setAccessibleName(QStringLiteral("Лекций"));
    LabelPracticals = framed(QStringLiteral("  Практические"), this);
    LabelPracticals->setAccessibleName(QStringLiteral("Практические"));
    LabelLaboratory = framed(QStringLiteral("  Лабораторные   "), this);
    LabelLaboratory->setAccessibleName(QStringLiteral("Лабораторные"));

    CheckListBox1 = createCheckList(QStringLiteral("Группы для копирования записи"), this);
    RzBitBtn1 = new QPushButton(QStringLiteral("Добавить"), this);
    RzBitBtn1->setAccessibleName(RzBitBtn1->text());
    ListBox1 = createNameList(QStringLiteral("Группы с записью преподавателя"), this);

    auto *body = new QGridLayout;
    body->addWidget(hoursCaption, 0, 0, Qt::AlignTop);
    body->addWidget(LabelLectures, 0, 1);
    body->addWidget(LabelPracticals, 0, 2);
    body->addWidget(LabelLaboratory, 0, 3);
    body->addWidget(CheckListBox1, 1, 1);
    body->addWidget(RzBitBtn1, 1, 2, Qt::AlignTop | Qt::AlignHCenter);
    body->addWidget(ListBox1, 1, 3);
    body->setRowStretch(1, 1);
    body->setColumnStretch(1, 1);
    body->setColumnStretch(2, 1);
    body->setColumnStretch(3, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelTeacher);
    layout->addLayout(header);
    layout->addLayout(body, 1);
    resize(680, 460);

    setTabOrder(CheckListBox1, RzBitBtn1);
    setTabOrder(RzBitBtn1, ListBox1);

    connectGuarded(RzBitBtn1, this, [this] { RzBitBtn1Click(); });
}

TForm9::~TForm9() = default;

void TForm9::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    centreOnScreen(*this);
    guarded(this, [this] { FormShow(); });
}

void TForm9::fillGroups(const QString &order)
{
    ListBox1->clear();
    fillNameList(
        openExec(mOwner,
                 QStringLiteral("SELECT [group].id_group, [group].p20 FROM ZELK INNER JOIN [group] "
                                "ON ZELK.id_group = [group].id_group WHERE ZELK.id_educ_sh =") +
                     mOwner.dm().ADOQ_group.field(QStringLiteral("id_educ_sh")).asString() +
                     QStringLiteral(" AND ZELK.id_teacher =") +
                     mOwner.dm().ADOQ_ZELK.field(QStringLiteral("id_teacher")).asString() + order),
        *ListBox1);
}

void TForm9::FormShow()
{
    ResultSet &record = mOwner.dm().ADOQ_ZELK;
    LabelTeacher->setText(record.field(QStringLiteral("tfio")).asString());
    LabelDiscipline->setText(mOwner.DBLookupComboboxEh6->text());
    LabelYear->setText(mOwner.DBLookupComboboxEh2->text());
    LabelSemester->setText(mOwner.DBLookupComboboxEh4->text());
    LabelFaculty->setText(mOwner.DBLookupComboboxEh5->text());
    LabelLectures->setText(QStringLiteral(" Лекций:       ") +
                           record.field(QStringLiteral("n_lk")).asString());
    LabelPracticals->setText(QStringLiteral(" Практические: ") +
                             record.field(QStringLiteral("n_pr")).asString());
    LabelLaboratory->setText(QStringLiteral(" Лабораторные: ") +
                             record.field(QStringLiteral("n_lb")).asString());

    GroupsFromList = QStringList();
    CheckListBox1->clear();
    fillCheckList(
        openExec(mOwner, QStringLiteral("SP_zelk_group_educ_sh_select @id_educ_sh =") +
                             mOwner.dm().ADOQ_group.field(QStringLiteral("id_educ_sh")).asString() +
                             QStringLiteral(", @id_teacher =") +
                             record.field(QStringLiteral("id_teacher")).asString()),
        *CheckListBox1, GroupsFromList, false);

    fillGroups(QStringLiteral(" ORDER BY [group].p20"));
}

QString TForm9::copyStatement(const QString &group, const QString &login, const QString &now,
                              const QString &zelkId)
{
    return QStringLiteral(
               "INSERT INTO [OLM].[dbo].[ZELK]([id_educ_sh],[id_teacher],[id_group],[n_lb],[n_pr],"
               "[n_sem],[manual_kp],[gr_kons] ,[ind_zan],[ind_kons],[recenth_reyt],[recenth_kr],"
               "[rukov_uch_pr],[rukov_pr_pr] ,[rukov_pd_pr],[rukov_d_proj],[konsul_dl],"
               "[recenth_dp],[uchastie_v_gak],[irs],[prochie] ,[OLM_user],[OLM_update],"
               "[rec_ruk_kontrrab],[isKPV],[id_type_chasov],[recenth],[rucov] ,[plan_fakt],"
               "[indivKonsult],[groupKonsult],[srsPriemKontrol],[id_ebe_var],[interactive] ,"
               "[online],[offline],[beg_nedel],[end_nedel],[Vedomost]) SELECT id_educ_sh, "
               "id_teacher,'") +
           group + QStringLiteral("', n_lb, n_pr, n_sem, manual_kp, gr_kons, ") +
           QStringLiteral(
               "ind_zan, ind_kons, recenth_reyt, recenth_kr, rukov_uch_pr, rukov_pr_pr, ") +
           QStringLiteral("rukov_pd_pr, rukov_d_proj, konsul_dl, recenth_dp, uchastie_v_gak,'") +
           QStringLiteral("0") // irs
           + QStringLiteral("', prochie, '") + login + QStringLiteral("','") + now +
           QStringLiteral("',rec_ruk_kontrrab, isKPV, id_type_chasov, recenth, rucov, ") +
           QStringLiteral("plan_fakt, indivKonsult,groupKonsult, srsPriemKontrol, id_ebe_var, "
                          "interactive, ") +
           QStringLiteral("[online], [offline], beg_nedel, end_nedel,Vedomost ") +
           QStringLiteral("FROM dbo.ZELK ") + QStringLiteral("WHERE id_zelk =") + zelkId;
}

void TForm9::RzBitBtn1Click()
{
    if (!MessageService::instance().askYesNo(
            this, QStringLiteral("Уведомление"),
            QStringLiteral("Вы действительно хотите добавить группу(ы)?")))
        return;
    ResultSet &record = mOwner.dm().ADOQ_ZELK;
    const QString login = sqlEscape(mOwner.session().OLM_User);
    for (const QString &group : tickedGroups(*CheckListBox1, GroupsFromList)) {
        execExec(mOwner, copyStatement(group, login, sqlNow(),
                                       record.field(QStringLiteral("id_zelk")).asString()));
    }
    fillGroups(QStringLiteral(" ORDER BY id_sub_group_int"));
    MessageService::instance().notice(this, QStringLiteral("Добавлено"));
    accept();
}
