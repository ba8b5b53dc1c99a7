#pragma once

#include "db/connection.h"
#include "db/resultset.h"
#include "loadrecordkeys.h"

#include <QObject>

// The shared data module: the program's one connection and the result sets that several
// windows share, among them the load records of the fixed-discipline window with their rules.
// It holds no window and shows nothing.
class DataModule : public QObject
{
    Q_OBJECT
public:
    explicit DataModule(QObject *parent = nullptr);
    ~DataModule() override;

    Connection connection;

    ResultSet scratch;
    ResultSet years;
    ResultSet departments;
    ResultSet halfYears;
    ResultSet semesters;
    ResultSet faculties;
    ResultSet disciplines;
    ResultSet controlForms;
    ResultSet groups;
    ResultSet teachers;
    ResultSet loadRecords;
    ResultSet planFactStates;
    ResultSet hourTypes;
    ResultSet paymentForms;
    ResultSet loadElements;
    ResultSet secondScratch;

    // The keys the load-record rules below run with; the fixed-discipline window sets them
    // whenever its choice changes, and clears them when it closes.
    void setLoadRecordKeys(const LoadRecordKeys &keys) { mKeys = keys; }
    const LoadRecordKeys &loadRecordKeys() const { return mKeys; }

    // The rules of loadRecords (after-insert, before-post, calculated fields).
    void loadRecordAfterInsert(ResultSet &dataSet, const LoadRecordKeys &keys);
    void loadRecordBeforePost(ResultSet &dataSet, const LoadRecordKeys &keys);
    void loadRecordCalcFields(ResultSet &dataSet);

    // Closes every result set (they hold no statement of the connection, but a closed set
    // must not be read after the connection has gone).
    void closeAll();

private:
    void declareFields();

    LoadRecordKeys mKeys;
};
