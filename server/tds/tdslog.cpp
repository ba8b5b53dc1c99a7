/*
 * Writes server log lines under lcTds and makes client-chosen text fit to appear in them.
 */
#include "tdslog.h"

Q_LOGGING_CATEGORY(lcTds, "zelk-server")

namespace TdsLog {

void note(const QString &text)
{
    qCInfo(lcTds, "%s", qPrintable(text));
}

QString printable(const QString &text)
{
    constexpr qsizetype kLongest = 64;
    QString out = text.left(kLongest);
    for (QChar &c : out)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('?');
    // The ellipsis marks only text that was cut at 64 characters.
    if (text.size() > kLongest)
        out += QStringLiteral("...");
    return out;
}

} // namespace TdsLog
