/*
 * Builds embedded OLM database files from SQL scripts and PNG files compiled in as Qt resources.
 * createEmpty clears the target path and returns a fresh engine. runScripts then feeds it each
 * script in file-name order and, on a DbError, rethrows it with the script's file name added.
 * buildDemoDatabase runs the object scripts, then the demo scripts, and inserts the photographs
 * last.
 */
#include "demodatabase.h"

#include "base/dberror.h"
#include "engine/olmengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QStringList resourceFiles(const QString &folder, const QString &suffix)
{
    // QDir::Name sorting gives the order the scripts run in. entryList returns bare names, so the
    // folder is prepended to make full resource paths.
    QStringList files =
        QDir(folder).entryList({QLatin1Char('*') + suffix}, QDir::Files, QDir::Name);
    for (QString &file : files)
        file.prepend(folder + QLatin1Char('/'));
    return files;
}

QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Missing server script %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

void runScripts(OlmEngine &engine, const QStringList &scripts)
{
    for (const QString &script : scripts) {
        try {
            engine.runScript(readResource(script));
        } catch (const DbError &error) {
            // Rethrown with the script's file name in front of the message, so a failure points to
            // its script; the failing statement is kept.
            throw DbError(QFileInfo(script).fileName() + QLatin1String(": ") + error.message(),
                          error.statement());
        }
    }
}

// Photographs are kept as PNG files named teacher_<id>.png.
void insertPhotos(OlmEngine &engine)
{
    static const QRegularExpression name(QStringLiteral("^teacher_(\\d+)\\.png$"));
    for (const QString &path :
         resourceFiles(QStringLiteral(":/server/demo/photos"), QStringLiteral(".png"))) {
        // Files whose name does not fit teacher_<digits>.png are skipped. The digits become the
        // teacher id, so teacher_42.png is inserted with id_teacher 42.
        const auto match = name.match(QFileInfo(path).fileName());
        if (!match.hasMatch())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Missing photograph %1").arg(path));
        engine.exec(QStringLiteral("INSERT INTO Photo (id_teacher, photo) VALUES (?, ?)"),
                    {match.captured(1).toInt(), file.readAll()});
    }
}

std::unique_ptr<OlmEngine> createEmpty(const QString &path)
{
    // The parent folder is made first, so a path into a directory that does not exist yet still
    // works.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The empty suffix is the database file itself. Its journal, WAL and shared-memory companions
    // go too, so the new database starts from nothing. A file that exists but cannot be removed
    // stops the build.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        if (QFile::exists(file) && !QFile::remove(file))
            throw DbError(QStringLiteral("Cannot replace the database file %1").arg(file));
    }
    return OlmEngine::create(path);
}

} // namespace

QStringList serverObjectScripts()
{
    return resourceFiles(QStringLiteral(":/server/objects"), QStringLiteral(".sql"));
}

QStringList demoDataScripts()
{
    return resourceFiles(QStringLiteral(":/server/demo"), QStringLiteral(".sql"));
}

void buildServerDatabase(const QString &path)
{
    const auto engine = createEmpty(path);
    runScripts(*engine, serverObjectScripts());
}

void buildDemoDatabase(const QString &path)
{
    const auto engine = createEmpty(path);
    runScripts(*engine, serverObjectScripts());
    runScripts(*engine, demoDataScripts());
    insertPhotos(*engine);
}

DemoTechnicalLogin demoTechnicalLogin()
{
    return {QStringLiteral("olm_connect"), QStringLiteral("Olm6Connect"), QStringLiteral("OLM"),
            QStringLiteral("embedded")};
}
