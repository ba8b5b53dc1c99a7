#pragma once

#include "sqlfunctions.h"
#include "sqltoken.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// An argument of a procedure call as written: by name or by position, a literal, a '?' of
// the caller, or DEFAULT.
struct CallArgument
{
    QString name; // lower case without '@'; empty for a positional argument
    QVariant value;
    int placeholder = -1; // index into the caller's parameters
    bool useDefault = false;
};

// One statement of a batch, ready to run.
struct PlanStep
{
    enum Kind
    {
        Query,
        Call,
        SetDateFormat,
        Nothing,
        Definition
    };

    Kind kind = Nothing;
    QByteArray sql;     // Query: SQLite text with ?1..?n
    int firstParam = 0; // Query: index of its first parameter in the caller's list
    int paramCount = 0;
    QSet<QString> names;   // Query: names its text uses, lower case (for the permission check)
    QStringList functions; // Query: table-valued functions it calls
    QSet<QString> reached; // Query: names the bodies of those functions use, lower case
    bool writes = false;   // Query: it may write a table of the database
    QString routine;       // Call
    QList<CallArgument> arguments;
    SqlFunctions::DateOrder dateOrder = SqlFunctions::DateOrder::Dmy;
    QString option; // Nothing: a SET option the engine ignores, upper case
    bool optionOn = false;
    QString database; // Nothing: the database a USE names, which must be this one
    SqlTokens tokens; // Definition: the statement, positions into source
    QString source;
};

// A translated batch. Batches without definitions are kept by their text and reused.
struct Plan
{
    QList<PlanStep> steps;
    int parameters = 0;
    bool cacheable = true;
};
