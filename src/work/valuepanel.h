#pragma once

#include <QString>
#include <QStringList>

class QGroupBox;
class QLabel;
class QWidget;

// A titled panel of read-only figures, a caption over each value ("Часы по учебному плану:" with
// "Лекц.", "Лб." …). `values` receives the value labels, one per caption, each showing
// `initial`; each caption is the label (buddy) of its value, for screen readers.
QGroupBox *valuePanel(QWidget *parent, const QString &title, const QStringList &captions,
                      QLabel **values, const QString &initial, int minimumWidth);

// Adds a row of values under such a panel's, titled `title` at its left; each value is named by
// the title and its column's caption ("Осталось Лекц."), and starts empty.
void addValueRow(QGroupBox *panel, const QString &title, const QStringList &captions,
                 QLabel **values, int minimumWidth);
