#pragma once

#include "db/connection.h"
#include "db/resultset.h"

#include <QObject>

class FixedSelection;
class SessionInfo;

// The shared data module: the program's one connection and the result sets that several
// windows share, among them the load records of the fixed-discipline window with their rules.
// It holds no window and shows nothing.
class TDM : public QObject
{
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    Connection ADOCon;

    ResultSet ADOQ_Exec;
    ResultSet ADOQ_year;
    ResultSet ADOQ_Kafedra;
    ResultSet ADOQ_WS;
    ResultSet ADOQ_semestr;
    ResultSet ADOQ_faculty;
    ResultSet ADOQ_discipline;
    ResultSet ADOQ_examination;
    ResultSet ADOQ_group;
    ResultSet ADOQ_t_fio;
    ResultSet ADOQ_ZELK;
    ResultSet ADOQ_plan_fakt;
    ResultSet ADOQ_TypeChasov;
    ResultSet ADOQ_bk;
    ResultSet ADOQ_zelk_elements_full;
    ResultSet ADOQ_Temp;

    // The fixed-discipline window and the main window register themselves here; the rules of
    // the load record read them.
    void setFixedSelection(const FixedSelection *selection) { mSelection = selection; }
    void setSession(const SessionInfo *session) { mSession = session; }

    void ADOQ_ZELKAfterInsert(ResultSet &dataSet);
    void ADOQ_ZELKBeforePost(ResultSet &dataSet);
    void ADOQ_ZELKCalcFields(ResultSet &dataSet);

    // Closes every result set (they hold no statement of the connection, but a closed set
    // must not be read after the connection has gone).
    void closeAll();

private:
    void declareFields();

    const FixedSelection *mSelection = nullptr;
    const SessionInfo *mSession = nullptr;
};

// The one data module of the program, created at start-up before the main window.
extern TDM *DM;
