/*
 * Creates the day-first date editors used by the schedule window, its grid cells and the set-dates
 * dialog, and supplies the refusal text both give when a begin date falls after the end.
 */
#include "scheduledates.h"

#include <QDateEdit>

namespace ScheduleDates {

QDateEdit *createEditor(const QString &caption, QWidget *parent)
{
    auto *editor = new QDateEdit(parent);
    editor->setAccessibleName(caption);
    editor->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    editor->setCalendarPopup(true);
    editor->setMinimumDate(QDate(1900, 1, 1));
    editor->setSpecialValueText(QStringLiteral(" "));
    editor->setDate(editor->minimumDate());
    editor->setMinimumWidth(120);
    return editor;
}

QString beginAfterEndText()
{
    return QStringLiteral("Дата начала позже даты окончания. Исправьте даты: ничего не сохранено.");
}

} // namespace ScheduleDates
