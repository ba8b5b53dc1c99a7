/*
 * Formats values as SQL text: integers and hours as plain numbers, null or invalid values as empty
 * text, and dates in fixed formats.
 */
#include "sqltext.h"

#include <QDateTime>
#include <QLocale>

QString sqlInteger(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    return QString::number(value.toLongLong());
}

QString sqlHours(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    bool ok = false;
    const double hours = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    // Shortest form that reads back as the same double, so 7.5 gives "7.5" and 8.0 gives "8".
    return QString::number(hours, 'f', QLocale::FloatingPointShortest);
}

QString sqlTypedHours(const QString &typed)
{
    QString text = typed.trimmed();
    // Typed "7,5" becomes 7.5; text that still parses as no number comes back exactly as typed.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double hours = QLocale::c().toDouble(text, &ok);
    return ok ? sqlHours(hours) : typed;
}

QString sqlNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

QString sqlDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}
