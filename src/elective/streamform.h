#pragma once

#include <QString>

class QDialog;
class QLineEdit;
class QPushButton;
class LookupBox;
class ResultSet;

// The controls the add-stream and edit-stream dialogs share, laid out top to bottom: the
// stream number (read-only), the kind of class over the curriculum's kinds, the name, an
// example of names and the dialog's one button.
struct StreamForm
{
    QLineEdit *number = nullptr;
    LookupBox *classKind = nullptr;
    QLineEdit *name = nullptr;
    QPushButton *button = nullptr;

    static StreamForm create(QDialog *dialog, ResultSet &classKinds, const QString &buttonText);
};
