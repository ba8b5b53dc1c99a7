#pragma once

#include <QString>
#include <QVariant>

class QDate;

// The one place where values become text inside a statement. Every statement is composed as
// text (the server's plan cache and the statement trace see it as sent), so how a key, hours
// or a date reads in it must not depend on the workstation's regional settings.

// Text spliced into a statement between single quotes: every quote inside is doubled, so the
// server receives exactly the text that was typed and nothing typed can end the literal.
inline QString sqlEscape(QString text)
{
    return text.replace(QLatin1Char('\''), QLatin1String("''"));
}

// A key or a count read from a list or a selector, as a decimal integer; empty for null, which
// the server then refuses where a statement is sent with it.
QString sqlInteger(const QVariant &value);

// Hours as a number with a decimal point and without trailing zeros ("36", "1.5"); empty for
// null. Something that is no number is passed on as its text and the server refuses it.
QString sqlHours(const QVariant &value);

// Hours as the user typed them, possibly with a decimal comma ("1,5"), as sqlHours writes
// them. Text that is no number is passed on as it stands and the server refuses it.
QString sqlTypedHours(const QString &typed);

// The current date and time in ISO 8601 with a "T" ("2026-12-13T10:15:07"), which the server
// reads the same under every DATEFORMAT.
QString sqlNow();

// A date day first ("13.12.2026"), as the session reads it after SET DATEFORMAT dmy at sign-in.
QString sqlDate(const QDate &date);
