#pragma once

#include <QString>

// Text spliced into a statement between single quotes: every quote inside is doubled, so the
// server receives exactly the text that was typed and nothing typed can end the literal.
inline QString sqlEscape(QString text)
{
    return text.replace(QLatin1Char('\''), QLatin1String("''"));
}
