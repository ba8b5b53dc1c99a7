#pragma once

#include "db/resultset.h"

#include <QObject>

class TDM;

// The elective data module: the elective load records, the stream record and the kinds of
// class. All its result sets use the one connection of the shared data module.
class TDM2 : public QObject
{
    Q_OBJECT
public:
    explicit TDM2(TDM &dm, QObject *parent = nullptr);
    ~TDM2() override;

    ResultSet ADOQ_ZELKkrdt;
    ResultSet ADOQ_subgroup;
    ResultSet ADOQ_vid_zaniatiy;
    ResultSet ADOQ_GetVidZaniatiyFromEducSH;
    ResultSet ADOQ_zelk_elements_full;

    void ADOQ_ZELKkrdtBeforePost(ResultSet &dataSet);
    void ADOQ_ZELKkrdtCalcFields(ResultSet &dataSet);

private:
    void declareFields(TDM &dm);
};

// The elective data module of the program, created after the main window.
extern TDM2 *DM2;
