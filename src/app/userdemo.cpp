/*
 * Makes a demo database and its credentials file inside a per-user writable folder and points this
 * run at them. folder gives the location, and credentialsFile and databaseFile derive the two
 * paths inside any folder. make creates whichever file is missing. use only sets environment
 * variables and checks nothing, so make has to have succeeded first for the demo to open.
 */
#include "userdemo.h"

#include "credentialsfile.h"

#include "base/error.h"
#include "builder/demodatabase.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace UserDemo {

QString folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString credentialsFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Data/OLM"));
}

QString databaseFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Data/OLM.db"));
}

void make(const QString &folder)
{
    const QString database = databaseFile(folder);
    // mkpath also answers true when the folder already exists, so only a failure to create it
    // throws.
    if (!QDir().mkpath(QFileInfo(database).absolutePath()))
        throw Error(QStringLiteral("Не удалось создать папку «%1».")
                        .arg(QDir::toNativeSeparators(QFileInfo(database).absolutePath())));
    // An existing database is kept as it is, never rebuilt or checked.
    if (!QFile::exists(database)) {
        // Built aside and put in place once whole, so that a failed or cut-short build never
        // leaves a database that looks made.
        const QString building = database + QStringLiteral(".new");
        // Clears a leftover from an earlier cut-short run, so the build starts with no file.
        QFile::remove(building);
        try {
            buildDemoDatabase(building);
        } catch (const std::exception &e) {
            QFile::remove(building);
            throw Error(QStringLiteral("Не удалось создать демонстрационную базу «%1»: %2")
                            .arg(QDir::toNativeSeparators(database), QString::fromUtf8(e.what())));
        }
        if (!QFile::rename(building, database)) {
            QFile::remove(building);
            throw Error(QStringLiteral("Не удалось создать демонстрационную базу «%1».")
                            .arg(QDir::toNativeSeparators(database)));
        }
    }
    // Checked on its own: an existing credentials file is kept even when the database was just
    // built.
    if (!QFile::exists(credentialsFile(folder))) {
        const DemoTechnicalLogin demo = demoTechnicalLogin();
        writeCredentialsFile(credentialsFile(folder),
                             {demo.login, demo.password, demo.database, demo.server});
    }
}

void use(const QString &folder)
{
    // The environment's value of a setting takes precedence over the ini file's, for this run.
    qputenv("ZELK_CREDENTIALS_FILE", QFile::encodeName(credentialsFile(folder)));
    qputenv("ZELK_EMBEDDED_DB", QFile::encodeName(databaseFile(folder)));
}

} // namespace UserDemo
