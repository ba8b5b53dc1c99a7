/*
 * Scans the text once, left to right, with one index i, turning each lexical unit into an SqlToken
 * and throwing DbError at the first character it cannot place. Two flags, space and lineStart,
 * record what came before the next token; push copies them into it and clears them. Each token's
 * end offset is filled in lazily, either when the loop next comes round or when the text runs out.
 * String literals and quoted names share one helper that undoes doubled delimiters, so their
 * content arrives without quotes.
 */
#include "sqltokenizer.h"

#include "base/dberror.h"

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// Once a word has started it may go on with digits, '$', '#' and '@', so a1$#@ reads as one word.
bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c == QLatin1Char('#') || c == QLatin1Char('@');
}

// Characters SQLite would read differently from SQL Server, or not at all: a NUL ends its
// statement early, a backtick quotes a name, ':' and '$' bind parameters.
bool isControl(QChar c)
{
    // Tab, new line and carriage return pass as white space; every other character below U+0020,
    // and DEL, counts as control.
    return (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r')) ||
           c.unicode() == 0x7f;
}

[[noreturn]] void incorrectSyntax(const QString &near)
{
    throw DbError(QStringLiteral("Incorrect syntax near '%1'.").arg(near));
}

// Quotes at most 30 characters from the opening delimiter, with white space collapsed, so the
// message stays short.
[[noreturn]] void unterminated(const char *what, const QString &text, int at)
{
    throw DbError(QStringLiteral("Embedded OLM server: unterminated %1 near '%2'")
                      .arg(QLatin1String(what), text.mid(at, 30).simplified()));
}

} // namespace

SqlTokens SqlTokenizer::tokenize(const QString &text)
{
    SqlTokens tokens;
    const int n = int(text.size());
    int i = 0;
    bool space = false;
    bool lineStart = true;
    // Leaves end at -1; the main loop sets it on its next pass.
    auto push = [&](SqlToken::Kind kind, QString value, int at) {
        SqlToken t;
        t.kind = kind;
        t.text = std::move(value);
        t.position = at;
        t.spaceBefore = space;
        t.lineStart = lineStart;
        tokens.append(std::move(t));
        space = false;
        lineStart = false;
    };
    // Reads a run delimited by 'close', where a doubled close stands for itself.
    auto delimited = [&](int start, QChar close, const char *what) {
        QString value;
        int j = start;
        for (;;) {
            // Running out of text before the close fails; start - 1 points the message at the
            // opening delimiter.
            if (j >= n)
                unterminated(what, text, start - 1);
            if (text[j] == close) {
                // Two closes in a row stand for one close inside the content, so 'it''s' yields
                // it's.
                if (j + 1 < n && text[j + 1] == close) {
                    value += close;
                    j += 2;
                    continue;
                }
                break;
            }
            // Control characters are refused inside quoted names but kept inside string literals.
            if (close != QLatin1Char('\'') && isControl(text[j]))
                incorrectSyntax(value.left(30));
            value += text[j++];
        }
        // Leaves i just past the closing delimiter.
        i = j + 1;
        return value;
    };

    while (i < n) {
        // Every branch that pushes a token loops straight back here with i just past it, so end
        // lands on the token's last character plus one, before any white space that follows.
        if (!tokens.isEmpty() && tokens.last().end < 0)
            tokens.last().end = i;
        const QChar c = text[i];
        // A new line marks the next token both as first of its line and as preceded by space.
        if (c == QLatin1Char('\n')) {
            lineStart = true;
            space = true;
            ++i;
            continue;
        }
        // Outside quotes a control character is an error, reported by its code point as four hex
        // digits.
        if (isControl(c))
            throw DbError(
                QStringLiteral(
                    "Incorrect syntax: the character U+%1 is not allowed outside a string literal.")
                    .arg(c.unicode(), 4, 16, QLatin1Char('0')));
        if (c.isSpace()) {
            space = true;
            ++i;
            continue;
        }
        // A -- comment stops at the new line but leaves it for the next pass, so the next token
        // still gets its line start.
        if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            space = true;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                unterminated("comment", text, i);
            i = end + 2;
            space = true;
            continue;
        }
        const int at = i;
        // N directly followed by a quote is a Unicode literal; its token holds only the content,
        // like a plain literal, while its position points at the N.
        if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n &&
            text[i + 1] == QLatin1Char('\'')) {
            i += 2;
            push(SqlToken::String, delimited(i, QLatin1Char('\''), "string"), at);
            continue;
        }
        if (c == QLatin1Char('\'')) {
            ++i;
            push(SqlToken::String, delimited(i, QLatin1Char('\''), "string"), at);
            continue;
        }
        if (c == QLatin1Char('[')) {
            ++i;
            push(SqlToken::Quoted, delimited(i, QLatin1Char(']'), "quoted name"), at);
            continue;
        }
        if (c == QLatin1Char('"')) {
            ++i;
            push(SqlToken::Quoted, delimited(i, QLatin1Char('"'), "quoted name"), at);
            continue;
        }
        if (isNameStart(c)) {
            int j = i + 1;
            while (j < n && isNamePart(text[j]))
                ++j;
            push(SqlToken::Word, text.mid(i, j - i), at);
            i = j;
            continue;
        }
        // The @ or # prefix stays in the text. Because both are also name parts, @@x and ##t are
        // read whole. A lone @ or # fails.
        if (c == QLatin1Char('@') || c == QLatin1Char('#')) {
            int j = i + 1;
            while (j < n && (isNamePart(text[j])))
                ++j;
            if (j == i + 1)
                throw DbError(QStringLiteral("Embedded OLM server: unexpected '%1' near '%2'")
                                  .arg(c)
                                  .arg(text.mid(i, 30).simplified()));
            push(c == QLatin1Char('@') ? SqlToken::Variable : SqlToken::TempName,
                 text.mid(i, j - i), at);
            i = j;
            continue;
        }
        // A number is a run of digits and dots. An exponent is taken only when digits follow the e
        // and its optional sign, so 1e reads as the number 1 and then the word e.
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && text[i + 1].isDigit())) {
            int j = i;
            while (j < n && (text[j].isDigit() || text[j] == QLatin1Char('.')))
                ++j;
            if (j < n && (text[j] == QLatin1Char('e') || text[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && text[k].isDigit()) {
                    j = k;
                    while (j < n && text[j].isDigit())
                        ++j;
                }
            }
            push(SqlToken::Number, text.mid(i, j - i), at);
            i = j;
            continue;
        }
        if (c == QLatin1Char('?')) {
            push(SqlToken::Placeholder, QStringLiteral("?"), at);
            ++i;
            continue;
        }
        // Two-character operators are tried before single characters, so <> is one token rather
        // than < then >.
        static const char *const pairs[] = {"<>", "<=", ">=", "!=", "!<", "!>", "||",
                                            "==", "+=", "-=", "*=", "/=", "::"};
        bool paired = false;
        if (i + 1 < n) {
            for (const char *p : pairs) {
                if (text[i] == QLatin1Char(p[0]) && text[i + 1] == QLatin1Char(p[1])) {
                    push(SqlToken::Symbol, text.mid(i, 2), at);
                    i += 2;
                    paired = true;
                    break;
                }
            }
        }
        if (paired)
            continue;
        static const QString symbols = QStringLiteral("(),.;+-*/%=<>!&|^~");
        // Any other character, such as a backtick, a lone ':' or a lone '$', is a syntax error.
        if (!symbols.contains(c))
            incorrectSyntax(QString(c));
        push(SqlToken::Symbol, QString(c), at);
        ++i;
    }
    // No later pass set the last token's end, so it is the end of the text.
    if (!tokens.isEmpty() && tokens.last().end < 0)
        tokens.last().end = n;
    return tokens;
}
