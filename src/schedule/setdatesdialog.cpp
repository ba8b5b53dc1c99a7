/*
 * A dialog that writes one begin date and one end date to every schedule row of a year and
 * half-year with a single UPDATE on the shared scratch list. The dates start at today and thirty
 * days later. Save, run under the guard, checks the order of the dates, runs the statement, calls
 * onDatesSet so the opening window reads its rows again, shows a notice and accepts.
 */
#include "setdatesdialog.h"

#include "scheduledates.h"
#include "schedulestatements.h"

#include "db/resultset.h"
#include "widgets/actionguard.h"
#include "widgets/messageservice.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

SetDatesDialog::SetDatesDialog(ResultSet &scratch, const SetDatesRequest &request, QWidget *parent)
    : QDialog(parent), mScratch(scratch), mRequest(request)
{
    setObjectName(QStringLiteral("setDatesDialog"));
    setWindowTitle(QStringLiteral("Установить дату всем"));

    const QDate today = QDate::currentDate();
    beginEdit = ScheduleDates::createEditor(QStringLiteral("Начало:"), this);
    beginEdit->setDate(today);
    endEdit = ScheduleDates::createEditor(QStringLiteral("Конец:"), this);
    endEdit->setDate(today.addDays(30));

    saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    saveButton->setAccessibleName(saveButton->text());
    saveButton->setDefault(true);
    connectGuarded(saveButton, this, [this] { save(); });

    auto *form = new QFormLayout;
    for (QDateEdit *editor : {beginEdit, endEdit}) {
        auto *label = new QLabel(editor->accessibleName(), this);
        label->setBuddy(editor);
        form->addRow(label, editor);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(saveButton);
    // The fixed size constraint keeps the dialog at its layout's size, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SetDatesDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the desktop rather than over the window that opened it.
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void SetDatesDialog::save()
{
    // With no rows listed, the button does nothing and the dialog stays open.
    if (!mRequest.listHasRows)
        return;
    const QDate begin = beginEdit->date();
    const QDate end = endEdit->date();
    // Equal dates pass, and so do the defaults of today and today plus 30; an end moved before the
    // begin throws Refusal before anything is written.
    if (begin > end)
        throw Refusal(ScheduleDates::beginAfterEndText().toStdString());
    mScratch.close();
    mScratch.setSql(
        ScheduleStatements::setDatesForAll(begin, end, mRequest.year, mRequest.halfYear));
    mScratch.execSql();
    if (onDatesSet)
        onDatesSet();
    MessageService::instance().notice(this, QStringLiteral("Изменено"));
    accept();
}
