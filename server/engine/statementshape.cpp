/*
 * Rewrites a batch so that each numeric or string literal forming the whole right side of a column
 * comparison becomes '?', and records that literal's value, so batches that differ only in those
 * values produce one text. `of` walks the tokens once, copying the untouched stretches of the
 * original text and filling `values` in text order. In `values`, the batch's own placeholders
 * appear as invalid entries. `bind` later fills those gaps with the caller's parameters, in order.
 */
#include "statementshape.h"

#include "sqltokenizer.h"

namespace {

// True only for a Symbol token spelling one of the seven comparison operators. A word operator
// such as LIKE or IN never matches, so its literal stays in the text.
bool isComparison(const SqlToken &token)
{
    static const char *const operators[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
    if (token.kind != SqlToken::Symbol)
        return false;
    for (const char *op : operators)
        if (token.text == QLatin1String(op))
            return true;
    return false;
}

// Running past the last token counts as an end, so a literal that closes the batch, as in "id =
// 7", still qualifies.
bool endsOperand(const SqlTokens &t, int at)
{
    if (at >= t.size())
        return true;
    const SqlToken &token = t[at];
    if (token.isSymbol(QLatin1String(")")) || token.isSymbol(QLatin1String(",")) ||
        token.isSymbol(QLatin1String(";")))
        return true;
    static const char *const words[] = {"AND", "OR", "THEN", "WHERE", "ORDER", "GROUP", "HAVING"};
    for (const char *word : words)
        if (token.isWord(QLatin1String(word)))
            return true;
    return false;
}

// The value a numeric literal is in SQLite: an integer or a real; nothing for the others
// (exponents, integers beyond 64 bits), which stay in the text.
QVariant numberValue(const QString &text)
{
    // Any character other than a digit or '.' gives an invalid value, for example an exponent 'e'.
    // "12" gives qint64 12, "2.5" gives double 2.5, "1.2.3" has two dots and gives nothing, and a
    // 20-digit integer fails toLongLong and gives nothing.
    int dots = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.'))
            ++dots;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    }
    bool ok = false;
    if (dots == 0) {
        const qint64 n = text.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    const double d = text.toDouble(&ok);
    return ok && dots == 1 ? QVariant(d) : QVariant();
}

} // namespace

StatementShape StatementShape::of(const QString &sql)
{
    const SqlTokens t = SqlTokenizer::tokenize(sql);
    StatementShape shape;
    int from = 0; // of sql, copied up to the next replaced literal
    for (int i = 0; i < t.size(); ++i) {
        // Invalid entries hold the places of the batch's own placeholders, so that bind can
        // interleave the caller's values with the literals in text order.
        if (t[i].kind == SqlToken::Placeholder) {
            shape.values.append(QVariant());
            ++shape.placeholders;
            continue;
        }
        // Looks back two tokens: the comparison must be at i-1 and a bare or bracketed name at
        // i-2. In "t.name <> 'x'" that name is "name", and i < 2 guards the look-back.
        if ((t[i].kind != SqlToken::Number && t[i].kind != SqlToken::String) || i < 2 ||
            !isComparison(t[i - 1]) ||
            (t[i - 2].kind != SqlToken::Word && t[i - 2].kind != SqlToken::Quoted) ||
            !endsOperand(t, i + 1))
            continue;
        const QVariant value =
            t[i].kind == SqlToken::String ? QVariant(t[i].text) : numberValue(t[i].text);
        if (!value.isValid())
            continue;
        // Copies the original text between the previous replaced literal and this one, so spacing
        // and comments survive unchanged.
        shape.text += QStringView(sql).mid(from, t[i].position - from);
        shape.text += QLatin1Char('?');
        from = t[i].end;
        shape.values.append(value);
    }
    // When no literal was replaced, an empty shape is returned even if the batch had its own
    // placeholders.
    if (from == 0)
        return {};
    shape.text += QStringView(sql).mid(from);
    return shape;
}

QVariantList StatementShape::bind(const QVariantList &params) const
{
    QVariantList bound;
    bound.reserve(values.size());
    qsizetype next = 0;
    for (const QVariant &value : values)
        bound.append(value.isValid() ? value : params[next++]);
    return bound;
}
