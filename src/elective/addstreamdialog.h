#pragma once

#include "streamsetting.h"

#include "work/windowlife.h"

class QLineEdit;
class QPushButton;
class DataModule;
class ElectiveDataModule;
class LookupBox;

// The add-stream dialog (Form13, "Добавить поток"): proposes the next stream number of the
// teacher's discipline in the year, asks for the kind of class and a name, and creates the
// stream with its elective load record in one call. createdRecordId() reports the new
// record's id (empty when nothing was created).
class AddStreamDialog : public WorkDialog
{
    Q_OBJECT
public:
    AddStreamDialog(DataModule &dm, ElectiveDataModule &electiveData, StreamSetting setting,
                    QWidget *parent = nullptr);

    const QString &createdRecordId() const { return mCreated; }

    QLineEdit *numberField = nullptr;    // "Номер потока:"
    LookupBox *classKindBox = nullptr;   // "Вид занятий:"
    QLineEdit *nameField = nullptr;      // "Название потока:"
    QPushButton *createButton = nullptr; // "Создать новый поток"

    void onShow() override;
    void create();

private:
    DataModule &mDM;
    ElectiveDataModule &mElective;
    StreamSetting mSetting;
    QString mCreated;
};
