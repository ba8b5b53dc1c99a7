/*
 * Reloads the session's settings over the given connection with one scalar query each; userId must
 * already be set, since two of the statements are built from it.
 */
#include "session.h"

#include "sessionstatements.h"

#include "db/connection.h"

void Session::load(Connection &connection)
{
    // The four report addresses are only emptied here.
    individualPlanAddress.clear();
    departmentReportsAddress.clear();
    actualLoadAddress.clear();
    curriculumLoadAddress.clear();

    // Connection::scalar answers null for no row; null reads as 0 and empty text below.
    scheduleRights = connection.scalar(SessionStatements::scheduleRights(userId)).toInt();
    userName = connection.scalar(SessionStatements::userName(userId)).toString();
    defaultReportUrl = connection.scalar(SessionStatements::defaultReportUrl()).toString();
    // Any nonzero value turns the setting on.
    showsFormOfStudy = connection.scalar(SessionStatements::formOfStudySetting()).toInt() != 0;
    currentYear = connection.scalar(SessionStatements::currentYear()).toInt();
    currentHalfYear = connection.scalar(SessionStatements::currentHalfYear()).toInt();
}
