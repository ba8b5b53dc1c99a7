/*
 * Edits the kind of class and the name of the stream on the current row of the elective data
 * module's subgroups result set. The dialog relies on that row already being the stream being
 * edited. onShow reloads the class kinds for the choice and copies the row into the fields. save
 * puts the same row into edit, sets both values and posts it, and reject cancels an edit that is
 * still open. The number field only shows the number passed in and is never written back.
 */
#include "editstreamdialog.h"

#include "streamform.h"

#include "data/electivedatamodule.h"
#include "widgets/actionguard.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"

#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

EditStreamDialog::EditStreamDialog(ElectiveDataModule &electiveData, ElectiveChoice choice,
                                   const QString &streamNumber, QWidget *parent)
    : WorkDialog(parent), mElective(electiveData), mChoice(std::move(choice)),
      mStreamNumber(streamNumber)
{
    setObjectName(QStringLiteral("editStreamDialog"));
    setWindowTitle(QStringLiteral("Редактировать поток"));
    setAccessibleName(windowTitle());
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(243, 243, 243));
    setPalette(grey);
    const StreamForm form = StreamForm::create(this, mElective.curriculumClassKinds,
                                               QStringLiteral("Сохранить изменение"));
    numberField = form.number;
    classKindBox = form.classKind;
    nameField = form.name;
    saveButton = form.button;
    connectGuarded(saveButton, this, [this] { save(); });
}

void EditStreamDialog::onShow()
{
    numberField->setText(mStreamNumber);
    ResultSet &kinds = mElective.curriculumClassKinds;
    kinds.reopen(ElectiveStatements::classKinds(mChoice));
    ResultSet &stream = mElective.subgroups;
    // The kind is set by key, so it shows only if that key is among the class kinds just reloaded.
    classKindBox->setKeyValue(stream.field(QStringLiteral("id_vid_zaniatiy")).value());
    nameField->setText(stream.field(QStringLiteral("dop_potokname")).asString());
    classKindBox->setFocus();
}

void EditStreamDialog::save()
{
    ResultSet &stream = mElective.subgroups;
    // The row must be in edit before its fields are set; post then writes both values together.
    stream.edit();
    stream.field(QStringLiteral("id_vid_zaniatiy")).setValue(classKindBox->keyValue());
    stream.field(QStringLiteral("dop_potokname")).setValue(nameField->text());
    stream.post();
    MessageService::instance().notice(this, QStringLiteral("Сохранено"));
    accept();
}

void EditStreamDialog::reject()
{
    ResultSet &stream = mElective.subgroups;
    // Cancel is called only on an open set that is still editing, so closing after a successful
    // save leaves the row as posted.
    if (stream.isActive() && stream.isEditing())
        stream.cancel();
    QDialog::reject();
}
