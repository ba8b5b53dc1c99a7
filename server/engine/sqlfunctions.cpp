/*
 * Gives SQLite the scalar functions and the collation through which translated T-SQL gets SQL
 * Server's results and error messages. install() registers each function with the Session pointer
 * as its user data, so the date order, @@OPTIONS, login and database are read from the live
 * session at call time, and that session must stay valid as long as the connection runs them. A
 * refusal is reported with sqlite3_result_error and the server's own message text, which ends the
 * statement. Dates are read by parseDate and written in the text form of dateTimeToStoreText.
 * sessionOptionBit and isSessionOption map SET option names to @@OPTIONS bits.
 */
#include "sqlfunctions.h"

#include "base/rowstore.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace SqlFunctions {

namespace {

// The version the server reports of itself (as the TDS login's answer does): SQL Server 2016 SP1.
constexpr char kProductVersion[] = "13.0.4001.0";

// The pointer comes from sqlite3_value_text before sqlite3_value_bytes is called, so the byte
// count is that of the UTF-8 text. Numbers arrive as their digits.
QString textArg(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is freed when this function returns.
void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// The date order is the session's, or Ymd when there is no session. On failure the conversion
// error has already been set, so callers only return.
QDateTime dateArg(sqlite3_context *ctx, sqlite3_value *v, bool *ok)
{
    auto *session = static_cast<Session *>(sqlite3_user_data(ctx));
    const QDateTime dt = parseDate(textArg(v), session ? session->dateOrder : DateOrder::Ymd, ok);
    if (!*ok)
        resultError(
            ctx, QStringLiteral(
                     "Conversion failed when converting date and/or time from character string."));
    return dt;
}

// A style that fixes how a text is read sets the order and returns 1: 103 (dd/MM/yyyy) is Dmy, 101
// is Mdy and 120 is Ymd. Any other style, including -1 for none, keeps the fallback and returns 0.
int styleOrder(int style, DateOrder fallback, DateOrder *order)
{
    switch (style) {
    case 103:
    case 104:
    case 105:
    case 3:
    case 4:
    case 5:
        *order = DateOrder::Dmy;
        return 1;
    case 101:
    case 110:
    case 1:
    case 10:
        *order = DateOrder::Mdy;
        return 1;
    case 111:
    case 120:
    case 121:
    case 23:
    case 126:
    case 11:
        *order = DateOrder::Ymd;
        return 1;
    default:
        *order = fallback;
        return 0;
    }
}

// The styles CONVERT to text supports: 104 gives "31.08.2027" and 112 gives "20270831". Any other
// style gives the stored form.
QString formatDate(const QDateTime &dt, int style)
{
    switch (style) {
    case 104:
        return dt.toString(QStringLiteral("dd.MM.yyyy"));
    case 4:
        return dt.toString(QStringLiteral("dd.MM.yy"));
    case 103:
        return dt.toString(QStringLiteral("dd/MM/yyyy"));
    case 105:
        return dt.toString(QStringLiteral("dd-MM-yyyy"));
    case 101:
        return dt.toString(QStringLiteral("MM/dd/yyyy"));
    case 108:
        return dt.toString(QStringLiteral("HH:mm:ss"));
    case 112:
        return dt.toString(QStringLiteral("yyyyMMdd"));
    case 23:
        return dt.toString(QStringLiteral("yyyy-MM-dd"));
    case 120:
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return dateTimeToStoreText(dt);
    }
}

// A date CONVERT of a constant text, the CONVERT(DATE, '31.08.2027') of an UPDATE's SET,
// gives the same value on every row. Its result is kept as SQLite's auxiliary data of the text
// argument, which SQLite keeps only while that argument is the same constant of the same run
// of the statement, and handed out again while the type, style and date order are the same.
// The function stays non-deterministic all the same: a statement that meets no row converts
// nothing and so fails on nothing, as on the server.
struct DateConversion
{
    // Fields: the target type as passed, the style (-1 for none), the session's date order at
    // conversion, and the stored-form result in UTF-8.
    QByteArray type;
    int style;
    DateOrder order;
    QByteArray result;
};

// Arguments: the lower-case target type ("nvarchar(50)"), the value, and an optional style. A NULL
// value gives NULL for every type.
void convertFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *value = argv[1];
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int style =
        argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? sqlite3_value_int(argv[2]) : -1;
    auto *session = static_cast<Session *>(sqlite3_user_data(ctx));
    // The cached result is reused only when type, style and session date order all match, since
    // those arguments may differ from row to row while the text stays the same.
    if (const auto *done = static_cast<const DateConversion *>(sqlite3_get_auxdata(ctx, 1))) {
        const QByteArrayView type(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                                  sqlite3_value_bytes(argv[0]));
        if (done->style == style && done->order == session->dateOrder && done->type == type) {
            sqlite3_result_text(ctx, done->result.constData(), int(done->result.size()),
                                SQLITE_TRANSIENT);
            return;
        }
    }
    const QString type = textArg(argv[0]);
    // The type without its length: "nvarchar(50)" gives "nvarchar", and "datetime2(7)" gives
    // "datetime2", which the datetime test below accepts.
    const QString base = type.section(QLatin1Char('('), 0, 0);
    const int valueType = sqlite3_value_type(value);

    if (base == QLatin1String("date") || base.startsWith(QLatin1String("datetime")) ||
        base == QLatin1String("smalldatetime")) {
        DateOrder order;
        // The style's order wins over the session's, so CONVERT(date, '08/31/2027', 101) reads
        // month first even under Dmy.
        styleOrder(style, session->dateOrder, &order);
        bool ok = false;
        QDateTime dt = parseDate(textArg(value), order, &ok);
        // Only texts are read, so a number whose digits would parse, such as CONVERT(date,
        // 20270831), still fails.
        if (!ok || valueType != SQLITE_TEXT) {
            resultError(
                ctx,
                QStringLiteral(
                    "Conversion failed when converting date and/or time from character string."));
            return;
        }
        if (base == QLatin1String("date"))
            dt.setTime(QTime(0, 0));
        auto *done = new DateConversion{type.toUtf8(), style, session->dateOrder,
                                        dateTimeToStoreText(dt).toUtf8()};
        // The result is copied into SQLite before the aux data is handed over, because SQLite may
        // call the destructor, and so delete done, before sqlite3_set_auxdata returns.
        sqlite3_result_text(ctx, done->result.constData(), int(done->result.size()),
                            SQLITE_TRANSIENT);
        sqlite3_set_auxdata(ctx, 1, done, [](void *p) { delete static_cast<DateConversion *>(p); });
        return;
    }
    if (base.endsWith(QLatin1String("char")) || base == QLatin1String("text") ||
        base == QLatin1String("ntext")) {
        QString text;
        // A float becomes text with 15 significant digits, so 0.1 stays "0.1" and does not become
        // a longer expansion.
        if (valueType == SQLITE_FLOAT)
            text = QString::number(sqlite3_value_double(value), 'g', 15);
        else
            text = textArg(value);
        // A style reformats only a text that reads as a date in year-first order, such as the
        // stored form: CONVERT(varchar(10), '2027-08-31 00:00:00.000', 104) gives "31.08.2027".
        if (style >= 0 && valueType == SQLITE_TEXT) {
            bool ok = false;
            const QDateTime dt = parseDate(text, DateOrder::Ymd, &ok);
            if (ok)
                text = formatDate(dt, style);
        }
        // A declared length cuts the text, so varchar(5) of "abcdefgh" gives "abcde". "(max)" and
        // a bare type do not match, and the text is kept whole.
        static const QRegularExpression length(QStringLiteral("\\((\\d+)\\)"));
        const auto m = length.match(type);
        if (m.hasMatch())
            text.truncate(m.captured(1).toInt());
        resultText(ctx, text);
        return;
    }
    if (base == QLatin1String("int") || base == QLatin1String("bigint") ||
        base == QLatin1String("smallint") || base == QLatin1String("tinyint") ||
        base == QLatin1String("bit")) {
        qint64 n = 0;
        qint64 low = std::numeric_limits<qint64>::min();
        qint64 high = std::numeric_limits<qint64>::max();
        // int, smallint and tinyint narrow the range; bigint and bit keep the whole 64-bit range.
        if (base == QLatin1String("int"))
            low = std::numeric_limits<qint32>::min(), high = std::numeric_limits<qint32>::max();
        else if (base == QLatin1String("smallint"))
            low = -32768, high = 32767;
        else if (base == QLatin1String("tinyint"))
            low = 0, high = 255;
        const QString overflow =
            QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                .arg(base);
        if (valueType == SQLITE_INTEGER) {
            n = sqlite3_value_int64(value);
        } else if (valueType == SQLITE_FLOAT) {
            // A float is cut toward zero, so 2.9 gives 2 and -2.9 gives -2. A NaN or any value
            // outside ±2^63 fails the range test and overflows.
            const double d = std::trunc(sqlite3_value_double(value));
            if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18))
                return resultError(ctx, overflow);
            n = qint64(d);
        } else {
            const QString text = textArg(value).trimmed();
            bool ok = false;
            n = text.toLongLong(&ok);
            // A text of only digits that still fails toLongLong is beyond 64 bits and overflows:
            // '12a' fails to convert, while '99999999999999999999' overflows.
            if (!ok) {
                static const QRegularExpression digits(QStringLiteral("^[-+]?\\d+$"));
                if (digits.match(text).hasMatch())
                    return resultError(
                        ctx,
                        QStringLiteral(
                            "The conversion of the varchar value '%1' overflowed an %2 column.")
                            .arg(text, base));
                resultError(
                    ctx,
                    QStringLiteral(
                        "Conversion failed when converting the varchar value '%1' to data type %2.")
                        .arg(text, base));
                return;
            }
            // For a text within 64 bits but outside the type, the message names the text: '300' as
            // tinyint overflowed a tinyint column.
            if (base != QLatin1String("bit") && (n < low || n > high))
                return resultError(
                    ctx, QStringLiteral(
                             "The conversion of the varchar value '%1' overflowed an %2 column.")
                             .arg(text, base));
        }
        if (base != QLatin1String("bit") && (n < low || n > high))
            return resultError(ctx, overflow);
        // bit has no range check; any non-zero value gives 1, so 5 gives 1.
        sqlite3_result_int64(ctx, base == QLatin1String("bit") ? (n != 0) : n);
        return;
    }
    if (base == QLatin1String("float") || base == QLatin1String("real") ||
        base == QLatin1String("decimal") || base == QLatin1String("numeric") ||
        base == QLatin1String("money")) {
        double d = 0;
        // Each of these types yields a SQLite double. Integers and floats are taken as they are;
        // texts are trimmed and read as numbers.
        if (valueType == SQLITE_INTEGER || valueType == SQLITE_FLOAT) {
            d = sqlite3_value_double(value);
        } else {
            bool ok = false;
            d = textArg(value).trimmed().toDouble(&ok);
            if (!ok) {
                resultError(ctx,
                            QStringLiteral("Error converting data type varchar to %1.").arg(base));
                return;
            }
        }
        sqlite3_result_double(ctx, d);
        return;
    }
    resultError(ctx,
                QStringLiteral("Embedded OLM server: unsupported type '%1' in CONVERT").arg(type));
}

// The divisor of '/' and '%': itself, or the error SQL Server gives for a zero.
void divisorFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    // A text counts as zero only when it reads as a number equal to zero (' 0.0 ' does); any other
    // text, and NULL, passes through unchanged.
    bool zero = false;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        zero = sqlite3_value_int64(v) == 0;
        break;
    case SQLITE_FLOAT:
        zero = sqlite3_value_double(v) == 0.0;
        break;
    case SQLITE_TEXT: {
        bool ok = false;
        const double d = textArg(v).trimmed().toDouble(&ok);
        zero = ok && d == 0.0;
        break;
    }
    default:
        break;
    }
    if (zero)
        return resultError(ctx, QStringLiteral("Divide by zero error encountered."));
    sqlite3_result_value(ctx, v);
}

// The level of a row of a recursive common table expression, or SQL Server's error once it
// passes the statement's MAXRECURSION.
void recursionFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The first argument is the level of the row being followed and the second the limit: with
    // limit 2, levels 1 and 2 come back and following level 2 fails.
    const qint64 level = sqlite3_value_int64(argv[0]) + 1;
    const qint64 limit = sqlite3_value_int64(argv[1]);
    if (level > limit)
        return resultError(
            ctx,
            QStringLiteral("The statement terminated. The maximum recursion %1 has been exhausted "
                           "before statement completion.")
                .arg(limit));
    sqlite3_result_int64(ctx, level);
}

// Integers are typed by their values, as the literals of T-SQL are: two that fit in an int are
// ints, and so must their result be; one beyond makes the operation a bigint's.
bool fitsInt(qint64 n)
{
    // 2147483647 fits; 2147483648 does not and makes any operation that uses it a bigint's.
    return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
}

// The integer result of an operation on a and b, or SQL Server's overflow error for the type
// the operands give it; false when the error was given.
bool checkedResult(sqlite3_context *ctx, qint64 a, qint64 b, bool wrapped, qint64 result)
{
    const bool ints = fitsInt(a) && fitsInt(b);
    // 2147483647 + 1 has two int operands and a result outside int, so it fails naming int.
    // 2147483648 + 1 is a bigint's and fails only when 64 bits wrap.
    if (wrapped || (ints && !fitsInt(result))) {
        resultError(
            ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                     .arg(ints ? QStringLiteral("int") : QStringLiteral("bigint")));
        return false;
    }
    sqlite3_result_int64(ctx, result);
    return true;
}

// Whether a or b is a text that is no number, answered with SQL Server's conversion error.
bool refusedText(sqlite3_context *ctx, sqlite3_value *a, sqlite3_value *b)
{
    // The type in the message is float when either operand is a float, otherwise int: 1 + 'abc'
    // fails converting 'abc' to int.
    const bool real =
        sqlite3_value_type(a) == SQLITE_FLOAT || sqlite3_value_type(b) == SQLITE_FLOAT;
    for (sqlite3_value *v : {a, b}) {
        // sqlite3_value_numeric_type gives a text that reads as a number a numeric type, so only a
        // text such as 'abc' is still TEXT here.
        if (sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_numeric_type(v) == SQLITE_TEXT) {
            resultError(
                ctx,
                QStringLiteral(
                    "Conversion failed when converting the varchar value '%1' to data type %2.")
                    .arg(textArg(v), real ? QStringLiteral("float") : QStringLiteral("int")));
            return true;
        }
    }
    return false;
}

// T-SQL's '+' and '-' where the translator cannot tell the operands' types: two texts are
// joined (by '+'); a text beside a number is converted to it, or the conversion fails; numbers
// are added as SQLite does, except that an integer overflow fails instead of going on in 64 bits
// or becoming a float.
template <bool subtract> void addFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *a = argv[0];
    sqlite3_value *b = argv[1];
    const int typeA = sqlite3_value_type(a);
    const int typeB = sqlite3_value_type(b);
    // A NULL operand makes the whole result NULL, as in T-SQL.
    if (typeA == SQLITE_NULL || typeB == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (typeA == SQLITE_TEXT && typeB == SQLITE_TEXT) {
        if (subtract)
            return resultError(
                ctx, QStringLiteral("Operand data type varchar is invalid for subtract operator."));
        return resultText(ctx, textArg(a) + textArg(b));
    }
    if (refusedText(ctx, a, b))
        return;
    // After refusedText, a numeric text such as '12' counts as an integer here, so '12' + 3 gives
    // 15.
    if (sqlite3_value_numeric_type(a) == SQLITE_INTEGER &&
        sqlite3_value_numeric_type(b) == SQLITE_INTEGER) {
        const qint64 x = sqlite3_value_int64(a);
        const qint64 y = sqlite3_value_int64(b);
        long long result = 0;
        const bool wrapped = subtract ? __builtin_sub_overflow(x, y, &result)
                                      : __builtin_add_overflow(x, y, &result);
        checkedResult(ctx, x, y, wrapped, result);
        return;
    }
    // Any float operand makes the operation a float one: 1 + 0.5 gives 1.5.
    const double x = sqlite3_value_double(a);
    const double y = sqlite3_value_double(b);
    sqlite3_result_double(ctx, subtract ? x - y : x + y);
}

// T-SQL's '*' and '/': SQLite's, except that an integer result beyond its type fails, a text
// that is no number fails to convert, and a division by zero fails.
template <bool divide> void productFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *a = argv[0];
    sqlite3_value *b = argv[1];
    if (sqlite3_value_type(a) == SQLITE_NULL || sqlite3_value_type(b) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (refusedText(ctx, a, b))
        return;
    const bool integers = sqlite3_value_numeric_type(a) == SQLITE_INTEGER &&
                          sqlite3_value_numeric_type(b) == SQLITE_INTEGER;
    // Zero is tested before any computing: exactly for integers, otherwise as a double, so 5 / 0.0
    // fails as well.
    if (divide && (integers ? sqlite3_value_int64(b) == 0 : sqlite3_value_double(b) == 0.0))
        return resultError(ctx, QStringLiteral("Divide by zero error encountered."));
    if (integers) {
        const qint64 x = sqlite3_value_int64(a);
        const qint64 y = sqlite3_value_int64(b);
        long long result = 0;
        bool wrapped = false;
        if (divide) {
            // The lowest 64-bit value divided by -1 is the one integer quotient that does not fit;
            // it is reported as an overflow without being computed.
            wrapped = x == std::numeric_limits<qint64>::min() && y == -1;
            // Integer division cuts toward zero: 7 / 2 gives 3 and -7 / 2 gives -3.
            result = wrapped ? 0 : x / y;
        } else {
            wrapped = __builtin_mul_overflow(x, y, &result);
        }
        checkedResult(ctx, x, y, wrapped, result);
        return;
    }
    const double x = sqlite3_value_double(a);
    const double y = sqlite3_value_double(b);
    sqlite3_result_double(ctx, divide ? x / y : x * y);
}

void storeDateFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Not only texts: a column of declared type datetime has NUMERIC affinity, so SQLite has
    // already turned a written '20261213' into the integer 20261213; its digits are the text.
    bool ok = false;
    QDateTime dt = dateArg(ctx, argv[0], &ok);
    if (!ok)
        return;
    // A second argument of "date" keeps only the day, at midnight.
    if (argc > 1 && textArg(argv[1]) == QLatin1String("date"))
        dt.setTime(QTime(0, 0));
    resultText(ctx, dateTimeToStoreText(dt));
}

// olm_isstored(value, dateOnly): whether a text is already in the stored form
// "yyyy-MM-dd HH:mm:ss.zzz" (midnight when dateOnly): the same answer as
// value IS strftime('%Y-%m-%d %H:%M:%f', value) (or '%Y-%m-%d 00:00:00.000'), which keeps the
// fields of a text it could read as they were written, so the fields are held to the ranges
// SQLite reads (month 1-12, day 1-31, hour 0-24, minute and second 0-59), not to the calendar;
// without reading and formatting a date for every row written.
void isStoredFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The stored form is exactly 23 bytes; any other length, and any non-text, answers 0 at once.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT || sqlite3_value_bytes(argv[0]) != 23)
        return sqlite3_result_int(ctx, 0);
    const auto *t = sqlite3_value_text(argv[0]);
    // In the shape, 'd' stands for any digit and every other character must appear as it is.
    static const char kShape[] = "dddd-dd-dd dd:dd:dd.ddd";
    for (int i = 0; i < 23; ++i) {
        const bool digit = t[i] >= '0' && t[i] <= '9';
        if (kShape[i] == 'd' ? !digit : t[i] != kShape[i])
            return sqlite3_result_int(ctx, 0);
    }
    auto number = [t](int at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
    const int month = number(5), day = number(8), hour = number(11), minute = number(14),
              second = number(17);
    const bool date = month >= 1 && month <= 12 && day >= 1 && day <= 31;
    // With dateOnly the time must be exactly "00:00:00.000"; otherwise the fields need only be in
    // range, so an hour of 24 passes.
    const bool time = sqlite3_value_int(argv[1]) ? std::memcmp(t + 11, "00:00:00.000", 12) == 0
                                                 : hour <= 24 && minute < 60 && second < 60;
    sqlite3_result_int(ctx, date && time ? 1 : 0);
}

void getdateFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Local time now; it is registered as non-deterministic, so each call reads the clock afresh.
    resultText(ctx, dateTimeToStoreText(QDateTime::currentDateTime()));
}

void raiserrorFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The first argument is the message; with no argument a fixed text is used.
    const QString message = argc > 0 ? textArg(argv[0]) : QStringLiteral("raiserror");
    resultError(ctx, message);
}

qint64 monthIndex(const QDateTime &dt)
{
    // Months counted from year 0: August 2027 gives 2027 * 12 + 7 = 24331, so the difference of
    // two such counts is the number of month boundaries crossed.
    return qint64(dt.date().year()) * 12 + dt.date().month() - 1;
}

void dateaddFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A wrong argument count or any NULL argument gives NULL.
    if (argc != 3 || anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString part = textArg(argv[0]);
    // The number is an int in SQL Server, and the result must be a datetime.
    const double given = sqlite3_value_double(argv[1]);
    // The number is range-checked as a double, so a float such as 1e10 overflows int before it is
    // read as an integer.
    if (!(given >= std::numeric_limits<qint32>::min() &&
          given <= std::numeric_limits<qint32>::max()))
        return resultError(
            ctx,
            QStringLiteral("Arithmetic overflow error converting expression to data type int."));
    const qint64 n = sqlite3_value_int64(argv[1]);
    bool ok = false;
    QDateTime dt = dateArg(ctx, argv[2], &ok);
    if (!ok)
        return;
    // Each unit has its own bound on n so that the date arithmetic stays within Qt's range: months
    // are held to 3000000 / 28 = 107142. Hours, minutes and seconds are caught by the range test
    // after the addition.
    const qint64 limitDays = 3000000; // beyond any datetime's range, within Qt's
    if (((part == QLatin1String("month") || part == QLatin1String("mm") ||
          part == QLatin1String("m")) &&
         qAbs(n) > limitDays / 28) ||
        ((part == QLatin1String("year") || part == QLatin1String("yy") ||
          part == QLatin1String("yyyy")) &&
         qAbs(n) > limitDays / 365) ||
        ((part == QLatin1String("week") || part == QLatin1String("wk")) &&
         qAbs(n) > limitDays / 7) ||
        ((part == QLatin1String("day") || part == QLatin1String("dd") ||
          part == QLatin1String("d")) &&
         qAbs(n) > limitDays))
        return resultError(
            ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
    if (part == QLatin1String("day") || part == QLatin1String("dd") || part == QLatin1String("d"))
        dt = dt.addDays(n);
    else if (part == QLatin1String("month") || part == QLatin1String("mm") ||
             part == QLatin1String("m"))
        dt = dt.addMonths(int(n));
    else if (part == QLatin1String("year") || part == QLatin1String("yy") ||
             part == QLatin1String("yyyy"))
        dt = dt.addYears(int(n));
    else if (part == QLatin1String("week") || part == QLatin1String("wk"))
        dt = dt.addDays(7 * n);
    else if (part == QLatin1String("hour") || part == QLatin1String("hh"))
        dt = dt.addSecs(3600 * n);
    else if (part == QLatin1String("minute") || part == QLatin1String("mi") ||
             part == QLatin1String("n"))
        dt = dt.addSecs(60 * n);
    else if (part == QLatin1String("second") || part == QLatin1String("ss") ||
             part == QLatin1String("s"))
        dt = dt.addSecs(n);
    else
        return resultError(
            ctx, QStringLiteral("Embedded OLM server: unsupported date part '%1'").arg(part));
    // The result must fall within the range of datetime, 1753-01-01 to 9999-12-31.
    if (!dt.isValid() || dt.date() < QDate(1753, 1, 1) || dt.date() > QDate(9999, 12, 31))
        return resultError(
            ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
    resultText(ctx, dateTimeToStoreText(dt));
}

void datediffFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 3 || anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString part = textArg(argv[0]);
    bool ok = false;
    const QDateTime a = dateArg(ctx, argv[1], &ok);
    if (!ok)
        return;
    const QDateTime b = dateArg(ctx, argv[2], &ok);
    if (!ok)
        return;
    qint64 n = 0;
    // Boundaries crossed, not full units: from 2026-12-31 to 2027-01-01 is one year and one month.
    // Hours and minutes compare whole hours and whole minutes since the epoch.
    if (part == QLatin1String("day") || part == QLatin1String("dd") || part == QLatin1String("d"))
        n = a.date().daysTo(b.date());
    else if (part == QLatin1String("month") || part == QLatin1String("mm") ||
             part == QLatin1String("m"))
        n = monthIndex(b) - monthIndex(a);
    else if (part == QLatin1String("year") || part == QLatin1String("yy") ||
             part == QLatin1String("yyyy"))
        n = b.date().year() - a.date().year();
    else if (part == QLatin1String("hour") || part == QLatin1String("hh"))
        n = (b.toSecsSinceEpoch() / 3600) - (a.toSecsSinceEpoch() / 3600);
    else if (part == QLatin1String("minute") || part == QLatin1String("mi") ||
             part == QLatin1String("n"))
        n = (b.toSecsSinceEpoch() / 60) - (a.toSecsSinceEpoch() / 60);
    else if (part == QLatin1String("second") || part == QLatin1String("ss") ||
             part == QLatin1String("s"))
        n = b.toSecsSinceEpoch() - a.toSecsSinceEpoch();
    else
        return resultError(
            ctx, QStringLiteral("Embedded OLM server: unsupported date part '%1'").arg(part));
    sqlite3_result_int64(ctx, n);
}

void datepart(sqlite3_context *ctx, const QString &part, sqlite3_value *value)
{
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    bool ok = false;
    const QDateTime dt = dateArg(ctx, value, &ok);
    if (!ok)
        return;
    if (part == QLatin1String("year") || part == QLatin1String("yy") ||
        part == QLatin1String("yyyy"))
        sqlite3_result_int(ctx, dt.date().year());
    else if (part == QLatin1String("month") || part == QLatin1String("mm") ||
             part == QLatin1String("m"))
        sqlite3_result_int(ctx, dt.date().month());
    else if (part == QLatin1String("day") || part == QLatin1String("dd") ||
             part == QLatin1String("d"))
        sqlite3_result_int(ctx, dt.date().day());
    else if (part == QLatin1String("weekday") || part == QLatin1String("dw"))
        sqlite3_result_int(ctx, dt.date().dayOfWeek() % 7 + 1);
    else if (part == QLatin1String("hour") || part == QLatin1String("hh"))
        sqlite3_result_int(ctx, dt.time().hour());
    else if (part == QLatin1String("minute") || part == QLatin1String("mi"))
        sqlite3_result_int(ctx, dt.time().minute());
    else
        resultError(ctx,
                    QStringLiteral("Embedded OLM server: unsupported date part '%1'").arg(part));
}

void datepartFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 2)
        return resultError(ctx, QStringLiteral("DATEPART takes two arguments"));
    datepart(ctx, textArg(argv[0]), argv[1]);
}

// The part is a template argument, so one function serves YEAR, MONTH and DAY; the constexpr
// arrays below give those arguments the linkage a template needs.
template <const char *Part> void partFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    datepart(ctx, QLatin1String(Part), argv[0]);
}
constexpr char kYear[] = "year";
constexpr char kMonth[] = "month";
constexpr char kDay[] = "day";

void lenFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto *s = sqlite3_value_text(argv[0]);
    int bytes = sqlite3_value_bytes(argv[0]);
    // Only trailing spaces are dropped, as LEN does; leading ones count.
    while (bytes > 0 && s[bytes - 1] == ' ')
        --bytes;
    qint64 chars = 0;
    for (int i = 0; i < bytes; ++i)
        chars += (s[i] & 0xC0) != 0x80;
    sqlite3_result_int64(ctx, chars);
}

void datalengthFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // The byte count of the value's UTF-8 text: "ёж" gives 4.
    sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
}

void charindexFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2 || anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // The optional start is 1-based and anything below 1 counts as 1. CHARINDEX('b', 'abcb') gives
    // 2, and with start 3 it gives 4.
    const int from = argc > 2 ? qMax(1, sqlite3_value_int(argv[2])) - 1 : 0;
    // indexOf gives -1 when the text is not found, so the result is 0; the search ignores case.
    sqlite3_result_int64(ctx,
                         textArg(argv[1]).indexOf(textArg(argv[0]), from, Qt::CaseInsensitive) + 1);
}

void leftFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    // A negative count is taken as 0, giving an empty text; RIGHT below does the same.
    resultText(ctx, textArg(argv[0]).left(qMax(0, sqlite3_value_int(argv[1]))));
}

void rightFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).right(qMax(0, sqlite3_value_int(argv[1]))));
}

void upperFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toUpper());
}

void lowerFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toLower());
}

void concatFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    QByteArray out;
    // NULL arguments are skipped, so CONCAT(NULL, 'a') gives 'a' and all-NULL arguments give an
    // empty text, not NULL.
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL)
            out.append(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])),
                       sqlite3_value_bytes(argv[i]));
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

template <double (*F)(double)> void mathFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // An integer, or a text that reads as one, comes back as an integer, so FLOOR(5) stays 5. Any
    // other value goes through F as a double: FLOOR(2.5) gives 2.0.
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    sqlite3_result_double(ctx, F(sqlite3_value_double(argv[0])));
}
double floorOf(double d)
{
    return std::floor(d);
}
double ceilOf(double d)
{
    return std::ceil(d);
}

void powerFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    // The result is always a double: POWER(2, 3) gives 8.0.
    sqlite3_result_double(ctx,
                          std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])));
}

} // namespace

namespace {

struct OptionBit
{
    // The option's upper-case name and its bit in @@OPTIONS; options listed with 0 are known but
    // add no bit.
    const char *name;
    quint32 bit;
};

const OptionBit kOptionBits[] = {
    {"DISABLE_DEF_CNST_CHK", 1},
    {"IMPLICIT_TRANSACTIONS", 2},
    {"CURSOR_CLOSE_ON_COMMIT", 4},
    {"ANSI_WARNINGS", 8},
    {"ANSI_PADDING", 16},
    {"ANSI_NULLS", 32},
    {"ARITHABORT", 64},
    {"ARITHIGNORE", 128},
    {"QUOTED_IDENTIFIER", 256},
    {"NOCOUNT", 512},
    {"ANSI_NULL_DFLT_ON", 1024},
    {"ANSI_NULL_DFLT_OFF", 2048},
    {"CONCAT_NULL_YIELDS_NULL", 4096},
    {"NUMERIC_ROUNDABORT", 8192},
    {"XACT_ABORT", 16384},
    {"ANSI_DEFAULTS", 0},
    {"FMTONLY", 0},
    {"NOEXEC", 0},
    {"STATISTICS", 0},
    {"SHOWPLAN_ALL", 0},
    {"SHOWPLAN_TEXT", 0},
    {"FORCEPLAN", 0},
    {"PARSEONLY", 0},
};

// @@OPTIONS and @@TRANCOUNT of the session.
void sessionValueFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *session = static_cast<Session *>(sqlite3_user_data(ctx));
    // The name is matched in lower case exactly; a name not listed gives NULL.
    const QString name = textArg(argv[0]);
    if (name == QLatin1String("options"))
        return sqlite3_result_int64(ctx, session->options);
    if (name == QLatin1String("trancount"))
        return sqlite3_result_int64(ctx, session->tranCount);
    if (name == QLatin1String("spid"))
        return sqlite3_result_int64(ctx, session->processId);
    if (name == QLatin1String("servername"))
        return resultText(ctx, QSysInfo::machineHostName());
    if (name == QLatin1String("version"))
        return resultText(
            ctx, QStringLiteral("zelk-server %1: the embedded stand-in of the OLM database, "
                                "answering as SQL Server 2016 does")
                     .arg(QLatin1String(kProductVersion)));
    if (name == QLatin1String("db_name"))
        return resultText(ctx, session->database);
    if (name == QLatin1String("schema_name"))
        return resultText(ctx, QStringLiteral("dbo"));
    if (name == QLatin1String("user_name"))
        return resultText(ctx, session->owner ? QStringLiteral("dbo") : session->login);
    if (name == QLatin1String("suser_sname"))
        return resultText(ctx, session->login.isEmpty() ? QStringLiteral("sa") : session->login);
    sqlite3_result_null(ctx);
}

// SERVERPROPERTY(name): what drivers and tools ask of the server at connect; NULL for a
// property it does not know, as SQL Server answers.
void serverPropertyFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Property names are matched without regard to case.
    const QString name = textArg(argv[0]).toLower();
    if (name == QLatin1String("productversion"))
        return resultText(ctx, QLatin1String(kProductVersion));
    if (name == QLatin1String("productmajorversion"))
        return resultText(ctx, QStringLiteral("13"));
    if (name == QLatin1String("productlevel"))
        return resultText(ctx, QStringLiteral("SP1"));
    if (name == QLatin1String("edition"))
        return resultText(ctx, QStringLiteral("Developer Edition (64-bit)"));
    if (name == QLatin1String("engineedition"))
        return sqlite3_result_int(ctx, 3);
    if (name == QLatin1String("servername") || name == QLatin1String("machinename"))
        return resultText(ctx, QSysInfo::machineHostName());
    if (name == QLatin1String("collation"))
        return resultText(ctx, QStringLiteral("Cyrillic_General_CI_AS"));
    if (name == QLatin1String("isintegratedsecurityonly"))
        return sqlite3_result_int(ctx, 0);
    sqlite3_result_null(ctx);
}

// The next code point of UTF-8 text at *at (advanced past it); malformed bytes stand for
// themselves.
char32_t nextCodePoint(const unsigned char *text, int size, int *at)
{
    const unsigned char c = text[(*at)++];
    // The lead byte tells how many continuation bytes follow. Decoding stops early at a byte that
    // is no continuation or at the end: D1 91 gives (0x11 << 6) | 0x11 = 0x451, ё.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : more == 1 ? c & 0x1F : c;
    while (more-- > 0 && *at < size && (text[*at] & 0xC0) == 0x80)
        cp = (cp << 6) | (text[(*at)++] & 0x3F);
    return cp;
}

// Where a character sorts in Cyrillic_General_CI_AS: a capital as its small letter, and ё
// right after е (Ё after Е), before ж; every other character by its code point.
quint32 collationWeight(char32_t cp)
{
    // Weights are twice the folded code point, which leaves odd weights free to place ё between
    // two letters: 'A' and 'a' both weigh 'a' * 2.
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z' ? cp + 32 : cp) * 2;
    // А-Я (0x410-0x42F) become а-я, and 0x400-0x40F become 0x450-0x45F, so Ё (0x401) folds to ё
    // (0x451).
    if (cp >= 0x410 && cp <= 0x42F) // А-Я
        cp += 0x20;
    else if (cp >= 0x400 && cp <= 0x40F) // Ѐ-Џ, Ё among them
        cp += 0x50;
    else if (cp <= 0xFFFF)
        cp = QChar::toLower(cp);
    if (cp == 0x451) // ё
        return 0x435 * 2 + 1;
    return cp * 2;
}

// The database's collation, Cyrillic_General_CI_AS: case-insensitive, accent-sensitive.
int collationCompare(void *, int sizeA, const void *a, int sizeB, const void *b)
{
    const auto *x = static_cast<const unsigned char *>(a);
    const auto *y = static_cast<const unsigned char *>(b);
    int i = 0;
    int j = 0;
    // Characters are compared one by one and the first difference decides: "Ёж" sorts after "ежа",
    // because Ё weighs 0x86B against е's 0x86A.
    while (i < sizeA && j < sizeB) {
        const quint32 wx = collationWeight(nextCodePoint(x, sizeA, &i));
        const quint32 wy = collationWeight(nextCodePoint(y, sizeB, &j));
        if (wx != wy)
            return wx < wy ? -1 : 1;
    }
    // When one text runs out first, it sorts first: 1 when a has characters left, -1 when b has,
    // and 0 when both end together, as "АБ" and "аб" do.
    return (i < sizeA) - (j < sizeB);
}

} // namespace

quint32 sessionOptionBit(const QString &upperName)
{
    // Only an exact upper-case match counts; an unknown name gives 0, the same as a known option
    // without a bit.
    for (const OptionBit &o : kOptionBits)
        if (upperName == QLatin1String(o.name))
            return o.bit;
    return 0;
}

bool isSessionOption(const QString &upperName)
{
    // Tells a known option whose bit is 0 apart from an unknown name, which sessionOptionBit
    // cannot.
    for (const OptionBit &o : kOptionBits)
        if (upperName == QLatin1String(o.name))
            return true;
    return false;
}

void install(sqlite3 *db, Session *session)
{
    struct Entry
    {
        const char *name;
        int args;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
        bool deterministic;
    };
    // An argument count of -1 accepts any count. The functions whose result depends on the
    // session, the clock or cached state are registered as non-deterministic, so SQLite does not
    // fold their calls into one.
    const Entry entries[] = {
        {"olm_convert", -1, convertFunction, false},
        {"olm_divisor", 1, divisorFunction, true},
        {"olm_recursion", 2, recursionFunction, true},
        {"olm_add", 2, addFunction<false>, true},
        {"olm_sub", 2, addFunction<true>, true},
        {"olm_mul", 2, productFunction<false>, true},
        {"olm_div", 2, productFunction<true>, true},
        {"olm_getdate", 0, getdateFunction, false},
        {"olm_storedate", -1, storeDateFunction, false},
        {"olm_isstored", 2, isStoredFunction, true},
        {"raiserror", -1, raiserrorFunction, false},
        {"olm_dateadd", -1, dateaddFunction, false},
        {"olm_datediff", -1, datediffFunction, false},
        {"olm_datepart", -1, datepartFunction, false},
        {"olm_year", 1, partFunction<kYear>, false},
        {"olm_month", 1, partFunction<kMonth>, false},
        {"olm_day", 1, partFunction<kDay>, false},
        {"olm_len", 1, lenFunction, true},
        {"olm_datalength", 1, datalengthFunction, true},
        {"olm_charindex", -1, charindexFunction, true},
        {"olm_left", 2, leftFunction, true},
        {"olm_right", 2, rightFunction, true},
        {"olm_upper", 1, upperFunction, true},
        {"olm_lower", 1, lowerFunction, true},
        {"olm_concat", -1, concatFunction, true},
        {"olm_floor", 1, mathFunction<floorOf>, true},
        {"olm_ceiling", 1, mathFunction<ceilOf>, true},
        {"olm_power", 2, powerFunction, true},
        {"olm_session", 1, sessionValueFunction, false},
        {"olm_serverproperty", 1, serverPropertyFunction, false},
    };
    // SQLITE_INNOCUOUS lets these functions also run in views, triggers and schema expressions
    // when SQLite restricts which functions may run there.
    for (const Entry &e : entries)
        sqlite3_create_function_v2(db, e.name, e.args,
                                   SQLITE_UTF8 | SQLITE_INNOCUOUS |
                                       (e.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   session, e.fn, nullptr, nullptr, nullptr);
    // The collation needs no context and no destructor.
    sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, collationCompare, nullptr);
}

QDateTime parseDate(const QString &input, DateOrder order, bool *ok)
{
    *ok = false;
    const QString text = input.trimmed();
    // Three forms are tried in order: year-first with '-' and an optional time, eight digits
    // yyyyMMdd, and three fields split by '.', '/' or '-' with an optional time.
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ "
                       "T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression general(
        QStringLiteral("^(\\d{1,4})[./-](\\d{1,2})[./-](\\d{1,4})(?:[ "
                       "T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?)?$"));
    int y = 0, mo = 0, d = 0;
    QRegularExpressionMatch m = iso.match(text);
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else if ((m = compact.match(text)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else if ((m = general.match(text)).hasMatch()) {
        const int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
        // A four-digit first field always means year first; otherwise the order decides, so
        // "31.08.27" under Dmy gives day 31, month 8 and year 27.
        if (m.captured(1).size() == 4)
            y = a, mo = b, d = c;
        else if (order == DateOrder::Dmy)
            d = a, mo = b, y = c;
        else if (order == DateOrder::Mdy)
            mo = a, d = b, y = c;
        else
            y = a, mo = b, d = c;
        // Two-digit years below 50 are 20xx and the rest 19xx: 27 gives 2027 and 85 gives 1985.
        if (y < 100)
            y += y < 50 ? 2000 : 1900;
    } else {
        return {};
    }
    const QDate date(y, mo, d);
    // A date that does not exist, such as 2027-02-30, fails the whole parse.
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    if (m.lastCapturedIndex() >= 4 && !m.captured(4).isEmpty()) {
        // Fractions are padded or cut to milliseconds: ".5" gives 500 and ".1234567" gives 123.
        // Missing seconds read as 0.
        const QString fraction = (m.captured(7) + QLatin1String("000")).left(3);
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     fraction.toInt());
        if (!time.isValid())
            return {};
    }
    *ok = true;
    return QDateTime(date, time);
}

} // namespace SqlFunctions
