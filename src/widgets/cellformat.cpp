/*
 * Turns field values into the text grids show, and decides when two values are the same to the
 * user. sameCellValue first folds empty text and invalid variants into one null through
 * normalizedCellValue, then compares numbers by value and falls back to text.
 */
#include "cellformat.h"

#include <QDateTime>

#include <cmath>

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    // Bool counts as a number, so true and 1 compare equal.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

QString formatNumber(double value)
{
    // Negative zero also compares equal to 0.0 here; infinities and NaN show as 0 as well.
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    // Fifteen significant digits hide the binary noise of sums such as 0.1 + 0.2; the decimal
    // separator is the Russian comma, as people here read and type it.
    QString text = QString::number(value, 'g', 15);
    // 'g' switches to exponent form past 15 integer digits or for tiny values; 'f' with no
    // decimals writes 1e20 as the full twenty-one digits and 1e-7 as 0.
    if (text.contains(QLatin1Char('e')))
        text = QString::number(value, 'f', 0);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString formatCellValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight is taken as no time at all.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    default:
        return value.toString();
    }
}

QVariant normalizedCellValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return {};
    return value;
}

bool sameCellValue(const QVariant &a, const QVariant &b)
{
    const QVariant x = normalizedCellValue(a);
    const QVariant y = normalizedCellValue(b);
    if (!x.isValid() || !y.isValid())
        return x.isValid() == y.isValid();
    if (isNumber(x) && isNumber(y))
        return x.toDouble() == y.toDouble();
    if (isNumber(x) != isNumber(y)) {
        // A key typed as text against a stored number.
        bool ok = false;
        // The text side is trimmed and parsed, so " 7 " equals the int 7; text that does not parse
        // never equals a number.
        const double d = (isNumber(x) ? y : x).toString().trimmed().toDouble(&ok);
        return ok && d == (isNumber(x) ? x : y).toDouble();
    }
    // Otherwise equal values, or values of different types that read as the same text.
    return x == y || x.toString() == y.toString();
}
