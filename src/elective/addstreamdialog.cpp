/*
 * Creates a new stream for the choice held in its StreamSetting. The constructor builds the shared
 * stream form and wires its button to create. onShow reloads the class kinds for the choice and
 * proposes a number one above the highest stream number, read through the data module's scratch
 * result set. create checks the three fields, sends a single createStream statement and keeps the
 * id from the row it returns, which createdRecordId then reports.
 */
#include "addstreamdialog.h"

#include "streamform.h"

#include "data/datamodule.h"
#include "data/electivedatamodule.h"
#include "widgets/actionguard.h"
#include "widgets/lookupbox.h"
#include "widgets/messageservice.h"

#include <QLineEdit>
#include <QPushButton>

AddStreamDialog::AddStreamDialog(DataModule &dm, ElectiveDataModule &electiveData,
                                 StreamSetting setting, QWidget *parent)
    : WorkDialog(parent), mDM(dm), mElective(electiveData), mSetting(std::move(setting))
{
    setObjectName(QStringLiteral("addStreamDialog"));
    setWindowTitle(QStringLiteral("Добавить поток"));
    setAccessibleName(windowTitle());
    const StreamForm form = StreamForm::create(this, mElective.curriculumClassKinds,
                                               QStringLiteral("Создать новый поток"));
    numberField = form.number;
    classKindBox = form.classKind;
    nameField = form.name;
    createButton = form.button;
    // A placeholder until onShow reads the highest existing number.
    numberField->setText(QStringLiteral("1"));
    connectGuarded(createButton, this, [this] { create(); });
}

void AddStreamDialog::onShow()
{
    // The number is proposed only once it is read: a stream of a number that already exists
    // would not be created, and the typed name would be lost with it.
    numberField->clear();
    ResultSet &kinds = mElective.curriculumClassKinds;
    kinds.reopen(ElectiveStatements::classKinds(mSetting.choice));

    ResultSet &exec = mDM.scratch;
    exec.reopen(ElectiveStatements::highestStreamNumber(mSetting.choice));
    // If the highest stream number read is 3, the field proposes "4".
    numberField->setText(
        QString::number(exec.field(QStringLiteral("subgroup_max")).asInteger() + 1));
    classKindBox->setFocus();
}

void AddStreamDialog::create()
{
    MessageService &messages = MessageService::instance();
    // The checks run in screen order and stop at the first empty field, moving the user to it.
    if (numberField->text().isEmpty()) {
        messages.notice(this, QStringLiteral("Введите номер потока"));
        return;
    }
    if (classKindBox->isEmpty()) {
        messages.notice(this, QStringLiteral("Выберите поле «Вид занятий»"));
        classKindBox->showPopup();
        return;
    }
    if (nameField->text().isEmpty()) {
        messages.notice(this, QStringLiteral("Поле «Название потока» не должно быть пустым"));
        nameField->setFocus();
        return;
    }
    ResultSet &exec = mDM.scratch;
    exec.reopen(
        ElectiveStatements::createStream(mSetting.choice, numberField->text(), nameField->text(),
                                         QString::number(classKindBox->keyValue().toLongLong()),
                                         mSetting.login, mSetting.planningOpen ? 0 : 1));
    // The stream exists from here on, whatever fails later.
    mCreated = exec.field(QStringLiteral("id_ZELKkrdt")).asString();
    messages.notice(this, QStringLiteral("Добавлено"));
    accept();
}
