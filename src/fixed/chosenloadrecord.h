#pragma once

#include <QString>
#include <QVariant>

// What the stream-group dialogs are told of the fixed-discipline window: the choice as its
// selectors show it, and the load record under the grid's cursor. The window fills it when it
// opens a dialog; a dialog reads nothing else of the window.
struct ChosenLoadRecord
{
    // The selectors' shown texts.
    QString department;
    QString year;
    QString semester;
    QString faculty;
    QString discipline;

    // Keys, as the decimal text the statements take.
    QString curriculumRow;      // the discipline selector's key (the curriculum row)
    QString groupCurriculumRow; // id_educ_sh of the chosen group's row

    // The current load record.
    QString recordId;            // id_zelk
    QString recordCurriculumRow; // its id_educ_sh
    QString teacherId;
    QString teacherName;
    QVariant lectureHours; // n_lk as stored
    QString practicalHours;
    QString laboratoryHours;

    QString login; // as typed at sign-in
};
