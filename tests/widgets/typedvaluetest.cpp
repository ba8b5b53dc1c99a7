// What a user types into a number cell, read against the column's type and range.

#include "widgets/typedvalue.h"

#include <gtest/gtest.h>

namespace {

// Reads each typed text with readTypedNumber against a column type and optional bounds, and checks
// both the value and the refusal text. The refusal names the column and quotes the input as typed.
// Comma and point both mark decimals and outer spaces are dropped, but an exponent or an inner
// space is refused as not a number. An empty text reads as no value and no refusal.
TEST(TypedNumberTest, EachTypedTextIsReadOrRefusedByName)
{
    const struct
    {
        const char *typed;
        FieldType type;
        // An absent bound leaves the type's own range: up to 2147483647 for Integer and 0 to 65535
        // for Word, while LargeInt takes 99999999999.
        std::optional<double> minimum;
        std::optional<double> maximum;
        QVariant value;
        const char *refusal;
    } cases[] = {
        {"", FieldType::Float, 0.0, 9999.0, QVariant(), ""},
        {" 40,5 ", FieldType::Float, 0.0, 9999.0, QVariant(40.5), ""},
        {"40.5", FieldType::Float, 0.0, 9999.0, QVariant(40.5), ""},
        {"9999", FieldType::Float, 0.0, 9999.0, QVariant(9999.0), ""},
        {"-5", FieldType::Float, 0.0, 9999.0, QVariant(),
         "Лекционные: «-5» — не может быть меньше 0."},
        {"1e12", FieldType::Float, 0.0, 9999.0, QVariant(), "Лекционные: «1e12» — не число."},
        {"10000", FieldType::Float, 0.0, 9999.0, QVariant(),
         "Лекционные: «10000» — не может быть больше 9999."},
        {"abc", FieldType::Float, 0.0, 9999.0, QVariant(), "Лекционные: «abc» — не число."},
        {"1 500", FieldType::Float, 0.0, 9999.0, QVariant(), "Лекционные: «1 500» — не число."},
        {"0,5", FieldType::Float, 0.5, 9999.5, QVariant(0.5), ""},
        {"0,25", FieldType::Float, 0.5, 9999.5, QVariant(),
         "Лекционные: «0,25» — не может быть меньше 0,5."},
        // Whole columns: no fractions, and nothing the field cannot hold (it would wrap around).
        {"25", FieldType::Integer, 0.0, 9999.0, QVariant(25), ""},
        {"2,5", FieldType::Integer, 0.0, 9999.0, QVariant(),
         "Лекционные: «2,5» — нужно целое число."},
        {"99999999999",
         FieldType::Integer,
         {},
         {},
         QVariant(),
         "Лекционные: «99999999999» — не может быть больше 2147483647."},
        {"-3", FieldType::Word, {}, {}, QVariant(), "Лекционные: «-3» — не может быть меньше 0."},
        {"70000",
         FieldType::Word,
         {},
         {},
         QVariant(),
         "Лекционные: «70000» — не может быть больше 65535."},
        {"99999999999", FieldType::LargeInt, {}, {}, QVariant(qint64(99999999999)), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const TypedNumber read =
            readTypedNumber(QString::fromUtf8(c.typed), {c.type, c.minimum, c.maximum},
                            QStringLiteral("Лекционные"));
        // Accepted cases expect an empty refusal and refused ones an invalid value, so a case
        // never has both.
        EXPECT_EQ(read.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(read.value, c.value);
    }
}

} // namespace
