#pragma once

#include "electivestatements.h"

#include "work/windowlife.h"

class QLineEdit;
class QPushButton;
class ElectiveDataModule;
class LookupBox;

// The edit-stream dialog (Form14, "Редактировать поток"): changes the kind of class and the
// name of the stream that the elective data module's stream record holds, and posts it.
class EditStreamDialog : public WorkDialog
{
    Q_OBJECT
public:
    EditStreamDialog(ElectiveDataModule &electiveData, ElectiveChoice choice,
                     const QString &streamNumber, QWidget *parent = nullptr);

    QLineEdit *numberField = nullptr;  // "Номер потока:"
    LookupBox *classKindBox = nullptr; // "Вид занятий:"
    QLineEdit *nameField = nullptr;    // "Название потока:"
    QPushButton *saveButton = nullptr; // "Сохранить изменение"

    void onShow() override;
    void save();
    // Leaving without saving drops a change that failed to post.
    void reject() override;

private:
    ElectiveDataModule &mElective;
    ElectiveChoice mChoice;
    QString mStreamNumber;
};
