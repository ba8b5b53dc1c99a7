/*
 * Each setting is read from its environment variable first, then from the user-scope ini file,
 * then from a fixed default; the accessors only choose the variable, key and default for one
 * setting. Nothing is cached, so each call reads the environment and the file again.
 */
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace Settings {

QString value(const char *env, const QString &key, const QString &fallback)
{
    // A variable set to an empty string counts as unset and falls through to the file.
    const QByteArray fromEnv = qgetenv(env);
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ZELK"),
                             QStringLiteral("zelk"));
    return settings.value(key, fallback).toString();
}

QString odbcDriver()
{
    return value("ZELK_ODBC_DRIVER", QStringLiteral("Odbc/Driver"), QStringLiteral("FreeTDS"));
}

QString tdsVersion()
{
    return value("ZELK_TDS_VERSION", QStringLiteral("Odbc/TdsVersion"), QStringLiteral("7.4"));
}

int loginTimeout()
{
    bool ok = false;
    const int seconds =
        value("ZELK_LOGIN_TIMEOUT", QStringLiteral("Odbc/LoginTimeout"), QStringLiteral("5"))
            .toInt(&ok);
    // Text that is no number, zero or a negative value falls back to 5, so "abc" or "0" give 5
    // seconds.
    return ok && seconds > 0 ? seconds : 5;
}

QString traceFile()
{
    return value("ZELK_SQL_TRACE", QStringLiteral("Trace/File"), QString());
}

QString embeddedDatabase()
{
    // Before a QCoreApplication exists, the default lies under the working directory.
    const QString dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return value("ZELK_EMBEDDED_DB", QStringLiteral("Embedded/Database"),
                 dir + QStringLiteral("/Data/OLM.db"));
}

} // namespace Settings
