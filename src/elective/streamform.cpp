/*
 * Builds the controls of the add-stream and edit-stream dialogs on the dialog it is given and lays
 * them out top to bottom. The stream number is a read-only field, the kind of class is a lookup
 * over the caller's class kinds, and the name is a free field. An example line and the dialog's
 * one button follow. The widgets are parented to the dialog, and the returned struct only points
 * at them, so the caller fills and wires them after create() returns.
 */
#include "streamform.h"

#include "widgets/lookupbox.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

StreamForm StreamForm::create(QDialog *dialog, ResultSet &classKinds, const QString &buttonText)
{
    StreamForm form;
    form.number = new QLineEdit(dialog);
    // The number is shown, not typed: it is read-only, tinted and kept narrow.
    form.number->setReadOnly(true);
    form.number->setAccessibleName(QStringLiteral("Номер потока:"));
    form.number->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(255, 255, 225); }"));
    form.number->setMaximumWidth(90);

    form.classKind = new LookupBox(dialog);
    form.classKind->setCaption(QStringLiteral("Вид занятий:"));
    // The lookup lists the rows of the caller's classKinds set, keyed by id_vid_zaniatiy and
    // showing name_vid_zaniatiy.
    form.classKind->setListSource(&classKinds, QStringLiteral("id_vid_zaniatiy"),
                                  QStringLiteral("name_vid_zaniatiy"));
    form.classKind->setRowHeight(24);

    form.name = new QLineEdit(dialog);
    form.name->setAccessibleName(QStringLiteral("Название потока:"));
    form.name->setMaxLength(250);

    form.button = new QPushButton(buttonText, dialog);
    form.button->setAccessibleName(buttonText);
    // Without this, a push button in a QDialog may act as the default button, so Enter in the name
    // field could press it.
    form.button->setAutoDefault(false);

    auto *fields = new QFormLayout;
    // Each caption label gets its field as buddy, so the label's shortcut, if it has one, moves
    // focus to that field.
    const auto row = [dialog, fields](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, dialog);
        label->setBuddy(field);
        fields->addRow(label, field);
    };
    row(QStringLiteral("Номер потока:"), form.number);
    row(QStringLiteral("Вид занятий:"), form.classKind);
    row(QStringLiteral("Название потока:"), form.name);

    auto *exampleCaption = new QLabel(QStringLiteral("Пример:"), dialog);
    QFont font = exampleCaption->font();
    font.setBold(true);
    font.setItalic(true);
    exampleCaption->setFont(font);
    auto *example = new QHBoxLayout;
    example->addWidget(exampleCaption);
    example->addWidget(new QLabel(QStringLiteral("АБ-1-01, АБ-2-01, ГД-1-01"), dialog), 1);

    // Passing the dialog installs this layout on it; the form rows, the example and the button all
    // hang from it.
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(fields);
    layout->addLayout(example);
    layout->addWidget(form.button, 0, Qt::AlignRight);
    // The width is fixed at 420, and the height is whatever the layout asks for.
    dialog->resize(420, dialog->sizeHint().height());

    // Tab runs kind, name, button; the read-only number is left out of this chain.
    QWidget::setTabOrder(form.classKind, form.name);
    QWidget::setTabOrder(form.name, form.button);
    return form;
}
