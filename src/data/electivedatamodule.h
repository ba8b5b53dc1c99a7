#pragma once

#include "db/resultset.h"

#include <QObject>

class DataModule;

// The elective data module: the elective load records, the stream record and the kinds of
// class. All its result sets use the one connection of the shared data module.
class ElectiveDataModule : public QObject
{
    Q_OBJECT
public:
    explicit ElectiveDataModule(DataModule &dm, QObject *parent = nullptr);
    ~ElectiveDataModule() override;

    ResultSet electiveLoadRecords;
    ResultSet subgroups;
    ResultSet classKinds;
    ResultSet curriculumClassKinds;
    ResultSet loadElements;

    void electiveRecordBeforePost(ResultSet &dataSet);
    void electiveRecordCalcFields(ResultSet &dataSet);

private:
    void declareFields(DataModule &dm);
};
