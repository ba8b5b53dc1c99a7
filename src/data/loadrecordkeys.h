#pragma once

#include <QString>
#include <QVariant>

// What the rules of the fixed-discipline load records need to know of the window's choice and
// of the session: the chosen year, department and group (a null variant while a selector is
// empty) and the login as typed at sign-in. The window hands the data module a fresh value
// whenever one of them changes; the data module never asks a window.
struct LoadRecordKeys
{
    QVariant year;
    QVariant department;
    QVariant group;
    QString login;
};
