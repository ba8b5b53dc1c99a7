/*
 * Translates tokenized T-SQL statements into SQLite text. translate removes dbo qualifiers and
 * table hints, refuses unsupported constructs and string-literal names, and moves an INSERT's
 * OUTPUT list into a RETURNING clause. It then builds a Pass, which holds the tokens with every
 * parenthesis matched and the nesting limits checked, and writes it through emitRange. emitRange
 * hands each token to an emitter: '+' and '*' chains, SELECT and TOP, CASE, function calls,
 * variables and names. A Pass holds the output text and, through pointers, state shared with
 * nested passes for table-function bodies and for RETURNING: the placeholder counter, the names
 * seen, the functions reached and the total expanded size. createTable, alterTableAdd and
 * createIndex translate DDL through columnDefinition and the same emitters.
 */
#include "tsqltranslator.h"

#include "objectcatalog.h"
#include "recursionlimit.h"
#include "sqlfunctions.h"

#include "base/dberror.h"

#include <QSet>

#include <algorithm>

namespace {

// Words that never name a function or a column, so they end an operand.
const QSet<QString> &keywords()
{
    // Built once on first use; callers upper-case a word before looking it up, so every entry is
    // upper case.
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *w :
             {"SELECT",    "FROM",      "WHERE",     "AND",      "OR",         "NOT",
              "AS",        "ON",        "JOIN",      "LEFT",     "RIGHT",      "INNER",
              "OUTER",     "FULL",      "CROSS",     "GROUP",    "BY",         "ORDER",
              "HAVING",    "UNION",     "ALL",       "DISTINCT", "CASE",       "WHEN",
              "THEN",      "ELSE",      "END",       "IS",       "IN",         "EXISTS",
              "LIKE",      "BETWEEN",   "ASC",       "DESC",     "INTO",       "VALUES",
              "SET",       "UPDATE",    "DELETE",    "INSERT",   "TOP",        "LIMIT",
              "RETURNING", "OVER",      "PARTITION", "ESCAPE",   "EXCEPT",     "INTERSECT",
              "WITH",      "ANY",       "SOME",      "TABLE",    "REFERENCES", "KEY",
              "PRIMARY",   "UNIQUE",    "CHECK",     "DEFAULT",  "CONSTRAINT", "FOREIGN",
              "INDEX",     "VIEW",      "USING",     "ROWS",     "RANGE",      "PRECEDING",
              "FOLLOWING", "UNBOUNDED", "CURRENT",   "ROW",      "FILTER",     "OFFSET",
              "FETCH",     "NEXT",      "ONLY",      "OUTPUT",   "PERCENT",    "TIES"})
            s.insert(QLatin1String(w));
        return s;
    }();
    return set;
}

// T-SQL functions and their SQLite counterparts (the same name where SQLite has it).
const QHash<QString, QString> &functionNames()
{
    // Keys are upper-case T-SQL names, matched against the upper-cased call name; the value is
    // written verbatim before the '('. Several keys share a value, such as GETDATE and
    // SYSDATETIME, and names already spelled the SQLite way, such as IFNULL, map to themselves so
    // either spelling passes.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        const char *const pairs[][2] = {{"ISNULL", "ifnull"},
                                        {"SUBSTRING", "substr"},
                                        {"STRING_AGG", "group_concat"},
                                        {"SCOPE_IDENTITY", "last_insert_rowid"},
                                        {"GETDATE", "olm_getdate"},
                                        {"SYSDATETIME", "olm_getdate"},
                                        {"LEFT", "olm_left"},
                                        {"RIGHT", "olm_right"},
                                        {"CEILING", "olm_ceiling"},
                                        {"FLOOR", "olm_floor"},
                                        {"POWER", "olm_power"},
                                        {"LEN", "olm_len"},
                                        {"DATALENGTH", "olm_datalength"},
                                        {"CHARINDEX", "olm_charindex"},
                                        {"UPPER", "olm_upper"},
                                        {"LOWER", "olm_lower"},
                                        {"CONCAT", "olm_concat"},
                                        {"YEAR", "olm_year"},
                                        {"MONTH", "olm_month"},
                                        {"DAY", "olm_day"},
                                        {"RAISERROR", "raiserror"},
                                        {"IIF", "iif"},
                                        {"COUNT_BIG", "count"},
                                        {"ABS", "abs"},
                                        {"COALESCE", "coalesce"},
                                        {"NULLIF", "nullif"},
                                        {"ROUND", "round"},
                                        {"REPLACE", "replace"},
                                        {"COUNT", "count"},
                                        {"SUM", "sum"},
                                        {"AVG", "avg"},
                                        {"MIN", "min"},
                                        {"MAX", "max"},
                                        {"LTRIM", "ltrim"},
                                        {"RTRIM", "rtrim"},
                                        {"TRIM", "trim"},
                                        {"ROW_NUMBER", "row_number"},
                                        {"RANK", "rank"},
                                        {"DENSE_RANK", "dense_rank"},
                                        {"NTILE", "ntile"},
                                        {"LAG", "lag"},
                                        {"LEAD", "lead"},
                                        {"FIRST_VALUE", "first_value"},
                                        {"LAST_VALUE", "last_value"},
                                        {"IFNULL", "ifnull"},
                                        {"LAST_INSERT_ROWID", "last_insert_rowid"},
                                        {"OLM_RECURSION", "olm_recursion"}};
        for (const auto &p : pairs)
            m.insert(QLatin1String(p[0]), QLatin1String(p[1]));
        return m;
    }();
    return map;
}

// Only the part before any '(' counts, lower-cased: "NVARCHAR(50)" gives "nvarchar", which ends in
// "char", so true; "varbinary(10)" gives false.
bool isTextTypeName(const QString &type)
{
    const QString base = type.section(QLatin1Char('('), 0, 0).trimmed().toLower();
    return base.endsWith(QLatin1String("char")) || base == QLatin1String("text") ||
           base == QLatin1String("ntext");
}

// A string literal for SQLite. A NUL would end SQLite's reading of the statement, so it is
// spliced in as char(0).
QString stringLiteral(const QString &text)
{
    // Each single quote is doubled, so it's becomes 'it''s'. A text "a", NUL, "b" becomes ('a' ||
    // char(0) || 'b').
    QString quoted = QLatin1Char('\'') +
                     QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
                     QLatin1Char('\'');
    if (quoted.contains(QChar(0)))
        quoted = QLatin1Char('(') + quoted.replace(QChar(0), QLatin1String("' || char(0) || '")) +
                 QLatin1Char(')');
    return quoted;
}

// Null gives NULL, a QString a quoted literal, and any other type its toString text, so an int 5
// is written as 5. Used for the defaults of table-function parameters.
QString sqlLiteral(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QString)
        return stringLiteral(value.toString());
    return value.toString();
}

// The T-SQL types a statement may name; anything else is refused rather than passed on.
const QSet<QString> &typeNames()
{
    // Compared with the lower-cased first token of a type, so "NVARCHAR" and "nvarchar" both pass.
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *w : {"int",
                              "bigint",
                              "smallint",
                              "tinyint",
                              "bit",
                              "float",
                              "real",
                              "decimal",
                              "numeric",
                              "money",
                              "smallmoney",
                              "char",
                              "varchar",
                              "nchar",
                              "nvarchar",
                              "text",
                              "ntext",
                              "date",
                              "datetime",
                              "datetime2",
                              "smalldatetime",
                              "time",
                              "uniqueidentifier",
                              "binary",
                              "varbinary",
                              "image",
                              "sysname"})
            s.insert(QLatin1String(w));
        return s;
    }();
    return set;
}

// Words SQLite would read as something else than one name: '#', '@' and '$' inside a word.
bool needsQuoting(const QString &word)
{
    // emitName double-quotes a word for which this holds; other plain words are written bare.
    for (const QChar c : word)
        if (c == QLatin1Char('#') || c == QLatin1Char('@') || c == QLatin1Char('$'))
            return true;
    return false;
}

} // namespace

namespace {

// SQL Server's limits on what one statement may nest, kept so that the translator's recursion
// stays far from the stack's end whatever the text.
constexpr int kMaxParenDepth = 128;
// The Pass constructor compares the number of CASE words not yet closed by an END with this, so an
// eleventh nested CASE is refused.
constexpr int kMaxCaseDepth = 10;
// The most text the table functions of one statement may expand to.
constexpr qint64 kMaxExpansion = 1 << 20;

// Always throws, never returns, so callers need no value after it.
[[noreturn]] void nestedTooDeeply()
{
    throw DbError(QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite "
                                 "the query or break it up into smaller queries."));
}

// How the reading of '+' chains sees [begin, end): each token, or a whole parenthesised group,
// CASE or call, is one unit. Glue ('.', '*', '/', '%') binds tighter than '+' and keeps an
// operand together; a boundary (a keyword, a comparison, a comma) is crossed by no chain.
struct ChainUnit
{
    enum Kind
    {
        Operand,
        Glue,
        Plus,
        Minus,
        Boundary
    };
    // Half-open token range: for a parenthesised group, e is one past its ')'; for a call, one
    // past the call's ')'.
    int b, e; // tokens [b, e)
    Kind kind;
};

// Also passed to std::none_of in plusChains as the test for any sign in a range.
bool isSign(const ChainUnit &unit)
{
    return unit.kind == ChainUnit::Plus || unit.kind == ChainUnit::Minus;
}

// Reads one operand starting at unit `from`: its signs, then an operand and the factors glued to
// it. Returns the unit after it, or -1; *pieces: the units it spans.
int readOperand(const QList<ChainUnit> &units, int from, int *pieces)
{
    // Units [-, a, *, -, b, +, c] read from 0: the '-' is skipped, a is taken, then '*', the sign
    // and b, and the loop stops at '+'. The result is 5, with *pieces = 5. A lone operand gives
    // pieces 1, and a signed one gives more, which classify relies on. A glue unit that no operand
    // follows is still passed over, so "t.*" is read as one operand.
    const int count = int(units.size());
    int v = from;
    while (v < count && isSign(units[v]))
        ++v;
    if (v >= count || units[v].kind != ChainUnit::Operand)
        return -1;
    ++v;
    // Glue keeps extending the operand, so "a.b * c" is one operand of a '+' chain.
    while (v < count && units[v].kind == ChainUnit::Glue) {
        ++v;
        while (v < count && isSign(units[v]))
            ++v; // a sign of the next factor: 7 % -4
        if (v < count && units[v].kind == ChainUnit::Operand)
            ++v;
    }
    *pieces = v - from;
    return v;
}

// SQLite reads a string literal where a table or a column is named (FROM 'OLMLogin',
// 't'.'c'); SQL Server never does, and refuses it as a syntax error. A string is such a name when
// a '.' touches it, when it follows a word that a table follows, or when it follows a comma of a
// FROM list (at the depth of parentheses its FROM was written at).
void refuseStringNames(const SqlTokens &t)
{
    // fromDepths is a stack of the parenthesis depths of the FROM lists open at the current token.
    // A FROM pushes its depth, and a clause word or a ')' pops the lists it ends.
    static const QSet<QString> tableFollows = {QStringLiteral("FROM"),   QStringLiteral("JOIN"),
                                               QStringLiteral("INTO"),   QStringLiteral("UPDATE"),
                                               QStringLiteral("DELETE"), QStringLiteral("INSERT"),
                                               QStringLiteral("TABLE"),  QStringLiteral("APPLY")};
    static const QSet<QString> fromEnds = {
        QStringLiteral("WHERE"),     QStringLiteral("GROUP"),  QStringLiteral("HAVING"),
        QStringLiteral("ORDER"),     QStringLiteral("UNION"),  QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("SELECT"), QStringLiteral("SET"),
        QStringLiteral("OPTION"),    QStringLiteral("VALUES"), QStringLiteral("OUTPUT")};
    QList<int> fromDepths; // the depths of the FROM lists open at the token
    int depth = 0;
    // Pops every open FROM list at depth `from` or deeper: a ')' ends the lists opened inside its
    // group, and a new FROM or a clause word ends the list at the current depth.
    auto closeFrom = [&fromDepths](int from) {
        while (!fromDepths.isEmpty() && fromDepths.last() >= from)
            fromDepths.removeLast();
    };
    for (int i = 0; i < t.size(); ++i) {
        const SqlToken &tok = t[i];
        if (tok.isSymbol(QLatin1String("("))) {
            ++depth;
        } else if (tok.isSymbol(QLatin1String(")"))) {
            // Called before the decrement, so FROM lists written inside the group end along with
            // it.
            closeFrom(depth);
            --depth;
        } else if (tok.kind == SqlToken::Word) {
            const QString upper = tok.text.toUpper();
            if (upper == QLatin1String("FROM")) {
                closeFrom(depth);
                fromDepths.append(depth);
            } else if (fromEnds.contains(upper)) {
                closeFrom(depth);
            }
        } else if (tok.kind == SqlToken::String) {
            const SqlToken *before = i > 0 ? &t[i - 1] : nullptr;
            // "FROM a, 'b'" is refused, because the comma is at the depth of an open FROM. "SELECT
            // 'x', 'y' FROM a" passes, because nothing is open yet. "WHERE c IN ('a', 'b')"
            // passes, because WHERE closed the list and the commas sit one level deeper.
            const bool name = (before && before->isSymbol(QLatin1String("."))) ||
                              (i + 1 < t.size() && t[i + 1].isSymbol(QLatin1String("."))) ||
                              (before && before->kind == SqlToken::Word &&
                               tableFollows.contains(before->text.toUpper())) ||
                              (before && before->isSymbol(QLatin1String(",")) &&
                               !fromDepths.isEmpty() && fromDepths.last() == depth);
            if (name)
                throw DbError(QStringLiteral("Incorrect syntax near '%1'.").arg(tok.text));
        }
    }
}

} // namespace

// The constructor makes one pass over the tokens. It stores the partner index of every parenthesis
// in match, with -1 for other tokens, counts CASE words not yet ended to enforce kMaxCaseDepth,
// caps the stack of open parentheses at kMaxParenDepth, and refuses unbalanced parentheses.
// Because match is complete, later code jumps over any group through match without scanning it
// again.
struct TsqlTranslator::Pass
{
    Pass(const SqlTokens &tokens, int *counter) : t(tokens), placeholders(counter)
    {
        match.resize(t.size());
        QList<int> open;
        int cases = 0;
        for (int i = 0; i < t.size(); ++i) {
            match[i] = -1;
            // An END lowers the count only while a CASE is open.
            if (t[i].isWord(QLatin1String("CASE")) && ++cases > kMaxCaseDepth)
                throw DbError(QStringLiteral("Case expressions may only be nested to level %1.")
                                  .arg(kMaxCaseDepth));
            if (t[i].isWord(QLatin1String("END")) && cases > 0)
                --cases;
            if (t[i].isSymbol(QLatin1String("("))) {
                if (open.size() >= kMaxParenDepth)
                    nestedTooDeeply();
                open.append(i);
            } else if (t[i].isSymbol(QLatin1String(")"))) {
                // A ')' with no open partner is refused at that ')'. After the loop, an unclosed
                // '(' is reported at the innermost one still open.
                if (open.isEmpty())
                    refuse("syntax", QStringLiteral(")"), t, i);
                const int o = open.takeLast();
                match[o] = i;
                match[i] = o;
            }
        }
        if (!open.isEmpty())
            refuse("syntax", QStringLiteral("("), t, open.last());
    }

    const SqlTokens &t;
    QList<int> match;
    // Shared counter, so ?N numbering runs on through the RETURNING list and the bodies of table
    // functions.
    int *placeholders;
    // The own* members give a top-level pass its storage. Nested passes point expansion, names,
    // reached and functions at their parent's storage instead.
    qint64 ownExpansion = 0;
    qint64 *expansion = &ownExpansion; // text the statement's table functions have expanded to
    QSet<QString> ownNames;
    QSet<QString> *names = &ownNames; // names the statement's own text uses (nesting 0)
    QSet<QString> ownReached;
    QSet<QString> *reached = &ownReached; // names the bodies of its table functions use
    QStringList ownFunctions;
    QStringList *functions = &ownFunctions;

    // Lower-cased, so "Users" and "users" count once. Names inside table-function bodies (nesting
    // above 0) go to reached instead of names.
    void noteName(const QString &name) { (nesting == 0 ? names : reached)->insert(name.toLower()); }
    // Set only for a table-function body: maps a variable name, without '@' and lower-cased, to
    // the text of the argument that replaces it.
    const QHash<QString, QString> *substitutions = nullptr;
    // Declared variable names, without '@'. emitVariable accepts them only in a pass without
    // substitutions.
    const QStringList *variables = nullptr;
    // Depth of table-function inlining: 0 for the statement itself, one more for each body inlined
    // within.
    int nesting = 0;
    QString out;

    int size() const { return int(t.size()); }
    // Whether the literal at i is compared with something that is no column: a column's own
    // collation decides a comparison with it (and keeps its index usable); any other comparison
    // of texts takes the database's collation from the literal.
    bool comparedWithoutColumn(int i) const
    {
        static const QSet<QString> comparisons = {
            QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<"),
            QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
        auto comparison = [&](int k) {
            return k >= 0 && k < size() && t[k].kind == SqlToken::Symbol &&
                   comparisons.contains(t[k].text);
        };
        // Looks before the literal first, then after it. "'a' = 'b'" gives true for 'a', because
        // 'b' is no name. "name = 'x'" gives false. A literal next to no comparison gives false.
        const int other = comparison(i - 1) ? i - 2 : comparison(i + 1) ? i + 2 : -1;
        return other >= 0 && other < size() && !t[other].isName();
    }
    bool wordAt(int i, QLatin1String w) const { return i >= 0 && i < size() && t[i].isWord(w); }
    bool symbolAt(int i, QLatin1String s) const { return i >= 0 && i < size() && t[i].isSymbol(s); }

    // Writes the translated text, not the token's own, adding a single space only where the source
    // had whitespace and out does not already end in one.
    void put(const SqlToken &token, const QString &text)
    {
        if (token.spaceBefore && !out.isEmpty() && !out.endsWith(QLatin1Char(' ')))
            out += QLatin1Char(' ');
        out += text;
    }
    // Used for keywords and generated calls that carry no source spacing. A space is added unless
    // out ends in a space or '('.
    void putSpaced(const QString &text)
    {
        if (!out.isEmpty() && !out.endsWith(QLatin1Char(' ')) && !out.endsWith(QLatin1Char('(')))
            out += QLatin1Char(' ');
        out += text;
    }

    // Splits [begin, end) at commas outside parentheses.
    QList<QPair<int, int>> split(int begin, int end) const
    {
        QList<QPair<int, int>> parts;
        int start = begin;
        for (int i = begin; i < end; ++i) {
            if (t[i].isSymbol(QLatin1String("(")))
                i = match[i];
            else if (t[i].isSymbol(QLatin1String(","))) {
                parts.append({start, i});
                start = i + 1;
            }
        }
        // An empty range gives no parts, so "f()" has zero arguments. A trailing comma gives an
        // empty last part: "a," gives [a] and an empty range.
        if (start < end || !parts.isEmpty())
            parts.append({start, end});
        return parts;
    }

    // A word directly followed by '(' is a call, unless one of the checks below marks it as a
    // column list, a table or a keyword.
    bool isFunctionCall(int i) const
    {
        if (t[i].kind != SqlToken::Word || !symbolAt(i + 1, QLatin1String("(")))
            return false;
        // A common table expression's column list: "name (a, b) AS (".
        if (wordAt(match[i + 1] + 1, QLatin1String("AS")) &&
            symbolAt(match[i + 1] + 2, QLatin1String("(")))
            return false;
        // LEFT and RIGHT are keywords in joins but functions before '('. Any other keyword before
        // '(', as in IN (, EXISTS ( or VALUES (, opens no call.
        const QString upper = t[i].text.toUpper();
        if (upper != QLatin1String("LEFT") && upper != QLatin1String("RIGHT") &&
            keywords().contains(upper))
            return false;
        // After '.', INTO, TABLE, REFERENCES, WITH, VIEW or INDEX, the word names an object whose
        // column list follows, as in INSERT INTO t (a, b).
        if (i > 0) {
            const SqlToken &prev = t[i - 1];
            if (prev.isSymbol(QLatin1String(".")) || prev.isWord(QLatin1String("INTO")) ||
                prev.isWord(QLatin1String("TABLE")) || prev.isWord(QLatin1String("REFERENCES")) ||
                prev.isWord(QLatin1String("WITH")) || prev.isWord(QLatin1String("VIEW")) ||
                prev.isWord(QLatin1String("INDEX")))
                return false;
        }
        return true;
    }

    // `at` must be the CASE itself, so that level becomes 1 there. Groups are skipped through
    // match, and inner CASE...END pairs raise and lower the level. Returns the index of the END
    // matching the CASE at `at`.
    int caseEnd(int at, int end) const
    {
        int level = 0;
        for (int k = at; k < end; ++k) {
            if (t[k].isSymbol(QLatin1String("(")))
                k = match[k];
            else if (t[k].isWord(QLatin1String("CASE")))
                ++level;
            else if (t[k].isWord(QLatin1String("END")) && --level == 0)
                return k;
        }
        // refuse throws, so no value is needed past the loop.
        refuse("syntax", QStringLiteral("CASE without END"), t, at);
    }

    // [begin, end) as the reading of '+' chains sees it (see ChainUnit).
    QList<ChainUnit> chainUnits(int begin, int end) const
    {
        QList<ChainUnit> units;
        for (int k = begin; k < end; ++k) {
            const SqlToken &tok = t[k];
            if (tok.isSymbol(QLatin1String("("))) {
                units.append({k, match[k] + 1, ChainUnit::Operand});
                k = match[k];
            } else if (tok.isWord(QLatin1String("CASE"))) {
                const int e = caseEnd(k, end);
                units.append({k, e + 1, ChainUnit::Operand});
                k = e;
            } else if (isFunctionCall(k)) {
                units.append({k, match[k + 1] + 1, ChainUnit::Operand});
                k = match[k + 1];
            } else if (tok.kind == SqlToken::Word) {
                const bool keyword = keywords().contains(tok.text.toUpper());
                units.append({k, k + 1, keyword ? ChainUnit::Boundary : ChainUnit::Operand});
            } else if (tok.kind == SqlToken::Symbol) {
                ChainUnit::Kind kind = ChainUnit::Boundary;
                if (tok.text == QLatin1String(".") || tok.text == QLatin1String("*") ||
                    tok.text == QLatin1String("/") || tok.text == QLatin1String("%"))
                    kind = ChainUnit::Glue;
                else if (tok.text == QLatin1String("+"))
                    kind = ChainUnit::Plus;
                else if (tok.text == QLatin1String("-"))
                    kind = ChainUnit::Minus;
                units.append({k, k + 1, kind});
            } else {
                units.append({k, k + 1, ChainUnit::Operand});
            }
        }
        return units;
    }
};

bool TsqlTranslator::isEngineName(const QString &name)
{
    return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("pragma_"), Qt::CaseInsensitive) || isEngineTable(name);
}

// Exact match, case-insensitive: "_Logins" matches, "_logins2" does not.
bool TsqlTranslator::isEngineTable(const QString &name)
{
    static const QSet<QString> tables = {QStringLiteral("_objects"), QStringLiteral("_logins"),
                                         QStringLiteral("_grants"), QStringLiteral("_roles"),
                                         QStringLiteral("_members")};
    return tables.contains(name.toLower());
}

// Returns the lower-cased type with its sizes: "NVARCHAR(MAX)" gives "nvarchar(max)" and
// "decimal(10, 2)" gives "decimal(10,2)". It refuses an unknown base, anything after the base
// other than one parenthesised list, sizes that are not plain integers, more than two sizes, and
// an empty list.
QString TsqlTranslator::typeName(const SqlTokens &t, int begin, int end)
{
    // An empty range, as in CAST(x AS), is reported near ')'.
    const QString near = begin < end ? spell(t[begin]) : QStringLiteral(")");
    if (begin >= end || (t[begin].kind != SqlToken::Word && t[begin].kind != SqlToken::Quoted))
        throw DbError(QStringLiteral("Incorrect syntax near '%1'.").arg(near));
    const QString base = t[begin].text.toLower();
    if (!typeNames().contains(base))
        throw DbError(QStringLiteral("Type %1 is not a defined system type.").arg(t[begin].text));
    if (begin + 1 == end)
        return base;
    // (n), (n, m) or (max)
    QStringList sizes;
    int k = begin + 1;
    // The base must be followed by '(' and the range must end in ')'; "int 5" is refused near '5'.
    if (!t[k].isSymbol(QLatin1String("(")) || !t[end - 1].isSymbol(QLatin1String(")")))
        throw DbError(QStringLiteral("Incorrect syntax near '%1'.").arg(spell(t[k])));
    for (++k; k < end - 1; ++k) {
        // A size is digits with no '.' or exponent and at most nine characters.
        const bool number =
            t[k].kind == SqlToken::Number && !t[k].text.contains(QLatin1Char('.')) &&
            !t[k].text.contains(QLatin1Char('e'), Qt::CaseInsensitive) && t[k].text.size() <= 9;
        // max is accepted only as the first size, so (max) passes and (10, max) is refused.
        if (number || (t[k].isWord(QLatin1String("max")) && sizes.isEmpty()))
            sizes.append(t[k].text.toLower());
        else
            throw DbError(QStringLiteral("Incorrect syntax near '%1'.").arg(spell(t[k])));
        // Another size must follow a comma, and a third size is refused at the comma before it.
        if (k + 1 < end - 1) {
            if (!t[k + 1].isSymbol(QLatin1String(",")) || sizes.size() >= 2)
                throw DbError(QStringLiteral("Incorrect syntax near '%1'.").arg(spell(t[k + 1])));
            ++k;
        }
    }
    if (sizes.isEmpty())
        throw DbError(QStringLiteral("Incorrect syntax near ')'."));
    return base + QLatin1Char('(') + sizes.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Doubles embedded double quotes: a"b becomes "a""b".
QString TsqlTranslator::quoteName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// Renders a token as it would be written in T-SQL, for error messages: bracketed names in [ ],
// strings re-quoted with doubled quotes, and everything else as its text.
QString TsqlTranslator::spell(const SqlToken &token)
{
    switch (token.kind) {
    case SqlToken::Quoted:
        return QLatin1Char('[') + token.text + QLatin1Char(']');
    case SqlToken::String:
        return QLatin1Char('\'') +
               QString(token.text).replace(QLatin1Char('\''), QLatin1String("''")) +
               QLatin1Char('\'');
    default:
        return token.text;
    }
}

// Up to six tokens from `at`, separated by a space only where the source had whitespace. A
// negative `at` starts at 0, but the stop stays at at + 6.
QString TsqlTranslator::nearText(const SqlTokens &tokens, int at)
{
    QString text;
    for (int i = qMax(0, at); i < tokens.size() && i < at + 6; ++i) {
        if (i > at && tokens[i].spaceBefore)
            text += QLatin1Char(' ');
        text += spell(tokens[i]);
    }
    return text;
}

// Always throws a DbError that names the kind of thing refused, the item, and the tokens near it.
void TsqlTranslator::refuse(const char *what, const QString &name, const SqlTokens &tokens, int at)
{
    throw DbError(QStringLiteral("Embedded OLM server: unsupported %1 '%2' near '%3'")
                      .arg(QLatin1String(what), name, nearText(tokens, at)));
}

// Counts depth from `open`, which must be a '('; a group that never closes is refused. Used before
// a Pass, with its match table, exists.
int TsqlTranslator::matchingParen(const SqlTokens &tokens, int open)
{
    int level = 0;
    for (int i = open; i < tokens.size(); ++i) {
        if (tokens[i].isSymbol(QLatin1String("(")))
            ++level;
        else if (tokens[i].isSymbol(QLatin1String(")")) && --level == 0)
            return i;
    }
    refuse("syntax", QStringLiteral("("), tokens, open);
}

// Drops "dbo." and "db.dbo." so that "x.dbo.t" becomes "t". A name that is just dbo, not followed
// by '.', stays.
SqlTokens TsqlTranslator::stripQualifiers(const SqlTokens &tokens)
{
    SqlTokens out;
    out.reserve(tokens.size());
    for (int i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens[i];
        const bool isDbo = (t.kind == SqlToken::Word || t.kind == SqlToken::Quoted) &&
                           t.text.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0;
        if (isDbo && i + 1 < tokens.size() && tokens[i + 1].isSymbol(QLatin1String("."))) {
            // The following name takes the spacing of the first token removed, so "FROM dbo.t"
            // still reads "FROM t".
            bool spaced = t.spaceBefore;
            // A database name before the schema goes too.
            if (out.size() >= 2 && out.last().isSymbol(QLatin1String(".")) &&
                out[out.size() - 2].isName()) {
                out.removeLast();
                spaced = out.last().spaceBefore;
                out.removeLast();
            }
            ++i;
            // "dbo." must be followed by a name; otherwise the statement fails with the SQL Server
            // syntax message.
            if (i + 1 >= tokens.size() || !tokens[i + 1].isName())
                throw DbError(QStringLiteral("Incorrect syntax near '.'."));
            {
                SqlToken next = tokens[i + 1];
                next.spaceBefore = spaced;
                out.append(next);
                ++i;
            }
            continue;
        }
        out.append(t);
    }
    return out;
}

// Only Word tokens are checked, so a bracketed [IF] used as a name passes. The first token is
// reported as a statement and any later one as a construct.
void TsqlTranslator::rejectConstructs(const SqlTokens &t) const
{
    static const QSet<QString> refused = [] {
        QSet<QString> s;
        for (const char *w :
             {"DECLARE",    "WHILE",       "GOTO",       "MERGE",   "PIVOT",    "UNPIVOT",
              "TRAN",       "TRANSACTION", "BEGIN",      "COMMIT",  "ROLLBACK", "PRINT",
              "CURSOR",     "FETCH",       "DEALLOCATE", "WAITFOR", "BREAK",    "CONTINUE",
              "OPENROWSET", "OPENQUERY",   "OPENXML",    "COLLATE", "RETURN",   "EXEC",
              "EXECUTE",    "IF",          "THROW",      "APPLY",   "FOR",      "OFFSET"})
            s.insert(QLatin1String(w));
        return s;
    }();
    // In a statement starting with SELECT or WITH, any INTO is refused as SELECT INTO; INSERT
    // statements do not start so, and keep their INTO.
    const bool query = !t.isEmpty() &&
                       (t[0].isWord(QLatin1String("SELECT")) || t[0].isWord(QLatin1String("WITH")));
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].kind != SqlToken::Word)
            continue;
        const QString upper = t[i].text.toUpper();
        if (query && upper == QLatin1String("INTO"))
            refuse("construct", QStringLiteral("SELECT INTO"), t, i);
        if (!refused.contains(upper))
            continue;
        // APPLY and FOR are reported with their neighbour word, as in "CROSS APPLY" or "FOR XML".
        if (upper == QLatin1String("APPLY") && i > 0)
            refuse("construct", t[i - 1].text.toUpper() + QLatin1String(" APPLY"), t, i - 1);
        if (upper == QLatin1String("FOR") && i + 1 < t.size())
            refuse("construct", QLatin1String("FOR ") + t[i + 1].text.toUpper(), t, i);
        refuse(i == 0 ? "statement" : "construct", upper, t, i);
    }
}

// Order matters: hints are removed and the refusals run before the OUTPUT list is moved, and the
// Pass is built only on the final token list, because match holds indices into it.
TsqlTranslator::Output TsqlTranslator::translate(const SqlTokens &statement,
                                                 const QStringList &variables) const
{
    SqlTokens t = stripQualifiers(statement);
    // Table hints mean nothing to SQLite.
    static const QSet<QString> hints = {
        QStringLiteral("NOLOCK"),  QStringLiteral("READUNCOMMITTED"), QStringLiteral("ROWLOCK"),
        QStringLiteral("UPDLOCK"), QStringLiteral("HOLDLOCK"),        QStringLiteral("READPAST"),
        QStringLiteral("TABLOCK"), QStringLiteral("NOWAIT")};
    for (int i = 0; i + 2 < t.size(); ++i) {
        // Covers "t WITH (NOLOCK)", where the WITH goes too, and "t (NOLOCK)", where the '(' must
        // follow a name. Only the first word inside the group is checked against hints, and the
        // whole group to its matching ')' is removed: "a WITH (NOLOCK, INDEX(ix))" leaves "a".
        const int open = t[i].isWord(QLatin1String("WITH")) ? i + 1 : i;
        if (t[open].isSymbol(QLatin1String("(")) && open + 2 < t.size() &&
            t[open + 1].kind == SqlToken::Word && hints.contains(t[open + 1].text.toUpper()) &&
            (open == i + 1 || (i > 0 && t[i - 1].isName()))) {
            const int close = matchingParen(t, open);
            t.remove(i, close - i + 1);
            // Re-examines position i, which now holds the token after the removed group.
            --i;
        }
    }
    rejectConstructs(t);
    refuseStringNames(t);
    t = RecursionLimit::apply(t);

    SqlTokens returning;
    // SQLite needs INTO, so "INSERT t ..." gets one inserted after INSERT.
    if (!t.isEmpty() && t[0].isWord(QLatin1String("INSERT"))) {
        if (t.size() > 1 && !t[1].isWord(QLatin1String("INTO"))) {
            SqlToken into;
            into.kind = SqlToken::Word;
            into.text = QStringLiteral("INTO");
            into.spaceBefore = true;
            t.insert(1, into);
        }
        // Only an OUTPUT at parenthesis depth 0 is moved, and only the first, because of the break
        // after removal.
        int depth = 0;
        for (int i = 0; i < t.size(); ++i) {
            if (t[i].isSymbol(QLatin1String("(")))
                ++depth;
            else if (t[i].isSymbol(QLatin1String(")")))
                --depth;
            if (depth != 0 || !t[i].isWord(QLatin1String("OUTPUT")))
                continue;
            // The OUTPUT list runs up to VALUES, SELECT, DEFAULT or WITH at its own depth. An INTO
            // inside it is refused as OUTPUT INTO.
            int end = i + 1;
            int d = 0;
            for (; end < t.size(); ++end) {
                if (t[end].isSymbol(QLatin1String("(")))
                    ++d;
                else if (t[end].isSymbol(QLatin1String(")")))
                    --d;
                else if (d == 0 && (t[end].isWord(QLatin1String("VALUES")) ||
                                    t[end].isWord(QLatin1String("SELECT")) ||
                                    t[end].isWord(QLatin1String("DEFAULT")) ||
                                    t[end].isWord(QLatin1String("WITH"))))
                    break;
                else if (d == 0 && t[end].isWord(QLatin1String("INTO")))
                    refuse("construct", QStringLiteral("OUTPUT INTO"), t, i);
            }
            // "inserted." prefixes are dropped, since RETURNING reads the new row directly:
            // "OUTPUT inserted.id, inserted.name" becomes "RETURNING id, name".
            for (int k = i + 1; k < end; ++k) {
                if ((t[k].isWord(QLatin1String("INSERTED"))) && k + 1 < end &&
                    t[k + 1].isSymbol(QLatin1String("."))) {
                    ++k;
                    continue;
                }
                returning.append(t[k]);
            }
            // The first token loses its space, because " RETURNING " already ends in one.
            if (!returning.isEmpty())
                returning[0].spaceBefore = false;
            t.remove(i, end - i);
            break;
        }
    } else {
        // Any OUTPUT word outside an INSERT is refused, at whatever depth.
        for (int i = 0; i < t.size(); ++i)
            if (t[i].isWord(QLatin1String("OUTPUT")))
                refuse("construct", QStringLiteral("OUTPUT"), t, i);
    }

    // Placeholders are numbered ?1, ?2, ... in the order they are written: the statement first,
    // then its RETURNING list.
    int counter = 0;
    Pass pass(t, &counter);
    pass.variables = &variables;
    emitRange(pass, 0, pass.size());
    if (!returning.isEmpty()) {
        // The RETURNING pass shares the counter, names, reached names and functions with the main
        // pass, so the result covers both.
        Pass back(returning, &counter);
        back.variables = &variables;
        back.names = pass.names;
        back.reached = pass.reached;
        back.functions = pass.functions;
        emitRange(back, 0, back.size());
        pass.out += QLatin1String(" RETURNING ") + back.out;
    }
    // The result carries the UTF-8 text, the number of placeholders written, and the names, table
    // functions and reached names collected across all passes.
    return {pass.out.toUtf8(), counter, *pass.names, *pass.functions, *pass.reached};
}

// Swaps the pass's output aside so the range is written alone, then restores it. Side effects
// still land in the pass: placeholder numbers, noted names and expansion. The trim drops the
// leading space put would add.
QString TsqlTranslator::emitToString(Pass &pass, int begin, int end) const
{
    QString saved = std::move(pass.out);
    pass.out.clear();
    emitRange(pass, begin, end);
    QString result = std::move(pass.out);
    pass.out = std::move(saved);
    return result.trimmed();
}

// A chain of operands joined by '+' and '-' that is written as a whole, as one of the three kinds
// the class comment tells. operands: token ranges, each with its signs; pieces: the units each
// spans, 1 for a lone literal, name, parenthesised group, CASE or call.
struct TsqlTranslator::PlusChain
{
    // CheckedArithmetic has no text literal among its one-unit operands, ConvertedAddition has a
    // text literal and a number, and Concatenation has a text literal, no number and only '+'.
    enum Kind
    {
        Concatenation,
        ConvertedAddition,
        CheckedArithmetic
    };
    Kind kind = Concatenation;
    bool real = false; // a converted addition with a real number among its operands
    int end = 0;       // the token after the last operand
    QList<QPair<int, int>> operands;
    QList<int> pieces;

    // Sets the kind from the operands read; false for a chain that is written token by token.
    // allPlus: no '-' between the operands.
    bool classify(const SqlTokens &t, bool allPlus);
};

// TOP n becomes SQLite's LIMIT n, written where its SELECT ends: at the next SELECT or set
// operator of the same range, or at the range's end. SQLite takes a LIMIT only at the end of a
// compound, so a SELECT with TOP that a set operator follows was opened as
// "SELECT * FROM (SELECT" (wrapped) and is closed after its LIMIT: TOP stays its own, as in T-SQL.
struct TsqlTranslator::PendingLimit
{
    // The emitted text of the TOP count; empty means no LIMIT is pending.
    QString count;
    bool wrapped = false;

    // "SELECT TOP 5 a FROM t" gives "SELECT a FROM t LIMIT 5". With a UNION after it, the SELECT
    // was opened wrapped, and the result reads "SELECT * FROM (SELECT a FROM t LIMIT 5) UNION
    // ...". Clearing makes a second flush write nothing.
    void flush(QString &out)
    {
        if (count.isEmpty())
            return;
        out += QLatin1String(" LIMIT ") + count;
        if (wrapped)
            out += QLatin1Char(')');
        count.clear();
        wrapped = false;
    }
};

// Factors joined by '*', '/' and '%', left to right, with at least one '*' or '/' among them:
// written as olm_mul and olm_div, which fail on an integer overflow as SQL Server does, where
// SQLite would go on in 64 bits or turn to a float. A '%' among them keeps its checked divisor.
struct TsqlTranslator::ProductChain
{
    int end = 0;                     // the token after the last factor
    QList<QPair<int, int>> operands; // token ranges, each with its signs
    QStringList operators;           // before each operand after the first
};

// Returns chains keyed by the first token of their first operand; emitRange writes the whole chain
// when it reaches that token. A chain starts only at an Operand with no glue before it, so the "a"
// of "t.a" never starts one. A chain is kept only when it has a '*' or '/'. "a % b" alone is left
// to emitCheckedDivision.
QHash<int, TsqlTranslator::ProductChain> TsqlTranslator::productChains(const Pass &p, int begin,
                                                                       int end)
{
    const QList<ChainUnit> units = p.chainUnits(begin, end);
    QHash<int, ProductChain> chains;
    const int count = int(units.size());
    auto glue = [&](int u, const char *symbol) {
        return u < count && units[u].kind == ChainUnit::Glue &&
               p.t[units[u].b].text == QLatin1String(symbol);
    };
    auto product = [&](int u) { return glue(u, "*") || glue(u, "/") || glue(u, "%"); };
    // One factor from unit v: its signs, an operand and the names that qualify it (t.a); -1
    // when there is none, or when it ends in a '.' (t.*).
    auto readFactor = [&](int v) {
        while (v < count && isSign(units[v]))
            ++v;
        if (v >= count || units[v].kind != ChainUnit::Operand)
            return -1;
        ++v;
        while (glue(v, ".") && v + 1 < count && units[v + 1].kind == ChainUnit::Operand)
            v += 2;
        // "t.*" ends in glue, so it gives -1 and never becomes a factor, and neither does COUNT's
        // bare '*'.
        return glue(v, ".") ? -1 : v;
    };
    int u = 0;
    while (u < count) {
        const int first =
            units[u].kind == ChainUnit::Operand && (u == 0 || units[u - 1].kind != ChainUnit::Glue)
                ? readFactor(u)
                : -1;
        // A leading sign is not part of the first factor: the chain starts at the Operand unit,
        // and its sign is written before it in the normal course.
        if (first < 0) {
            ++u;
            continue;
        }
        ProductChain chain;
        chain.operands.append({units[u].b, units[first - 1].e});
        bool checked = false;
        int v = first;
        while (product(v)) {
            const int next = readFactor(v + 1);
            if (next < 0)
                break;
            const QString op = p.t[units[v].b].text;
            checked = checked || op != QLatin1String("%");
            chain.operators.append(op);
            chain.operands.append({units[v + 1].b, units[next - 1].e});
            v = next;
        }
        // "a * b / c" gives operators [*, /] and is kept; "a % b" is not.
        if (checked) {
            chain.end = chain.operands.last().second;
            chains.insert(chain.operands.first().first, chain);
        }
        // Resumes at the operator after the chain, or at the operator that no factor followed.
        u = v;
    }
    return chains;
}

// Folds left to right, so "a * b % c" becomes (olm_mul(a, b) % olm_divisor(c)). Each operand,
// signs included, is written as its own range, so any parentheses inside it are translated
// normally.
int TsqlTranslator::emitProductChain(Pass &p, const ProductChain &chain) const
{
    QString text = emitToString(p, chain.operands[0].first, chain.operands[0].second);
    for (int o = 1; o < chain.operands.size(); ++o) {
        const QString operand = emitToString(p, chain.operands[o].first, chain.operands[o].second);
        const QString &op = chain.operators[o - 1];
        if (op == QLatin1String("*"))
            text =
                QLatin1String("olm_mul(") + text + QLatin1String(", ") + operand + QLatin1Char(')');
        else if (op == QLatin1String("/"))
            text =
                QLatin1String("olm_div(") + text + QLatin1String(", ") + operand + QLatin1Char(')');
        else
            text = QLatin1Char('(') + text + QLatin1String(" % olm_divisor(") + operand +
                   QLatin1String("))");
    }
    // Written with the first operand's spacing; the function then returns the token after the last
    // factor.
    p.put(p.t[chain.operands[0].first], text);
    return chain.end;
}

// Chains are found for this range only, and the inside of a parenthesised group is written later
// as its own range. A plus chain wins over a product chain starting at the same token. For "a * b
// + c" the operand "a * b" is then written as its own range, where the product chain is found,
// giving olm_add(olm_mul(a, b), c).
void TsqlTranslator::emitRange(Pass &p, int begin, int end) const
{
    const QHash<int, PlusChain> chains = plusChains(p, begin, end);
    const QHash<int, ProductChain> products = productChains(p, begin, end);
    PendingLimit limit;
    int i = begin;
    while (i < end) {
        const SqlToken &tok = p.t[i];
        if (const auto chain = chains.constFind(i); chain != chains.constEnd()) {
            i = emitPlusChain(p, *chain);
            continue;
        }
        if (const auto chain = products.constFind(i); chain != products.constEnd()) {
            i = emitProductChain(p, *chain);
            continue;
        }
        switch (tok.kind) {
        case SqlToken::String:
            // A text literal compared with something other than a column gets the engine's
            // collation.
            p.put(tok, stringLiteral(tok.text) + (p.comparedWithoutColumn(i)
                                                      ? QLatin1String(" COLLATE ") +
                                                            QLatin1String(SqlFunctions::kCollation)
                                                      : QString()));
            ++i;
            break;
        case SqlToken::Number:
            p.put(tok, tok.text);
            ++i;
            break;
        case SqlToken::Placeholder:
            // Each '?' gets the next number from the shared counter: the first one written becomes
            // ?1.
            p.put(tok, QLatin1Char('?') + QString::number(++*p.placeholders));
            ++i;
            break;
        case SqlToken::Variable:
            i = emitVariable(p, i);
            break;
        case SqlToken::Quoted:
        case SqlToken::TempName:
            i = emitName(p, i);
            break;
        // A '/' or '%' reaching here was not taken into a product chain, as in "a % b", which
        // becomes "a % olm_divisor(b)".
        case SqlToken::Symbol:
            if (tok.isSymbol(QLatin1String("(")))
                i = emitParenthesized(p, i);
            else if (tok.isSymbol(QLatin1String("/")) || tok.isSymbol(QLatin1String("%")))
                i = emitCheckedDivision(p, i, end);
            else {
                p.put(tok, tok.text);
                ++i;
            }
            break;
        case SqlToken::Word:
            i = emitWord(p, i, end, limit);
            break;
        }
    }
    // The limit closes at the range's end, so a TOP inside a subquery gets its LIMIT before that
    // subquery's ')'.
    limit.flush(p.out);
}

// Concatenation chains: operands joined by '+' where one operand is a string literal. A chain
// without a literal is arithmetic; one with a number too is an addition.
QHash<int, TsqlTranslator::PlusChain> TsqlTranslator::plusChains(const Pass &p, int begin, int end)
{
    // The units are read even when the range has no sign: that reading is what refuses a CASE
    // without END, ahead of any fault met in writing the range.
    const QList<ChainUnit> units = p.chainUnits(begin, end);
    // Chains start only at an operand and run while a sign and another operand follow. A lone
    // operand is not a chain.
    QHash<int, PlusChain> chains;
    if (std::none_of(units.begin(), units.end(), isSign))
        return chains;
    const int count = int(units.size());
    int u = 0;
    while (u < count) {
        int pieces = 0;
        const int first = readOperand(units, u, &pieces);
        if (first < 0) {
            ++u;
            continue;
        }
        PlusChain chain;
        chain.operands.append({units[u].b, units[first - 1].e});
        chain.pieces.append(pieces);
        bool allPlus = true;
        int v = first;
        while (v < count && isSign(units[v])) {
            const int next = readOperand(units, v + 1, &pieces);
            if (next < 0)
                break;
            allPlus = allPlus && units[v].kind == ChainUnit::Plus;
            chain.operands.append({units[v + 1].b, units[next - 1].e});
            chain.pieces.append(pieces);
            v = next;
        }
        u = v; // past the chain's last operand, or at the sign no operand follows
        // classify may decline, and then the operands are written one token at a time.
        if (chain.operands.size() > 1 && chain.classify(p.t, allPlus)) {
            chain.end = chain.operands.last().second;
            chains.insert(chain.operands.first().first, chain);
        }
    }
    return chains;
}

// Only one-unit operands are looked at, so a literal inside a group, glued to something or
// carrying a sign does not count. 'a' + b gives Concatenation, 'a' + 1 gives ConvertedAddition, a
// + 1 gives CheckedArithmetic, and 'a' - b is declined. A '.' or exponent in a number makes a
// converted addition real: 'a' + 1.5 converts to float.
bool TsqlTranslator::PlusChain::classify(const SqlTokens &t, bool allPlus)
{
    bool literal = false;
    bool number = false;
    for (int o = 0; o < operands.size(); ++o) {
        if (pieces[o] != 1)
            continue;
        const SqlToken &lone = t[operands[o].first];
        literal = literal || lone.kind == SqlToken::String;
        // A number among the operands makes it an addition, as in SQL Server, where
        // the texts are converted to the number's type ('a' + 1 fails).
        if (lone.kind == SqlToken::Number) {
            number = true;
            real = real || lone.text.contains(QLatin1Char('.')) ||
                   lone.text.contains(QLatin1Char('e'), Qt::CaseInsensitive);
        }
    }
    if (!literal)
        // Plain arithmetic: added and subtracted as SQL Server does (olm_add/olm_sub),
        // so that an overflow fails instead of turning into a float.
        kind = CheckedArithmetic;
    else if (number)
        kind = ConvertedAddition;
    else if (allPlus)
        kind = Concatenation;
    else
        return false; // a text literal and a '-', no number: written token by token
    return true;
}

// The chain is written with its first operand's spacing, and the returned index lets emitRange
// resume after the last operand.
int TsqlTranslator::emitPlusChain(Pass &p, const PlusChain &chain) const
{
    QString text;
    switch (chain.kind) {
    case PlusChain::CheckedArithmetic:
        text = checkedArithmetic(p, chain);
        break;
    case PlusChain::ConvertedAddition:
        text = convertedAddition(p, chain);
        break;
    case PlusChain::Concatenation:
        text = concatenation(p, chain);
        break;
    }
    p.put(p.t[chain.operands.first().first], text);
    return chain.end;
}

// a - b + c as olm_add(olm_sub(a, b), c): left to right, as T-SQL binds them.
QString TsqlTranslator::checkedArithmetic(Pass &p, const PlusChain &chain) const
{
    QString text;
    for (int o = 0; o < chain.operands.size(); ++o) {
        // An operand's own signs lie inside [b, e), so "a - -b" becomes olm_sub(a, -b).
        const auto [b, e] = chain.operands[o];
        const QString operand = emitToString(p, b, e);
        if (o == 0)
            text = operand;
        else // t[b - 1]: the operator before the operand
            text = QLatin1String(p.t[b - 1].text == QLatin1String("-") ? "olm_sub(" : "olm_add(") +
                   text + QLatin1String(", ") + operand + QLatin1Char(')');
    }
    return text;
}

// 'a' + 1 as (olm_convert('int', 'a') + 1): each text literal converted to int, or to float with
// a real number among the operands, so that a text that is no number fails. An operand of more
// than one unit is bracketed, so that it stays one operand whatever SQLite's precedence.
QString TsqlTranslator::convertedAddition(Pass &p, const PlusChain &chain) const
{
    // "'5' + n + 1.5" becomes (olm_convert('float', '5') + n + 1.5).
    const SqlTokens &t = p.t;
    QString text;
    for (int o = 0; o < chain.operands.size(); ++o) {
        const auto [b, e] = chain.operands[o];
        if (o > 0)
            text +=
                t[b - 1].text == QLatin1String("-") ? QLatin1String(" - ") : QLatin1String(" + ");
        QString operand = emitToString(p, b, e);
        // Only a lone string literal is converted; a bracketed or multi-unit text keeps its value
        // as written.
        if (chain.pieces[o] == 1 && t[b].kind == SqlToken::String)
            operand = QLatin1String(chain.real ? "olm_convert('float', " : "olm_convert('int', ") +
                      operand + QLatin1Char(')');
        text += chain.pieces[o] > 1 ? QLatin1Char('(') + operand + QLatin1Char(')') : operand;
    }
    return QLatin1Char('(') + text + QLatin1Char(')');
}

// 'a' + b as ('a' || b); an operand of more than one unit is bracketed, since '||' binds tighter
// than any other binary operator of SQLite.
QString TsqlTranslator::concatenation(Pass &p, const PlusChain &chain) const
{
    // "'Id: ' + t.name" becomes ('Id: ' || (t.name)): the qualified name spans three units and is
    // bracketed.
    QStringList parts;
    for (int o = 0; o < chain.operands.size(); ++o) {
        const QString text = emitToString(p, chain.operands[o].first, chain.operands[o].second);
        parts.append(chain.pieces[o] > 1 ? QLatin1Char('(') + text + QLatin1Char(')') : text);
    }
    return QLatin1Char('(') + parts.join(QLatin1String(" || ")) + QLatin1Char(')');
}

// SELECT and CASE are handled before the call test. CURRENT_TIMESTAMP has no parentheses, so the
// call test would not catch it.
int TsqlTranslator::emitWord(Pass &p, int at, int end, PendingLimit &limit) const
{
    const SqlToken &tok = p.t[at];
    const QString upper = tok.text.toUpper();
    if (upper == QLatin1String("SELECT"))
        return emitSelect(p, at, end, limit);
    if (upper == QLatin1String("UNION") || upper == QLatin1String("EXCEPT") ||
        upper == QLatin1String("INTERSECT"))
        return emitSetOperator(p, at, limit);
    if (upper == QLatin1String("CASE"))
        return emitCase(p, at, end);
    if (upper == QLatin1String("CURRENT_TIMESTAMP")) {
        p.put(tok, QStringLiteral("olm_getdate()"));
        return at + 1;
    }
    if (p.isFunctionCall(at))
        return emitFunction(p, at);
    // Anything else is written as a name, including keywords such as FROM, which are noted among
    // the names like any word.
    return emitName(p, at);
}

// An optional DISTINCT or ALL is upper-cased and kept, and topCount moves k past a TOP clause.
int TsqlTranslator::emitSelect(Pass &p, int at, int end, PendingLimit &limit) const
{
    const SqlTokens &t = p.t;
    int k = at + 1;
    QString modifier;
    if (p.wordAt(k, QLatin1String("DISTINCT")) || p.wordAt(k, QLatin1String("ALL")))
        modifier = QLatin1Char(' ') + t[k++].text.toUpper();
    const QString top = p.wordAt(k, QLatin1String("TOP")) ? topCount(p, &k, end) : QString();
    // A LIMIT still pending from an earlier SELECT in this range closes before this SELECT opens.
    limit.flush(p.out);
    bool compound = false;
    if (!top.isEmpty()) {
        // Looks for a set operator anywhere after the TOP in this range, skipping groups, to
        // decide whether this SELECT must be wrapped so its LIMIT stays its own.
        for (int s = k; s < end && !compound; ++s) {
            if (t[s].isSymbol(QLatin1String("(")))
                s = p.match[s];
            else
                compound = t[s].isWord(QLatin1String("UNION")) ||
                           t[s].isWord(QLatin1String("EXCEPT")) ||
                           t[s].isWord(QLatin1String("INTERSECT"));
        }
    }
    // The wrapper opened here is closed by PendingLimit::flush, after " LIMIT n".
    p.put(t[at],
          (compound ? QLatin1String("SELECT * FROM (SELECT") : QLatin1String("SELECT")) + modifier);
    limit.count = top;
    limit.wrapped = compound;
    return k;
}

// On entry *at is the TOP; on return it is past the count and any PERCENT. "TOP (10)" gives
// "(10)", and "TOP 5", "TOP ?" or "TOP @n" give that one token written.
QString TsqlTranslator::topCount(Pass &p, int *at, int end) const
{
    const SqlTokens &t = p.t;
    int k = *at + 1;
    QString top;
    if (p.symbolAt(k, QLatin1String("("))) {
        top = QLatin1Char('(') + emitToString(p, k + 1, p.match[k]) + QLatin1Char(')');
        k = p.match[k] + 1;
    } else if (k < end && (t[k].kind == SqlToken::Number || t[k].kind == SqlToken::Placeholder ||
                           t[k].kind == SqlToken::Variable)) {
        top = emitToString(p, k, k + 1);
        ++k;
    } else {
        refuse("construct", QStringLiteral("TOP"), t, k - 1);
    }
    if (p.wordAt(k, QLatin1String("PERCENT"))) {
        top.clear();
        ++k;
    }
    // WITH TIES has no SQLite counterpart and is refused.
    if (p.wordAt(k, QLatin1String("WITH")) && p.wordAt(k + 1, QLatin1String("TIES")))
        refuse("construct", QStringLiteral("TOP WITH TIES"), t, k);
    *at = k;
    return top;
}

// Flushing first puts the LIMIT on the SELECT before the operator; the operator is upper-cased.
int TsqlTranslator::emitSetOperator(Pass &p, int at, PendingLimit &limit)
{
    limit.flush(p.out);
    p.put(p.t[at], p.t[at].text.toUpper());
    return at + 1;
}

// A parenthesised group is a range of its own: its chains and its TOP's LIMIT stay inside it.
int TsqlTranslator::emitParenthesized(Pass &p, int at) const
{
    // The '(' keeps its token's spacing; the ')' is appended directly to the output.
    const int close = p.match[at];
    p.put(p.t[at], QStringLiteral("("));
    emitRange(p, at + 1, close);
    p.out += QLatin1Char(')');
    return close + 1;
}

// SQLite answers x/0 with NULL; SQL Server fails. The divisor (one operand: '/' binds tighter
// than anything after it) goes through a check that fails on zero.
int TsqlTranslator::emitCheckedDivision(Pass &p, int at, int end) const
{
    // "a / -b.c + 1" becomes "a / olm_divisor(-b.c) + 1". The divisor is its signs, then a group,
    // a CASE, a call, or a name with its '.' qualifiers.
    const SqlTokens &t = p.t;
    const SqlToken &tok = t[at];
    int k = at + 1;
    while (k < end && (p.symbolAt(k, QLatin1String("-")) || p.symbolAt(k, QLatin1String("+")) ||
                       p.symbolAt(k, QLatin1String("~"))))
        ++k;
    // Nothing after the operator but signs is a syntax error, reported at the operator.
    if (k >= end)
        throw DbError(QStringLiteral("Incorrect syntax near '%1'.").arg(tok.text));
    if (t[k].isSymbol(QLatin1String("(")))
        k = p.match[k] + 1;
    else if (t[k].isWord(QLatin1String("CASE")))
        k = p.caseEnd(k, end) + 1;
    else if (p.isFunctionCall(k))
        k = p.match[k + 1] + 1;
    else {
        ++k;
        while (k + 1 < end && t[k].isSymbol(QLatin1String(".")) && t[k + 1].isName())
            k += 2;
    }
    // The operator keeps its spacing, and the checked divisor follows it after a space.
    p.put(tok, tok.text);
    p.putSpaced(QLatin1String("olm_divisor(") + emitToString(p, at + 1, k) + QLatin1Char(')'));
    return k;
}

// Tried in order: @@identity and @@rowcount, then the session values, then a parameter of the
// table function being inlined, then a variable declared for the statement. Anything else is
// refused. "@@spid" becomes olm_session('spid').
int TsqlTranslator::emitVariable(Pass &p, int at)
{
    const SqlToken &tok = p.t[at];
    // The keys of substitutions and variables are compared with this name lower-cased and without
    // its '@'.
    const QString lower = tok.text.toLower();
    if (lower == QLatin1String("@@identity"))
        p.put(tok, QStringLiteral("last_insert_rowid()"));
    else if (lower == QLatin1String("@@rowcount"))
        p.put(tok, QStringLiteral("changes()"));
    else if (lower == QLatin1String("@@options") || lower == QLatin1String("@@trancount") ||
             lower == QLatin1String("@@spid") || lower == QLatin1String("@@servername") ||
             lower == QLatin1String("@@version"))
        p.put(tok, QLatin1String("olm_session('") + lower.mid(2) + QLatin1String("')"));
    else if (p.substitutions && p.substitutions->contains(lower.mid(1)))
        p.put(tok, p.substitutions->value(lower.mid(1)));
    else if (!p.substitutions && p.variables && p.variables->contains(lower.mid(1)))
        p.put(tok, lower);
    else
        refuse("variable", tok.text, p.t, at);
    return at + 1;
}

// Bracketed names, temporary names and words containing '#', '@' or '$' are double-quoted; other
// words are written as they stand.
int TsqlTranslator::emitName(Pass &p, int at)
{
    const SqlToken &tok = p.t[at];
    if (isEngineName(tok.text))
        throw DbError(QStringLiteral("Invalid object name '%1'.").arg(tok.text));
    p.noteName(tok.text);
    // "#tmp" is written as "#tmp", quotes included.
    const bool quoted = tok.kind != SqlToken::Word || needsQuoting(tok.text);
    p.put(tok, quoted ? quoteName(tok.text) : tok.text);
    return at + 1;
}

// Splits the body at WHEN, THEN and ELSE of this CASE only, and writes each segment as its own
// range, so that no chain or LIMIT crosses a keyword. An inner CASE is skipped as a whole and
// written within its segment.
int TsqlTranslator::emitCase(Pass &p, int at, int end) const
{
    const int last = p.caseEnd(at, end);
    p.put(p.t[at], QStringLiteral("CASE"));
    int start = at + 1;
    // Groups and inner CASEs are jumped over, so their WHEN and THEN do not split this CASE.
    for (int k = at + 1; k < last; ++k) {
        const SqlToken &tok = p.t[k];
        if (tok.isSymbol(QLatin1String("("))) {
            k = p.match[k];
        } else if (tok.isWord(QLatin1String("CASE"))) {
            k = p.caseEnd(k, last);
        } else if (tok.isWord(QLatin1String("WHEN")) || tok.isWord(QLatin1String("THEN")) ||
                   tok.isWord(QLatin1String("ELSE"))) {
            // The segment before the keyword is written first, then the keyword upper-cased with a
            // space.
            emitRange(p, start, k);
            p.putSpaced(tok.text.toUpper());
            start = k + 1;
        }
    }
    emitRange(p, start, last);
    p.putSpaced(QStringLiteral("END"));
    return last + 1;
}

// Tried in order: session names, SERVERPROPERTY, CONVERT, CAST, the date functions, the catalog's
// table functions, then the fixed name map. A name found in none of these is refused.
int TsqlTranslator::emitFunction(Pass &p, int at) const
{
    const SqlTokens &t = p.t;
    const SqlToken &tok = t[at];
    const int open = at + 1;
    const int close = p.match[open];
    const QString upper = tok.text.toUpper();
    auto typeText = [&](int b, int e) { return typeName(t, b, e); };

    // Who the session is, as drivers ask it at connect.
    static const QSet<QString> sessionNames = {
        QStringLiteral("DB_NAME"), QStringLiteral("SCHEMA_NAME"), QStringLiteral("USER_NAME"),
        QStringLiteral("SUSER_SNAME")};
    // DB_NAME() becomes olm_session('db_name'). These take no argument, and an empty pair of
    // parentheses is required.
    if (sessionNames.contains(upper)) {
        if (close != open + 1)
            refuse("construct", upper + QLatin1String(" with an argument"), t, at);
        p.put(tok, QLatin1String("olm_session('") + upper.toLower() + QLatin1String("')"));
        return close + 1;
    }
    if (upper == QLatin1String("SERVERPROPERTY")) {
        // Exactly one argument, written as translated.
        if (p.split(open + 1, close).size() != 1)
            refuse("construct", upper, t, at);
        p.put(tok, QLatin1String("olm_serverproperty(") + emitToString(p, open + 1, close) +
                       QLatin1Char(')'));
        return close + 1;
    }
    // CONVERT(varchar(10), d, 120) becomes olm_convert('varchar(10)', d, 120). The type goes
    // through typeName, and the style is optional.
    if (upper == QLatin1String("CONVERT")) {
        const auto args = p.split(open + 1, close);
        if (args.size() < 2 || args.size() > 3)
            refuse("construct", QStringLiteral("CONVERT"), t, at);
        QString text = QLatin1String("olm_convert('") + typeText(args[0].first, args[0].second) +
                       QLatin1String("', ") + emitToString(p, args[1].first, args[1].second);
        if (args.size() == 3)
            text += QLatin1String(", ") + emitToString(p, args[2].first, args[2].second);
        p.put(tok, text + QLatin1Char(')'));
        return close + 1;
    }
    if (upper == QLatin1String("CAST")) {
        int as = -1;
        // The last AS at the top level of the call splits expression from type: CAST(x AS int)
        // becomes olm_convert('int', x).
        for (int k = open + 1; k < close; ++k) {
            if (t[k].isSymbol(QLatin1String("(")))
                k = p.match[k];
            else if (t[k].isWord(QLatin1String("AS")))
                as = k;
        }
        if (as < 0)
            refuse("construct", QStringLiteral("CAST"), t, at);
        p.put(tok, QLatin1String("olm_convert('") + typeText(as + 1, close) + QLatin1String("', ") +
                       emitToString(p, open + 1, as) + QLatin1Char(')'));
        return close + 1;
    }
    if (upper == QLatin1String("DATEADD") || upper == QLatin1String("DATEDIFF") ||
        upper == QLatin1String("DATEPART")) {
        const auto args = p.split(open + 1, close);
        // The first argument must be one bare word: DATEADD(day, 1, d) becomes olm_dateadd('day',
        // 1, d).
        if (args.size() < 2 || args[0].second != args[0].first + 1 ||
            t[args[0].first].kind != SqlToken::Word)
            refuse("construct", upper, t, at);
        QString text = QLatin1String("olm_") + upper.toLower() + QLatin1String("('") +
                       t[args[0].first].text.toLower() + QLatin1Char('\'');
        for (int a = 1; a < args.size(); ++a)
            text += QLatin1String(", ") + emitToString(p, args[a].first, args[a].second);
        p.put(tok, text + QLatin1Char(')'));
        return close + 1;
    }
    // A catalog function is inlined as a parenthesised subquery. Only calls in the statement's own
    // text, at nesting 0, are listed, each once.
    if (mCatalog.function(tok.text)) {
        if (p.nesting == 0 && !p.functions->contains(mCatalog.function(tok.text)->name))
            p.functions->append(mCatalog.function(tok.text)->name);
        if (tok.spaceBefore)
            p.out += QLatin1Char(' ');
        emitTableFunction(p, tok.text, open, close);
        return close + 1;
    }
    // Not a catalog function: the name must be in the fixed map, or the call is refused.
    const auto name = functionNames().constFind(upper);
    if (name == functionNames().constEnd())
        refuse("function", upper, t, at);
    // ISNULL(a, b) becomes ifnull(a, b). The arguments are written as one range, so their commas
    // pass through unchanged.
    p.put(tok, *name + QLatin1Char('('));
    emitRange(p, open + 1, close);
    p.out += QLatin1Char(')');
    return close + 1;
}

// Inlines the routine's body in place of the call. Each parameter's value is the translated
// argument in parentheses, or its default as a literal. A new Pass translates the body with those
// values as substitutions. It shares the placeholder counter, the reached names and the expansion
// total with the caller, and because its nesting is above 0 its names count as reached.
void TsqlTranslator::emitTableFunction(Pass &p, const QString &name, int open, int close) const
{
    const Routine *routine = mCatalog.function(name);
    // Inlining deeper than 16 levels is refused before any argument is read.
    if (p.nesting > 16)
        throw DbError(
            QStringLiteral("Embedded OLM server: function '%1' nests too deeply").arg(name));
    // Fewer arguments than parameters is allowed: the missing ones fall to their defaults below.
    const auto args = p.split(open + 1, close);
    if (args.size() > routine->parameters.size())
        throw DbError(QStringLiteral("Embedded OLM server: too many arguments for function '%1'")
                          .arg(routine->name));
    QHash<QString, QString> values;
    for (int a = 0; a < routine->parameters.size(); ++a) {
        const RoutineParameter &param = routine->parameters[a];
        // An argument that is just DEFAULT counts as not given, so the parameter's default
        // applies, as it does for an omitted trailing argument.
        const bool given =
            a < args.size() && !(args[a].second == args[a].first + 1 &&
                                 p.t[args[a].first].isWord(QLatin1String("DEFAULT")));
        if (given)
            values.insert(param.name, QLatin1Char('(') +
                                          emitToString(p, args[a].first, args[a].second) +
                                          QLatin1Char(')'));
        else if (param.hasDefault)
            values.insert(param.name, sqlLiteral(param.defaultValue));
        else
            throw DbError(QStringLiteral("An insufficient number of arguments were supplied for "
                                         "the procedure or function %1.")
                              .arg(routine->name));
    }
    // The body tokens come from the catalog and get their own match table here, which checks their
    // parentheses and CASE depth like a statement's.
    Pass body(routine->body, p.placeholders);
    body.substitutions = &values;
    body.nesting = p.nesting + 1;
    body.reached = p.reached;
    body.expansion = p.expansion;
    emitRange(body, 0, body.size());
    *p.expansion += body.out.size();
    if (*p.expansion > kMaxExpansion)
        throw DbError(
            QStringLiteral(
                "Embedded OLM server: the statement expands to more than %1 characters through "
                "its table-valued functions (at '%2'); rewrite it to use them fewer times.")
                .arg(kMaxExpansion)
                .arg(routine->name));
    // The caller's output gets the body in parentheses, so the function reads as a subquery.
    p.out += QLatin1Char('(') + body.out.trimmed() + QLatin1Char(')');
}

// The definition is read as a name, an optional type with its sizes, then the remaining clauses
// written as translated. "id int IDENTITY(1,1) PRIMARY KEY NOT NULL" becomes "id" INTEGER PRIMARY
// KEY AUTOINCREMENT NOT NULL: the type and the key are dropped. "name nvarchar(50) NOT NULL"
// becomes "name" nvarchar(50) NOT NULL, followed by COLLATE and the engine collation.
QString TsqlTranslator::columnDefinition(Pass &p, int begin, int end, bool *identity,
                                         QString *name) const
{
    const SqlTokens &t = p.t;
    if (begin >= end || !t[begin].isName())
        refuse("column definition", begin < end ? spell(t[begin]) : QString(), t, begin);
    *name = t[begin].text;
    int k = begin + 1;
    QString type;
    // A keyword right after the name, as in "a NOT NULL", means the column has no type.
    if (k < end && (t[k].kind == SqlToken::Quoted ||
                    (t[k].kind == SqlToken::Word && !keywords().contains(t[k].text.toUpper())))) {
        int typeEnd = k + 1;
        if (typeEnd < end && t[typeEnd].isSymbol(QLatin1String("(")))
            typeEnd = p.match[typeEnd] + 1;
        type = typeName(t, k, typeEnd);
        // "nvarchar(max)" becomes "nvarchar"; other sizes stay.
        type.remove(QLatin1String("(max)"));
        k = typeEnd;
    }
    *identity = false;
    QString rest;
    int start = k;
    // Writes the clauses between start and `upto` as one range, so DEFAULT expressions and NOT
    // NULL pass through the normal emitters.
    auto flush = [&](int upto) {
        if (upto > start)
            rest += QLatin1Char(' ') + emitToString(p, start, upto);
    };
    for (int m = k; m < end; ++m) {
        // IDENTITY and its optional (seed, increment) group are dropped; the column becomes
        // SQLite's autoincrement key below.
        if (t[m].isWord(QLatin1String("IDENTITY"))) {
            flush(m);
            *identity = true;
            if (m + 1 < end && t[m + 1].isSymbol(QLatin1String("(")))
                m = p.match[m + 1];
            start = m + 1;
        } else if (t[m].isWord(QLatin1String("PRIMARY")) && m + 1 < end &&
                   t[m + 1].isWord(QLatin1String("KEY"))) {
            flush(m);
            int after = m + 2;
            // PRIMARY KEY is kept only when no IDENTITY appears anywhere in the definition,
            // because the identity column becomes the key itself.
            if (!*identity) {
                bool laterIdentity = false;
                for (int q = after; q < end; ++q)
                    laterIdentity = laterIdentity || t[q].isWord(QLatin1String("IDENTITY"));
                if (!laterIdentity)
                    rest += QLatin1String(" PRIMARY KEY");
            }
            start = after;
            m = after - 1;
        } else if (t[m].isSymbol(QLatin1String("("))) {
            m = p.match[m];
        } else if (t[m].isWord(QLatin1String("COLLATE"))) {
            refuse("construct", QStringLiteral("COLLATE"), t, m);
        }
    }
    flush(end);
    // The identity form replaces any declared type, and gets no collation.
    if (*identity)
        return quoteName(*name) + QLatin1String(" INTEGER PRIMARY KEY AUTOINCREMENT") + rest;
    // Only text types gain the collation. An explicit COLLATE was already refused in the loop.
    if (isTextTypeName(type))
        rest += QLatin1String(" COLLATE ") + QLatin1String(SqlFunctions::kCollation);
    return quoteName(*name) + (type.isEmpty() ? QString() : QLatin1Char(' ') + type) + rest;
}

namespace {

// Also strips dbo qualifiers. Walks backwards so that each removal leaves the indices still to
// visit unchanged.
SqlTokens withoutClustering(const SqlTokens &tokens)
{
    SqlTokens t = TsqlTranslator::stripQualifiers(tokens);
    // CLUSTERED and NONCLUSTERED are removed wherever they occur.
    for (int i = int(t.size()) - 1; i >= 0; --i)
        if (t[i].isWord(QLatin1String("CLUSTERED")) || t[i].isWord(QLatin1String("NONCLUSTERED")))
            t.remove(i);
    return t;
}

} // namespace

// Expects CREATE TABLE name ( ... ). Elements starting with CONSTRAINT, PRIMARY, FOREIGN, UNIQUE
// or CHECK are table constraints and are written after all the columns. A '#' name gives CREATE
// TEMP TABLE.
QByteArray TsqlTranslator::createTable(const SqlTokens &statement) const
{
    const SqlTokens t = withoutClustering(statement);
    int counter = 0;
    Pass p(t, &counter);
    // t[2] must be the table's name and t[3] its '('; anything shorter is refused as a whole
    // statement.
    if (p.size() < 4 || !t[2].isName() || !t[3].isSymbol(QLatin1String("(")))
        refuse("statement", QStringLiteral("CREATE TABLE"), t, 0);
    const int close = p.match[3];
    // After the column list only "ON x" or "TEXTIMAGE_ON x" pairs may follow; they are dropped,
    // and any other token is refused.
    for (int k = close + 1; k < p.size(); ++k) {
        if ((t[k].isWord(QLatin1String("ON")) || t[k].isWord(QLatin1String("TEXTIMAGE_ON"))) &&
            k + 1 < p.size())
            ++k;
        else
            refuse("construct", spell(t[k]), t, k);
    }
    // Splits the list at top-level commas, so the commas of "decimal(10, 2)" or of a CHECK stay
    // inside their element.
    const auto elements = p.split(4, close);
    QStringList defs;
    QString identityColumn;
    QList<QPair<int, int>> constraints;
    for (const auto &e : elements) {
        const SqlToken &first = t[e.first];
        if (first.kind == SqlToken::Word &&
            QStringList({QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                         QStringLiteral("FOREIGN"), QStringLiteral("UNIQUE"),
                         QStringLiteral("CHECK")})
                .contains(first.text.toUpper())) {
            constraints.append(e);
            continue;
        }
        bool identity = false;
        QString name;
        defs.append(columnDefinition(p, e.first, e.second, &identity, &name));
        if (identity)
            identityColumn = name;
    }
    for (const auto &e : constraints) {
        // A table-level key on the identity column alone is already the column's own key.
        if (!identityColumn.isEmpty()) {
            QStringList keyColumns;
            bool primary = false;
            // Collects the names in the first parenthesised list after PRIMARY, lower-cased,
            // skipping ASC and DESC. "PRIMARY KEY (Id ASC)" with identity column id gives [id],
            // and the constraint is skipped.
            for (int k = e.first; k < e.second; ++k) {
                if (t[k].isWord(QLatin1String("PRIMARY")))
                    primary = true;
                if (primary && t[k].isSymbol(QLatin1String("("))) {
                    for (int m = k + 1; m < p.match[k]; ++m)
                        if (t[m].isName() && !t[m].isWord(QLatin1String("ASC")) &&
                            !t[m].isWord(QLatin1String("DESC")))
                            keyColumns.append(t[m].text.toLower());
                    break;
                }
            }
            if (primary && keyColumns == QStringList{identityColumn.toLower()})
                continue;
        }
        defs.append(emitToString(p, e.first, e.second));
    }
    // Each element was written through the same Pass, so placeholders in it are numbered from this
    // function's counter.
    const bool temp = t[2].kind == SqlToken::TempName;
    return (QLatin1String(temp ? "CREATE TEMP TABLE " : "CREATE TABLE ") + quoteName(t[2].text) +
            QLatin1String(" (") + defs.join(QLatin1String(", ")) + QLatin1Char(')'))
        .toUtf8();
}

// ALTER TABLE t ADD coldef becomes ALTER TABLE "t" ADD COLUMN def. Everything after ADD is read as
// one column definition.
QByteArray TsqlTranslator::alterTableAdd(const SqlTokens &statement) const
{
    const SqlTokens t = withoutClustering(statement);
    int counter = 0;
    Pass p(t, &counter);
    if (p.size() < 5 || !t[2].isName() || !t[3].isWord(QLatin1String("ADD")))
        refuse("statement", QStringLiteral("ALTER TABLE"), t, 0);
    bool identity = false;
    QString name;
    // An IDENTITY column cannot be added this way, so it is refused.
    const QString def = columnDefinition(p, 4, p.size(), &identity, &name);
    if (identity)
        refuse("construct", QStringLiteral("IDENTITY"), t, 4);
    return (QLatin1String("ALTER TABLE ") + quoteName(t[2].text) + QLatin1String(" ADD COLUMN ") +
            def)
        .toUtf8();
}

// Expects CREATE [UNIQUE] INDEX name ON table ( ... ). After the column list, INCLUDE(...),
// WITH(...) and "ON x" are dropped, a WHERE filter is kept, and any other token is refused.
QByteArray TsqlTranslator::createIndex(const SqlTokens &statement) const
{
    const SqlTokens t = withoutClustering(statement);
    int counter = 0;
    Pass p(t, &counter);
    int k = 1;
    const bool unique = p.wordAt(k, QLatin1String("UNIQUE"));
    if (unique)
        ++k;
    // k + 4 must be a valid index before the checks read t[k + 1] through t[k + 4].
    if (!p.wordAt(k, QLatin1String("INDEX")) || k + 4 >= p.size() || !t[k + 1].isName() ||
        !p.wordAt(k + 2, QLatin1String("ON")) || !t[k + 3].isName() ||
        !p.symbolAt(k + 4, QLatin1String("(")))
        refuse("statement", QStringLiteral("CREATE INDEX"), t, 0);
    const int close = p.match[k + 4];
    QString text = QLatin1String(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                   quoteName(t[k + 1].text) + QLatin1String(" ON ") + quoteName(t[k + 3].text) +
                   QLatin1String(" (") + emitToString(p, k + 5, close) + QLatin1Char(')');
    // A '(' not preceded by INCLUDE or WITH is refused.
    for (int m = close + 1; m < p.size(); ++m) {
        if ((t[m].isWord(QLatin1String("INCLUDE")) || t[m].isWord(QLatin1String("WITH"))) &&
            p.symbolAt(m + 1, QLatin1String("(")))
            m = p.match[m + 1];
        else if (t[m].isWord(QLatin1String("ON")) && m + 1 < p.size())
            ++m;
        else if (t[m].isWord(QLatin1String("WHERE"))) {
            // The filter runs up to the next WITH or ON, or to the statement's end, and is written
            // as one translated range.
            int stop = m + 1;
            while (stop < p.size() && !t[stop].isWord(QLatin1String("WITH")) &&
                   !t[stop].isWord(QLatin1String("ON")))
                ++stop;
            text += QLatin1String(" WHERE ") + emitToString(p, m + 1, stop);
            m = stop - 1;
        } else
            refuse("construct", spell(t[m]), t, m);
    }
    return text.toUtf8();
}
