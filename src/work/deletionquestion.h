#pragma once

#include <QString>

class QWidget;

// The question every work window asks before it deletes a record for good, naming what goes
// (a teacher, an assignment …); true when the user confirms with OK.
bool confirmDeletion(QWidget *parent, const QString &what);
