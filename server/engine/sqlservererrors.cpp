/*
 * Maps an error text to a SQL Server error number by trying a fixed list of regular expressions in
 * table order and falling back to 50000 when none matches. The patterns are compiled once, on the
 * first call, into a function-local static list, so later calls only run matches.
 */
#include "sqlservererrors.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>

int sqlServerErrorNumber(const QString &message)
{
    struct Known
    {
        const char *pattern;
        int number;
    };
    // Anchored at the start: a text of the server's objects that quotes one of these stays 50000.
    static const Known known[] = {
        {"Divide by zero error encountered\\.", 8134},
        {"Conversion failed when converting date and/or time from character string\\.", 241},
        {"Conversion failed when converting the \\w+ value '.*' to data type \\w+\\.", 245},
        {"Error converting data type \\w+ to \\w+\\.", 8114},
        {"Arithmetic overflow error converting expression to data type \\w+\\.", 8115},
        {"The conversion of the \\w+ value '.*' overflowed an? \\w+ column\\.", 248},
        {"Adding a value to a '\\w+' column caused an overflow\\.", 517},
        {"Invalid column name '.*'\\.", 207},
        {"Invalid object name '.*'\\.", 208},
        {"The \\w+ permission was denied on the object '.*', database '.*', schema '.*'\\.", 229},
        {"Incorrect syntax near '.*'\\.", 102},
        {"Some part of your SQL statement is nested too deeply\\.", 191},
        {"Case expressions may only be nested to level \\d+\\.", 125},
        {"The statement terminated\\. The maximum recursion \\d+ has been exhausted", 530},
        {"Could not find stored procedure '.*'\\.", 2812},
        {"Procedure or function .* has too many arguments specified\\.", 8144},
        {"Procedure or function '.*' expects parameter '@.*', which was not supplied\\.", 201},
        {"Login failed for user '.*'\\.", 18456},
        {"Transaction \\(Process ID \\d+\\) was deadlocked on lock resources", 1205},
        {"Lock request time out period exceeded\\.", 1222},
        {"Database '.*' does not exist\\. Make sure that the name is entered correctly\\.", 911},
        {"The statement was cancelled\\.", 3617},
    };
    // An immediately invoked lambda builds the list once. The \A prefix pins each pattern to the
    // start of the message, and the end is left open, so trailing text after a known wording still
    // matches.
    static const QList<QPair<QRegularExpression, int>> compiled = [] {
        QList<QPair<QRegularExpression, int>> list;
        for (const Known &k : known)
            list.append({QRegularExpression(QStringLiteral("\\A") + QString::fromLatin1(k.pattern)),
                         k.number});
        return list;
    }();
    // The first match in table order wins; for example, "Invalid object name 'x'." matches only
    // the entry for 208 and returns 208.
    for (const auto &[pattern, number] : compiled)
        if (pattern.match(message).hasMatch())
            return number;
    // Anything unmatched, an empty message included, is numbered 50000.
    return 50000;
}
