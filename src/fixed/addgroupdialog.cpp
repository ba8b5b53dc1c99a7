#include "addgroupdialog.h"

#include "data/sessioncontext.h"
#include "data/datamodule.h"
#include "db/sqltext.h"
#include "fixedloadwindow.h"
#include "streamgroupsdialog.h"
#include "widgets/actionguard.h"
#include "widgets/lookupbox.h"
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

AddGroupDialog::AddGroupDialog(FixedLoadWindow &owner, QWidget *parent) : QDialog(parent), mOwner(owner)
{
    setUpWindow(*this, QStringLiteral("Добавить группу"));

    teacherLabel = boldCaption(QStringLiteral("Ф.И.О."), this);
    teacherLabel->setAlignment(Qt::AlignCenter);
    teacherLabel->setAccessibleName(QStringLiteral("Преподаватель"));

    auto *header = new QGridLayout;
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

void AddGroupDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    centreOnScreen(*this);
    guarded(this, [this] { onShow(); });
}

void AddGroupDialog::fillGroups(const QString &order)
{
    memberList->clear();
    fillNameList(
        openExec(mOwner,
                 QStringLiteral("SELECT [group].id_group, [group].p20 FROM ZELK INNER JOIN [group] "
                                "ON ZELK.id_group = [group].id_group WHERE ZELK.id_educ_sh =") +
                     mOwner.dm().groups.field(QStringLiteral("id_educ_sh")).asString() +
                     QStringLiteral(" AND ZELK.id_teacher =") +
                     mOwner.dm().loadRecords.field(QStringLiteral("id_teacher")).asString() + order),
        *memberList);
}

void AddGroupDialog::onShow()
{
    ResultSet &record = mOwner.dm().loadRecords;
    teacherLabel->setText(record.field(QStringLiteral("tfio")).asString());
    disciplineLabel->setText(mOwner.disciplineBox->text());
    yearLabel->setText(mOwner.yearBox->text());
    semesterLabel->setText(mOwner.semesterBox->text());
    facultyLabel->setText(mOwner.facultyBox->text());
    lecturesLabel->setText(QStringLiteral(" Лекций:       ") +
                           record.field(QStringLiteral("n_lk")).asString());
    practicalsLabel->setText(QStringLiteral(" Практические: ") +
                             record.field(QStringLiteral("n_pr")).asString());
    laboratoryLabel->setText(QStringLiteral(" Лабораторные: ") +
                             record.field(QStringLiteral("n_lb")).asString());

    groupIds = QStringList();
    groupCheckList->clear();
    fillCheckList(
        openExec(mOwner, QStringLiteral("SP_zelk_group_educ_sh_select @id_educ_sh =") +
                             mOwner.dm().groups.field(QStringLiteral("id_educ_sh")).asString() +
                             QStringLiteral(", @id_teacher =") +
                             record.field(QStringLiteral("id_teacher")).asString()),
        *groupCheckList, groupIds, false);

    fillGroups(QStringLiteral(" ORDER BY [group].p20"));
}

QString AddGroupDialog::copyStatement(const QString &group, const QString &login, const QString &now,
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

void AddGroupDialog::copyToCheckedGroups()
{
    if (!MessageService::instance().askYesNo(
            this, QStringLiteral("Уведомление"),
            QStringLiteral("Вы действительно хотите добавить группу(ы)?")))
        return;
    ResultSet &record = mOwner.dm().loadRecords;
    const QString login = sqlEscape(mOwner.session().OLM_User);
    for (const QString &group : tickedGroups(*groupCheckList, groupIds)) {
        execExec(mOwner, copyStatement(group, login, sqlNow(),
                                       record.field(QStringLiteral("id_zelk")).asString()));
    }
    fillGroups(QStringLiteral(" ORDER BY id_sub_group_int"));
    MessageService::instance().notice(this, QStringLiteral("Добавлено"));
    accept();
}
