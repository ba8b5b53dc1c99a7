// Values as they read inside a statement: keys, hours and dates, the same on every workstation.

#include "db/sqltext.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// One expectation: a label shown if the check fails, the text the function under test produced,
// and the expected text as UTF-8.
struct TextCase
{
    const char *what;
    QString text;
    const char *expected;
};

// Each case runs under SCOPED_TRACE, so a failure names its label. EXPECT_EQ does not abort, so
// the later cases still run after one fails.
void expectTexts(std::initializer_list<TextCase> cases)
{
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected));
    }
}

// sqlInteger gives a float key with no fraction (7.0) as "7" and numeric text as it is. Both an
// untyped null and a typed null int give an empty string.
TEST(SqlText, KeysAreDecimalIntegersAndNullIsEmpty)
{
    expectTexts({
        {"an int", sqlInteger(QVariant(42)), "42"},
        {"a large key", sqlInteger(QVariant(qlonglong(5000000000))), "5000000000"},
        {"a negative key", sqlInteger(QVariant(-3)), "-3"},
        {"a key read as a float", sqlInteger(QVariant(7.0)), "7"},
        {"a key read as text", sqlInteger(QVariant(QStringLiteral("12"))), "12"},
        {"null", sqlInteger(QVariant()), ""},
        {"a typed null", sqlInteger(QVariant(QMetaType::fromType<int>())), ""},
    });
}

TEST(SqlText, HoursHaveADecimalPointAndNoTrailingZeros)
{
    // The default locale is saved, then set to Russian, whose decimal separator is a comma, so
    // output that depended on the locale would show a comma here. The saved locale is restored at
    // the end.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // sqlHours passes text that is not a number through unchanged. sqlTypedHours takes a comma or
    // a point, trims blanks and drops trailing zeros ("3,50" gives "3.5"), but returns unparseable
    // input exactly as typed, blanks included.
    expectTexts({
        {"whole hours", sqlHours(QVariant(36.0)), "36"},
        {"half an hour", sqlHours(QVariant(1.5)), "1.5"},
        {"an int", sqlHours(QVariant(4)), "4"},
        {"null", sqlHours(QVariant()), ""},
        {"no number", sqlHours(QVariant(QStringLiteral("abc"))), "abc"},
        {"typed with a comma", sqlTypedHours(QStringLiteral("1,5")), "1.5"},
        {"typed with a point", sqlTypedHours(QStringLiteral("2.25")), "2.25"},
        {"typed with blanks", sqlTypedHours(QStringLiteral(" 18 ")), "18"},
        {"typed trailing zeros", sqlTypedHours(QStringLiteral("3,50")), "3.5"},
        {"typed no number, as typed", sqlTypedHours(QStringLiteral(" x1")), " x1"},
    });
    QLocale::setDefault(before);
}

// Dates come out as day.month.year with zero padding, so 1 February 2027 gives "01.02.2027".
TEST(SqlText, DatesAreDayFirst)
{
    expectTexts({
        {"a day in December", sqlDate(QDate(2026, 12, 13)), "13.12.2026"},
        {"leading zeros", sqlDate(QDate(2027, 2, 1)), "01.02.2027"},
    });
}

} // namespace
