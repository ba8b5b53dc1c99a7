#pragma once

#include <QString>
#include <QStringList>

// Builds database files of the embedded OLM server from the T-SQL scripts compiled into the
// program (server/objects: the tables, views, functions and procedures the client calls;
// server/demo: a small university to try the program and run the tests on).

// The scripts, in the order they run: resource paths under ":/server/objects/" or
// ":/server/demo/".
QStringList serverObjectScripts();
QStringList demoDataScripts();

// Makes a new database file at path (replacing one that is there) holding the server
// objects only. Throws DbError when a script fails.
void buildServerDatabase(const QString &path);

// Makes a new database file at path (replacing one that is there) with the server objects,
// the demo university, its teachers' photographs and its server logins. Dates of the filling
// schedule are set relative to the day of the build. Writes nothing else.
void buildDemoDatabase(const QString &path);

// The technical login with which the demo's credentials file signs in first, and where it
// finds the database: what the program's credentials file must hold for the demo.
struct DemoTechnicalLogin
{
    QString login;
    QString password;
    QString database;
    QString server;
};
DemoTechnicalLogin demoTechnicalLogin();
