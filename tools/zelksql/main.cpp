/*
 * Connects the process to SqlShell: standard output and error become its text streams, standard
 * input its fallback script, and its return value the exit code.
 */
#include "sqlshell.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelk-sql"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return SqlShell::Failed;
    SqlShell shell(out, err);
    const int code = shell.run(QCoreApplication::arguments(), &input);
    out.flush();
    err.flush();
    return code;
}
