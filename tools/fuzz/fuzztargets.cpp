#include "fuzztargets.h"

#include "app/buildstamp.h"
#include "app/credentialsfile.h"
#include "base/dberror.h"
#include "builder/demodatabase.h"
#include "engine/olmengine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <random>

namespace Fuzz {

namespace {

// Stops a statement that has done this many SQLite steps: a mutated join of the big tables
// or a recursion may otherwise run for hours without being wrong.
constexpr int kWorkLimit = 2000000;

int stopLongWork(void *counter)
{
    return ++*static_cast<int *>(counter) > kWorkLimit / 1000 ? 1 : 0;
}

QStringList scriptStatements(const QString &folder)
{
    QStringList statements;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::MultilineOption);
        for (const QString &batch : QString::fromUtf8(file.readAll()).split(go))
            for (const QString &statement : batch.split(QLatin1Char(';')))
                if (!statement.trimmed().isEmpty() && statement.size() < 3000)
                    statements.append(statement.trimmed());
    }
    return statements;
}

class StatementTarget : public Target
{
public:
    StatementTarget()
    {
        const QString path = mDir.filePath(QStringLiteral("olm.db"));
        buildDemoDatabase(path);
        mEngine = OlmEngine::open(path);
        mEngine->login(QStringLiteral("zelk_petrova"), QStringLiteral("Kaf1Pass26"));
        sqlite3_progress_handler(mEngine->handle(), 1000, stopLongWork, &mWork);
    }

    const char *name() const override { return "tsql"; }

    QList<QByteArray> seeds() const override
    {
        QList<QByteArray> seeds;
        for (const char *folder : {":/server/objects", ":/server/demo"})
            for (const QString &statement : scriptStatements(QLatin1String(folder)))
                seeds.append(statement.toUtf8());
        for (const char *statement :
             {"SELECT id_a_year FROM V_GetCurrentAcademicIdYear", "SET DATEFORMAT dmy",
              "exec SP_zelk_semester  @id_a_year = 26, @id_w_s = 1, @id_kafedra = 1",
              "SELECT id_teacher, t_fio FROM dbo.GetTFIO_with_pps(4, 1)",
              "Select * From zelk Where id_educ_sh=1 AND id_group =5",
              "UPDATE ZELK SET n_lk = CASE WHEN n_lk > 1 THEN n_lk / 2 ELSE CAST('3' AS int) END "
              "WHERE id_zelk = 1",
              "SELECT TOP (2) CONVERT(nvarchar(10), DATEADD(day, 1, GETDATE()), 104) AS d, 'a' + "
              "'b', [f1] FROM [OLM].[dbo].[kafedra]",
              "INSERT INTO ZELK (id_educ_sh, n_lk) OUTPUT INSERTED.id_zelk VALUES (?, 1)",
              "WITH t AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM t WHERE n < 5) SELECT * FROM t",
              "CREATE VIEW v AS SELECT CONVERT(int, 1) AS x",
              "GRANT SELECT ON kafedra TO olm_connect",
              "EXEC GET_USER 'petrova','x',NULL, 'OLM 6', '10.0.0.1', 'PC', 'petrova','0','4'"})
            seeds.append(QByteArray(statement));
        return seeds;
    }

    bool run(const QByteArray &input) override
    {
        mWork = 0;
        const QString sql = QString::fromUtf8(input);
        mEngine->begin(); // fails only if the engine is broken: a crash
        bool accepted = true;
        try {
            const auto cursor = mEngine->exec(sql);
            int rows = 0;
            while (rows < 1000 && cursor->next())
                ++rows;
        } catch (const DbError &) {
            accepted = false;
        }
        mEngine->rollback();
        return accepted;
    }

private:
    QTemporaryDir mDir;
    std::unique_ptr<OlmEngine> mEngine;
    int mWork = 0;
};

class FileTarget : public Target
{
protected:
    QString write(const QByteArray &input)
    {
        const QString path = mDir.filePath(QStringLiteral("input"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(input);
        return path;
    }

    // In memory where the system has such a folder: the readers take paths, and a disk would
    // make a long run wait on it.
    QTemporaryDir mDir{QDir(QStringLiteral("/dev/shm")).exists()
                           ? QStringLiteral("/dev/shm/zelk-fuzz-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/zelk-fuzz-XXXXXX")};
};

class CredentialsTarget : public FileTarget
{
public:
    const char *name() const override { return "credentials"; }
    QList<QByteArray> seeds() const override
    {
        return {encodeCredentials({QStringLiteral("olm_connect"), QStringLiteral("Olm6Connect"),
                                   QStringLiteral("OLM"), QStringLiteral("embedded")}),
                encodeCredentials({QStringLiteral("Логин"), QStringLiteral("Пароль"),
                                   QStringLiteral("База"), QStringLiteral("SERVER\\SQL,1433")}),
                QByteArray(kCredentialsRecordSize, '\xff'),
                QByteArray(kCredentialsRecordSize - 1, 'a')};
    }
    bool run(const QByteArray &input) override
    {
        const QString path = write(input);
        bool accepted = false;
        for (const int shift : {1, 0, 255}) {
            try {
                const FirstConnectInfo info = readCredentialsFile(path, shift);
                if (info.Login.size() > kCredentialsFieldWidth ||
                    info.SQL.size() > kCredentialsFieldWidth)
                    throw std::logic_error("a field longer than its area");
                accepted = true;
            } catch (const CredentialsError &) {
            }
        }
        return accepted;
    }
};

void put32(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// A minimal 32-bit PE image with the given sections, each with a resource directory header.
QByteArray peImage(const QList<QByteArray> &sections)
{
    constexpr int headerAt = 0x80;
    constexpr int sectionsAt = headerAt + 4 + 20 + 224;
    const int dataAt = 0x400;
    QByteArray image(dataAt + 0x200 * sections.size(), '\0');
    image[0] = 'M';
    image[1] = 'Z';
    put32(image, 60, headerAt);
    image.replace(headerAt, 4, QByteArray("PE\0\0", 4));
    image[headerAt + 4] = char(0x4C);
    image[headerAt + 5] = char(0x01);
    image[headerAt + 6] = char(sections.size());
    image[headerAt + 24] = char(0x0B);
    image[headerAt + 25] = char(0x01);
    for (int i = 0; i < sections.size(); ++i) {
        const int header = sectionsAt + 40 * i;
        image.replace(header, int(sections[i].size()), sections[i]);
        put32(image, header + 16, 0x200);
        put32(image, header + 20, quint32(dataAt + 0x200 * i));
        put32(image, dataAt + 0x200 * i + 4,
              quint32((2012 - 1980) << 25 | 5 << 21 | 4 << 16 | 10 << 11));
    }
    return image;
}

class ProgramImageTarget : public FileTarget
{
public:
    const char *name() const override { return "image"; }
    QList<QByteArray> seeds() const override
    {
        return {peImage({".text", ".rsrc"}), peImage({".rsrc"}),
                peImage({".text", ".data", ".reloc"}), QByteArray("MZ")};
    }
    bool run(const QByteArray &input) override
    {
        const auto stamp = peResourceTimeStamp(write(input));
        if (stamp && !stamp->isValid())
            throw std::logic_error("an invalid time stamp was answered");
        return stamp.has_value();
    }
};

const char *const kWords[] = {"SELECT",
                              " FROM ",
                              " WHERE ",
                              "(",
                              ")",
                              ",",
                              "'",
                              "[",
                              "]",
                              "\"",
                              "dbo.",
                              "CASE ",
                              " END",
                              "CONVERT(",
                              "CAST(",
                              " AS ",
                              "int",
                              "nvarchar(max)",
                              "/0",
                              "%",
                              "+",
                              "--",
                              "/*",
                              ";",
                              "EXEC ",
                              "@a",
                              "?",
                              "UNION ALL ",
                              "DATEADD(day, ",
                              "GETDATE()",
                              "N'",
                              "PRAGMA ",
                              "ATTACH ",
                              "sqlite_master",
                              "`",
                              "\0",
                              "\x01",
                              "OUTPUT INSERTED.",
                              "TOP ",
                              "GRANT ",
                              "CREATE VIEW v AS ",
                              "CREATE FUNCTION f (@a int) RETURNS TABLE AS RETURN (",
                              "9223372036854775807",
                              "1e308",
                              "::",
                              "#t"};

} // namespace

std::unique_ptr<Target> statementTarget()
{
    return std::make_unique<StatementTarget>();
}

std::unique_ptr<Target> credentialsTarget()
{
    return std::make_unique<CredentialsTarget>();
}

std::unique_ptr<Target> programImageTarget()
{
    return std::make_unique<ProgramImageTarget>();
}

Tally mutate(Target &target, qint64 runs, quint64 seed, int maxLength)
{
    Tally tally;
    std::mt19937_64 random(seed);
    const auto below = [&random](qint64 n) { return n <= 0 ? 0 : qint64(random() % quint64(n)); };
    QList<QByteArray> pool = target.seeds();
    const qsizetype seedCount = pool.size();

    auto attempt = [&](const QByteArray &input) {
        ++tally.inputs;
        try {
            if (target.run(input))
                ++tally.accepted;
            else
                ++tally.refused;
        } catch (const std::exception &e) {
            ++tally.crashes;
            if (tally.firstCrash.isEmpty()) {
                tally.firstCrash = input;
                tally.firstCrashWhat = QString::fromUtf8(e.what());
            }
        } catch (...) {
            ++tally.crashes;
            if (tally.firstCrash.isEmpty())
                tally.firstCrash = input;
        }
    };

    for (qsizetype i = 0; i < seedCount && tally.inputs < runs; ++i)
        attempt(pool[i]);
    while (tally.inputs < runs) {
        QByteArray input = pool[below(pool.size())];
        const int edits = 1 + int(below(4));
        for (int e = 0; e < edits; ++e) {
            const qint64 at = below(input.size() + 1);
            switch (below(7)) {
            case 0: // flip a bit
                if (!input.isEmpty())
                    input[at % input.size()] = char(input[at % input.size()] ^ (1 << below(8)));
                break;
            case 1: // a random byte
                input.insert(at, char(below(256)));
                break;
            case 2: // delete a run
                input.remove(at, below(16) + 1);
                break;
            case 3: { // repeat a run
                const QByteArray run = input.mid(at, below(32) + 1);
                input.insert(at, run.repeated(int(below(64)) + 1));
                break;
            }
            case 4: { // splice another input
                const QByteArray &other = pool[below(pool.size())];
                input = input.left(at) + other.mid(below(other.size()));
                break;
            }
            default: { // a word of the language
                const char *word = kWords[below(sizeof(kWords) / sizeof(kWords[0]))];
                input.insert(at, QByteArray(word, qMax<qsizetype>(1, qstrlen(word))));
                break;
            }
            }
        }
        input.truncate(maxLength);
        attempt(input);
        // Keep a few inputs that went through as starting points of their own.
        if (pool.size() < seedCount + 2000 && below(16) == 0)
            pool.append(input);
        else if (pool.size() >= seedCount + 2000)
            pool[seedCount + below(2000)] = input;
    }
    return tally;
}

} // namespace Fuzz
