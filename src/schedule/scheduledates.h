#pragma once

#include <QString>

class QDateEdit;
class QWidget;

// Pieces shared by the filling-schedule window and its set-dates dialog.
namespace ScheduleDates {

// A date-only editor, day first, with a calendar; its caption is also its accessible name. Its
// lowest date stands for "no date" and shows empty, since schedule rows start without dates.
QDateEdit *createEditor(const QString &caption, QWidget *parent);

// The refusal of a planning window that would end before it begins.
QString beginAfterEndText();

} // namespace ScheduleDates
