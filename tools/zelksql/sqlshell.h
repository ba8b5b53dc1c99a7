#pragma once

#include "base/fieldtype.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <vector>

class Cursor;
class OlmEngine;

// zelk-sql: runs T-SQL against a database file of the embedded OLM server, in the manner of
// sqlcmd -b. Administrators look into the demo database with it; scripts build databases with
// --create. Everything but the process itself lives here so that the tests can drive it.
class SqlShell
{
public:
    // Exit codes: the statements ran; a login or statement failed; the arguments were wrong.
    enum ExitCode
    {
        Success = 0,
        Failed = 1,
        BadArguments = 2
    };

    // One result read off a cursor: its column names, its rows as shown (a null cell has no
    // text) and whether each column holds numbers, which the table aligns to the right.
    struct Table
    {
        QStringList headers;
        std::vector<bool> numeric;
        std::vector<std::vector<QString>> rows;
        std::vector<std::vector<bool>> nulls;
    };

    SqlShell(QTextStream &out, QTextStream &err);
    ~SqlShell();

    // arguments as main() receives them, the program name first. The statements come from -Q,
    // from -i files, or else from input.
    int run(const QStringList &arguments, QIODevice *input);

    // Splits a script into batches at lines that hold only GO, as sqlcmd does.
    static QStringList batches(const QString &script);
    static Table read(Cursor &cursor);
    // Headers, a dashed line under each, then the rows; columns as wide as their widest
    // value counted in characters, NULL for a null.
    static QString formatAligned(const Table &table);
    // A header line and one line per row, cells separated by tabs; a null is an empty cell,
    // and tabs, line breaks and backslashes inside a value are written as \t, \n and \\.
    static QString formatTsv(const Table &table);
    static QString rowsAffected(qint64 count);

private:
    int runBatches(OlmEngine &engine, const QStringList &batches);
    void printPermissions(const OlmEngine &engine);
    void fail(const QString &message);

    QTextStream &mOut;
    QTextStream &mErr;
    bool mTsv = false;
    bool mCounts = true;
};
