/*
 * Checks numbers entered into grid cells against a field type and optional column bounds, giving
 * either a typed value or a refusal message. readTypedNumber parses the text and passes the number
 * to typedNumberRefusal, which putBack also calls for stored values. Both rely on
 * TypedNumberRule's lowest and highest, which fall back to the type's range when no bound is set.
 */
#include "typedvalue.h"

#include "cellformat.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

double TypedNumberRule::lowest() const
{
    // A column bound replaces the type's limit entirely, even when it is wider.
    if (minimum)
        return *minimum;
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        return std::numeric_limits<qint32>::min();
    case FieldType::SmallInt:
        return std::numeric_limits<qint16>::min();
    case FieldType::Word:
        return 0;
    case FieldType::LargeInt:
        return -9007199254740992.0; // 2^53: every whole number below it is exact in a double
    default:
        // Float and other types are bounded only by the largest finite double.
        return -std::numeric_limits<double>::max();
    }
}

double TypedNumberRule::highest() const
{
    if (maximum)
        return *maximum;
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        return std::numeric_limits<qint32>::max();
    case FieldType::SmallInt:
        return std::numeric_limits<qint16>::max();
    case FieldType::Word:
        return std::numeric_limits<quint16>::max();
    case FieldType::LargeInt:
        return 9007199254740992.0;
    default:
        return std::numeric_limits<double>::max();
    }
}

QString typedNumberRefusal(double value, const TypedNumberRule &rule, const QString &caption,
                           const QString &shown)
{
    const auto refuse = [&](const QString &what) {
        return QStringLiteral("%1: «%2» — %3").arg(caption, shown, what);
    };
    // Wholeness is checked first, so 2.5 in an Integer column is refused as not whole even if it
    // is also out of range.
    if (isIntegerType(rule.type) && value != std::trunc(value))
        return refuse(QStringLiteral("нужно целое число."));
    if (value < rule.lowest())
        return refuse(QStringLiteral("не может быть меньше %1.").arg(formatNumber(rule.lowest())));
    if (value > rule.highest())
        return refuse(QStringLiteral("не может быть больше %1.").arg(formatNumber(rule.highest())));
    return {};
}

TypedNumber readTypedNumber(const QString &text, const TypedNumberRule &rule,
                            const QString &caption)
{
    const QString typed = text.trimmed();
    // Empty text gives a null value and no refusal, so clearing the cell is allowed.
    if (typed.isEmpty())
        return {};
    const auto refuse = [&](const QString &what) {
        return TypedNumber{{}, QStringLiteral("%1: «%2» — %3").arg(caption, typed, what)};
    };
    // A comma or a point as the decimal separator; no thousands separators, no exponent: what a
    // person types for hours and counts.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+([.,][0-9]*)?$"));
    // For example, "12," and "-3.5" pass, while ",5", "1 000" and "1e3" are refused.
    if (!number.match(typed).hasMatch())
        return refuse(QStringLiteral("не число."));
    QString plain = typed;
    // After the pattern check there is at most one separator, so turning a comma into a point
    // leaves one decimal point for the C locale.
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(v))
        return refuse(QStringLiteral("не число."));
    const QString refusal = typedNumberRefusal(v, rule, caption, typed);
    if (!refusal.isEmpty())
        return {{}, refusal};
    const bool whole = isIntegerType(rule.type);
    if (!whole)
        return {QVariant(v), {}};
    // The range check has already passed, so these conversions stay within the type: LargeInt
    // within ±2^53, and the rest within int.
    if (rule.type == FieldType::LargeInt)
        return {QVariant(qint64(v)), {}};
    return {QVariant(int(v)), {}};
}
