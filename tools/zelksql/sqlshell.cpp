/*
 * Parses the command line, collects batches from -i files, then from -Q statements, or else from
 * the input device, and opens or creates the database. Each batch goes to the engine in order, and
 * the first DbError stops the run. A cursor with columns is read into a Table and printed aligned
 * or as TSV. Row counts are optional. run sets mTsv and mCounts before runBatches and
 * printPermissions read them. Permissions are listed only after every batch has succeeded.
 */
#include "sqlshell.h"

#include "base/dberror.h"
#include "base/rowstore.h"
#include "engine/olmengine.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Read only when -P is absent.
const char *const kPasswordVariable = "ZELK_SQL_PASSWORD";
// A photograph would fill the screen; the first bytes are enough to tell what it is.
constexpr qsizetype kShownBytes = 32;

// Width on a terminal: one per character, however many bytes or UTF-16 units it takes.
qsizetype displayWidth(const QString &text)
{
    qsizetype width = 0;
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        // A surrogate pair counts once, so "a😀" is three UTF-16 units but width 2.
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate())
            ++it;
        ++width;
    }
    return width;
}

QString padded(const QString &text, qsizetype width, bool right)
{
    // The fill is never negative, so text wider than width, such as "abcd" at width 3, comes back
    // unpadded. Right alignment puts the fill before the text.
    const QString fill(std::max<qsizetype>(0, width - displayWidth(text)), QLatin1Char(' '));
    return right ? fill + text : text + fill;
}

QString cellText(const Cell &cell)
{
    // At most 32 bytes are shown, as uppercase hex. A 40-byte value gives "0x", 64 hex digits and
    // "...".
    if (cell.tag == Cell::Bytes) {
        const QByteArray bytes = cell.bytes();
        QString text =
            QLatin1String("0x") + QString::fromLatin1(bytes.left(kShownBytes).toHex().toUpper());
        if (bytes.size() > kShownBytes)
            text += QLatin1String("...");
        return text;
    }
    // Nulls are tracked separately by read, so this text is never shown for a null.
    return cell.text();
}

void trimRight(QString &line)
{
    qsizetype end = line.size();
    // Only spaces are removed, so the padding of a left-aligned last column leaves no trailing
    // blanks.
    while (end > 0 && line.at(end - 1) == QLatin1Char(' '))
        --end;
    line.truncate(end);
}

} // namespace

SqlShell::SqlShell(QTextStream &out, QTextStream &err) : mOut(out), mErr(err) {}

SqlShell::~SqlShell() = default;

QStringList SqlShell::batches(const QString &script)
{
    // MultilineOption makes ^ and $ match at each line. The line may hold GO in any case, an
    // optional semicolon, blanks and a CR. "GO 2" does not match and stays in the batch. The line
    // breaks around a GO line remain in the neighbouring batches: "SELECT 1\nGO\nSELECT 2" gives
    // "SELECT 1\n" and "\nSELECT 2".
    static const QRegularExpression go(QStringLiteral("^[ \\t]*GO[ \\t]*;?[ \\t]*\\r?$"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::MultilineOption);
    QStringList result;
    for (const QString &batch : script.split(go)) {
        // Pieces that are blank, such as those from consecutive or trailing GO lines, are dropped
        // rather than sent as empty batches.
        if (!batch.trimmed().isEmpty())
            result.append(batch);
    }
    return result;
}

SqlShell::Table SqlShell::read(Cursor &cursor)
{
    Table table;
    const ColumnList &columns = cursor.columns();
    for (const ColumnInfo &column : columns) {
        table.headers.append(column.name);
        // Only integer types and Float count as numeric and are right-aligned.
        table.numeric.push_back(isIntegerType(column.type) || column.type == FieldType::Float);
    }
    RowStore store(int(columns.size()));
    while (cursor.next()) {
        // The cursor writes the current row into cells owned by the store. They are turned into
        // text and null flags at once, so the Table holds no Cell.
        Cell *row = store.appendRow();
        RowWriter writer(store, row);
        cursor.read(writer);
        std::vector<QString> texts;
        std::vector<bool> nulls;
        texts.reserve(columns.size());
        nulls.reserve(columns.size());
        for (qsizetype c = 0; c < columns.size(); ++c) {
            nulls.push_back(row[c].isNull());
            texts.push_back(cellText(row[c]));
        }
        table.rows.push_back(std::move(texts));
        table.nulls.push_back(std::move(nulls));
    }
    return table;
}

QString SqlShell::formatAligned(const Table &table)
{
    static const QString null = QStringLiteral("NULL");
    const qsizetype columns = table.headers.size();
    // Line breaks inside a value would break the table; they are shown as blanks.
    auto shown = [&](qsizetype r, qsizetype c) {
        // A null prints NULL whatever text its cell carries.
        if (table.nulls[r][c])
            return null;
        QString text = table.rows[r][c];
        // "\r\n" goes first so that a Windows line break becomes one blank, not two.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        return text;
    };
    // Each width starts at its header's width. With header "id" and values "7" and "12345", the
    // width is 5 and the dashed line is "-----".
    std::vector<qsizetype> widths(columns);
    for (qsizetype c = 0; c < columns; ++c)
        widths[c] = displayWidth(table.headers[c]);
    std::vector<std::vector<QString>> cells(table.rows.size());
    for (qsizetype r = 0; r < qsizetype(table.rows.size()); ++r) {
        cells[r].reserve(columns);
        for (qsizetype c = 0; c < columns; ++c) {
            cells[r].push_back(shown(r, c));
            widths[c] = std::max(widths[c], displayWidth(cells[r].back()));
        }
    }
    QString text;
    auto line = [&](const auto &cellOf, bool alignNumbers) {
        QString out;
        for (qsizetype c = 0; c < columns; ++c) {
            if (c > 0)
                out += QLatin1Char(' ');
            // Only data cells of numeric columns go right. The header and dashed lines are always
            // left-aligned, and columns are separated by one space.
            out += padded(cellOf(c), widths[c], alignNumbers && table.numeric[c]);
        }
        trimRight(out);
        text += out + QLatin1Char('\n');
    };
    line([&](qsizetype c) { return table.headers[c]; }, false);
    line([&](qsizetype c) { return QString(widths[c], QLatin1Char('-')); }, false);
    for (const auto &row : cells)
        line([&](qsizetype c) { return row[c]; }, true);
    return text;
}

QString SqlShell::formatTsv(const Table &table)
{
    auto escaped = [](QString value) {
        // Backslashes are doubled first so the backslashes added for \t, \n and \r are not doubled
        // again. A literal backslash followed by t becomes "\\t", which is distinct from an
        // escaped tab "\t".
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        value.replace(QLatin1Char('\t'), QLatin1String("\\t"));
        value.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        value.replace(QLatin1Char('\r'), QLatin1String("\\r"));
        return value;
    };
    QStringList headers;
    for (const QString &header : table.headers)
        headers.append(escaped(header));
    QString text = headers.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        QStringList cells;
        for (std::size_t c = 0; c < table.rows[r].size(); ++c)
            cells.append(table.nulls[r][c] ? QString() : escaped(table.rows[r][c]));
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

QString SqlShell::rowsAffected(qint64 count)
{
    // Only a count of exactly 1 is singular, so 0 reads "(0 rows affected)".
    return count == 1 ? QStringLiteral("(1 row affected)")
                      : QStringLiteral("(%1 rows affected)").arg(count);
}

void SqlShell::fail(const QString &message)
{
    // Qt::endl also flushes the error stream.
    mErr << message << Qt::endl;
}

int SqlShell::run(const QStringList &arguments, QIODevice *input)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs T-SQL statements against a database file of the embedded OLM server."));
    const QCommandLineOption database(QStringLiteral("d"), QStringLiteral("The database file."),
                                      QStringLiteral("file"));
    const QCommandLineOption login(QStringLiteral("U"), QStringLiteral("The server login."),
                                   QStringLiteral("login"));
    const QCommandLineOption password(
        QStringLiteral("P"),
        QStringLiteral("The login's password; taken from %1 when not given.")
            .arg(QLatin1String(kPasswordVariable)),
        QStringLiteral("password"));
    const QCommandLineOption query(
        QStringLiteral("Q"),
        QStringLiteral("A batch to run; may be repeated. Runs after the -i files."),
        QStringLiteral("statement"));
    const QCommandLineOption file(
        QStringLiteral("i"),
        QStringLiteral("A script whose batches are separated by GO lines; may be repeated."),
        QStringLiteral("file"));
    const QCommandLineOption silent(QStringLiteral("s"),
                                    QStringLiteral("Do not print \"(N rows affected)\"."));
    const QCommandLineOption tsv(
        QStringLiteral("tsv"),
        QStringLiteral("Print results as tab-separated values with a header line."));
    const QCommandLineOption create(
        QStringLiteral("create"),
        QStringLiteral("Make a new database file and run the statements without a login."));
    const QCommandLineOption grants(
        QStringLiteral("grants"),
        QStringLiteral(
            "After the statements, list the permissions granted and denied and the role "
            "members (owners only); change them with GRANT, DENY, REVOKE and ALTER ROLE."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOptions({database, login, password, query, file, silent, tsv, create, grants, help});

    // Unknown options and missing option values end here with BadArguments, before any file or
    // database is touched.
    if (!parser.parse(arguments)) {
        fail(parser.errorText());
        return BadArguments;
    }
    // Help is checked before -d and -U, so -h works without them.
    if (parser.isSet(help)) {
        mOut << parser.helpText();
        return Success;
    }
    if (!parser.positionalArguments().isEmpty()) {
        fail(QStringLiteral("Unexpected argument '%1'.")
                 .arg(parser.positionalArguments().constFirst()));
        return BadArguments;
    }
    const QString path = parser.value(database);
    if (path.isEmpty()) {
        fail(QStringLiteral("No database file: give one with -d."));
        return BadArguments;
    }
    const bool creating = parser.isSet(create);
    // A login is needed except with --create, which runs without one.
    if (!creating && !parser.isSet(login)) {
        fail(QStringLiteral("No login: give one with -U."));
        return BadArguments;
    }
    mTsv = parser.isSet(tsv);
    mCounts = !parser.isSet(silent);

    QStringList work;
    // All -i files are read before any SQL runs, so one unreadable file aborts with nothing
    // executed.
    for (const QString &name : parser.values(file)) {
        QFile script(name);
        if (!script.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("Cannot read the input file '%1'.").arg(name));
            return Failed;
        }
        work += batches(QString::fromUtf8(script.readAll()));
    }
    for (const QString &statement : parser.values(query)) {
        // Each -Q value is one batch and is not split at GO lines. These batches follow those from
        // -i files.
        if (!statement.trimmed().isEmpty())
            work.append(statement);
    }
    // The input is read only when neither -i nor -Q was given. With no batches, the database is
    // still opened and the login still checked.
    if (!parser.isSet(file) && !parser.isSet(query) && input)
        work = batches(QString::fromUtf8(input->readAll()));

    try {
        std::unique_ptr<OlmEngine> engine;
        if (creating) {
            // Creation refuses an existing path, so an existing file is never overwritten.
            if (QFileInfo::exists(path)) {
                fail(QStringLiteral("The database file '%1' already exists.").arg(path));
                return Failed;
            }
            engine = OlmEngine::create(path);
        } else {
            if (!QFileInfo::exists(path)) {
                fail(QStringLiteral("Cannot open database file '%1': there is no such file.")
                         .arg(path));
                return Failed;
            }
            engine = OlmEngine::open(path);
            // An -P value, even an empty one, wins over the variable. With neither, the secret is
            // an empty string.
            const QString secret = parser.isSet(password) ? parser.value(password)
                                                          : qEnvironmentVariable(kPasswordVariable);
            engine->login(parser.value(login), secret);
        }
        // A DbError thrown by create, open or login reaches the catch below and yields Failed.
        const int code = runBatches(*engine, work);
        // Grants are listed only when every batch succeeded.
        if (code == Success && parser.isSet(grants))
            printPermissions(*engine);
        return code;
    } catch (const DbError &error) {
        fail(error.message());
        return Failed;
    }
}

void SqlShell::printPermissions(const OlmEngine &engine)
{
    Table table;
    table.headers = {QStringLiteral("principal"), QStringLiteral("permission"),
                     QStringLiteral("object"), QStringLiteral("state")};
    table.numeric.assign(4, false);
    for (const PermissionEntry &entry : engine.permissions()) {
        // An object of "*" is shown as the dbo schema.
        const QString object =
            entry.object == QLatin1String("*") ? QStringLiteral("SCHEMA::dbo") : entry.object;
        table.rows.push_back({entry.principal, entry.permission, object, entry.state});
        table.nulls.push_back(std::vector<bool>(4, false));
    }
    // The aligned form gets an extra blank line after it and no row count.
    mOut << (mTsv ? formatTsv(table) : formatAligned(table) + QLatin1Char('\n'));
    mOut.flush();
}

int SqlShell::runBatches(OlmEngine &engine, const QStringList &work)
{
    for (const QString &batch : work) {
        try {
            const auto cursor = engine.exec(batch);
            // A cursor with columns is a result set, counted by the rows read. Otherwise the
            // cursor's own count is used, and a negative count prints nothing.
            if (!cursor->columns().isEmpty()) {
                const Table table = read(*cursor);
                // TSV output never carries row counts, so it stays plain data.
                mOut << (mTsv ? formatTsv(table) : formatAligned(table));
                if (mCounts && !mTsv)
                    mOut << Qt::endl << rowsAffected(qint64(table.rows.size())) << Qt::endl;
            } else if (mCounts && !mTsv && cursor->rowsAffected() >= 0) {
                mOut << Qt::endl << rowsAffected(cursor->rowsAffected()) << Qt::endl;
            }
            mOut.flush();
        } catch (const DbError &error) {
            // Standard output is flushed before the error so that earlier results come first. The
            // remaining batches never run.
            mOut.flush();
            fail(error.message());
            return Failed;
        }
    }
    return Success;
}
