#pragma once

#include <QString>
#include <QVariant>

// How grids, footers and drop-downs show a field's value: numbers without trailing zeros and
// with the Russian decimal comma (36, 1,5), date-times as dd.MM.yyyy with the time only when it is
// not midnight, booleans as «Да»/«Нет», and nothing for null.
QString formatCellValue(const QVariant &value);
QString formatNumber(double value);

// Whether two field values are the same to the user: a null equals only a null, an empty text
// counts as null, and numbers compare by value whatever their type (a key read as 7 from one
// back end and as 7.0 from another is one key).
bool sameCellValue(const QVariant &a, const QVariant &b);

// A value with empty text and invalid variants turned into the one null the widgets use.
QVariant normalizedCellValue(const QVariant &value);
