#pragma once

#include "sqltoken.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A declared parameter of a stored procedure or table-valued function.
struct RoutineParameter
{
    QString name; // lower case, without '@'
    QString type; // lower case, as declared ("int", "nvarchar(50)")
    bool hasDefault = false;
    QVariant defaultValue;
};

// A stored procedure or inline table-valued function as kept in the object table. Procedures
// hold their body as translated statements run in order; functions hold the tokens of their
// SELECT, inlined where they are used.
struct Routine
{
    enum Kind
    {
        Procedure,
        Function
    };

    Kind kind = Procedure;
    QString name;
    QList<RoutineParameter> parameters;
    SqlTokens body;
    QList<QByteArray> statements; // procedures: SQLite text of each body statement
    QStringList tempTables;       // procedures: #tables the body creates, dropped after a call
    bool writes = false;          // procedures: a body statement writes a table of the database

    const RoutineParameter *parameter(const QString &lowerName) const
    {
        for (const RoutineParameter &p : parameters)
            if (p.name == lowerName)
                return &p;
        return nullptr;
    }
};
