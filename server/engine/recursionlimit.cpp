/*
 * Rewrites a WITH statement so SQLite stops a recursive common table expression where SQL Server
 * would. apply() first strips a trailing OPTION (MAXRECURSION n) and keeps n as the limit, then
 * walks the WITH list one CTE at a time, copying each CTE that never names itself. A CTE that
 * names itself is split at its one top-level UNION ALL into anchor and recursive member. The
 * anchor's rows get level 0 and the member's rows get olm_recursion of the row they follow. The
 * helpers find top-level positions by jumping over parenthesised groups with
 * TsqlTranslator::matchingParen, so subqueries are never mistaken for the outer statement's
 * clauses.
 */
#include "recursionlimit.h"

#include "tsqltranslator.h"

#include "base/dberror.h"

#include <QSet>
#include <QStringList>

namespace {

// Words that may follow a table reference and are no alias.
const QSet<QString> &clauseWords()
{
    // Built once, on first use, by an immediately called lambda. Used to tell an alias from a
    // clause: in "FROM c p" the word p is an alias, but in "FROM c JOIN t" JOIN is not.
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *w :
             {"ON", "WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "GROUP",
              "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT", "WITH", "OPTION"})
            s.insert(QLatin1String(w));
        return s;
    }();
    return set;
}

// Every word, name and number, and every '(', gets a space before it; ',', ')' and '.' attach to
// the token before them, so the rewritten text reads "olm_recursion (…), 0" without needless
// spaces.
SqlToken madeToken(SqlToken::Kind kind, const QString &text)
{
    SqlToken token;
    token.kind = kind;
    token.text = text;
    token.spaceBefore = kind != SqlToken::Symbol || text == QLatin1String("(");
    return token;
}

// Inserts one by one at at, at+1, …, so the added tokens keep their order and everything from at
// onward moves right by added.size().
void insertTokens(SqlTokens &tokens, int at, const SqlTokens &added)
{
    for (int i = 0; i < added.size(); ++i)
        tokens.insert(at + i, added[i]);
}

// Top-level positions in [begin, end) where `test` holds (outside parentheses).
template <typename Test> QList<int> topLevel(const SqlTokens &t, int begin, int end, Test test)
{
    QList<int> found;
    // On '(' the index jumps to the matching ')', and the loop's ++i moves past it, so neither the
    // parentheses nor anything inside them is tested.
    for (int i = begin; i < end; ++i) {
        if (t[i].isSymbol(QLatin1String("(")))
            i = TsqlTranslator::matchingParen(t, i);
        else if (test(t[i]))
            found.append(i);
    }
    return found;
}

// Where the select list of the SELECT at `select` ends: its top-level FROM, or `end`.
int selectListEnd(const SqlTokens &t, int select, int end)
{
    // WHERE, GROUP and ORDER also end the list of a SELECT without FROM. UNION does not, so for
    // "SELECT 1 UNION ALL SELECT 2" the end is the end given, which the anchor loop in apply()
    // adjusts for.
    const QList<int> from = topLevel(t, select + 1, end, [](const SqlToken &k) {
        return k.isWord(QLatin1String("FROM")) || k.isWord(QLatin1String("WHERE")) ||
               k.isWord(QLatin1String("GROUP")) || k.isWord(QLatin1String("ORDER"));
    });
    return from.isEmpty() ? end : from.first();
}

// The names of the anchor's columns, as SQL Server names the columns of a CTE without a list.
QStringList anchorColumns(const SqlTokens &t, int select, int end, const QString &cte)
{
    // Skips DISTINCT or ALL, then TOP n or TOP (expr), so that none of them is read as the first
    // column: "SELECT TOP 5 a" starts the list at a, and "SELECT TOP (5) a" starts it after the
    // ')'.
    int k = select + 1;
    if (k < end && (t[k].isWord(QLatin1String("DISTINCT")) || t[k].isWord(QLatin1String("ALL"))))
        ++k;
    if (k < end && t[k].isWord(QLatin1String("TOP")))
        k = t[k + 1].isSymbol(QLatin1String("(")) ? TsqlTranslator::matchingParen(t, k + 1) + 1
                                                  : k + 2;
    const int listEnd = selectListEnd(t, select, end);
    QStringList names;
    int start = k;
    // Each top-level comma closes one column, and listEnd closes the last, so "a, f(x, y) n" gives
    // two columns and not three.
    QList<int> commas =
        topLevel(t, k, listEnd, [](const SqlToken &c) { return c.isSymbol(QLatin1String(",")); });
    commas.append(listEnd);
    for (const int comma : std::as_const(commas)) {
        const int last = comma - 1;
        // A column has a name when its last token is a name that stands alone or follows AS, '.',
        // another name, ')', a string or a number: "t.id", "x AS n", "count(*) n" and "1 n" all
        // do. A bare "1" does not, and in "SELECT 1, t.id" it fails as column 1.
        const bool named =
            last >= start && t[last].isName() &&
            (last == start || t[last - 1].isWord(QLatin1String("AS")) ||
             t[last - 1].isSymbol(QLatin1String(".")) || t[last - 1].isName() ||
             t[last - 1].isSymbol(QLatin1String(")")) || t[last - 1].kind == SqlToken::String ||
             t[last - 1].kind == SqlToken::Number);
        if (!named)
            throw DbError(QStringLiteral("No column name was specified for column %1 of '%2'.")
                              .arg(names.size() + 1)
                              .arg(cte));
        // The name is kept as written, in its case, and becomes the column name of both rewritten
        // CTEs.
        names.append(t[last].text);
        start = comma + 1;
    }
    return names;
}

} // namespace

SqlTokens RecursionLimit::apply(const SqlTokens &statement)
{
    SqlTokens t = statement;
    int limit = 100;
    // The clause counts only as the statement's last five tokens: OPTION, '(', MAXRECURSION, a
    // number and ')'.
    const int n0 = int(t.size());
    if (n0 >= 5 && t[n0 - 5].isWord(QLatin1String("OPTION")) &&
        t[n0 - 4].isSymbol(QLatin1String("(")) && t[n0 - 3].isWord(QLatin1String("MAXRECURSION")) &&
        t[n0 - 2].kind == SqlToken::Number && t[n0 - 1].isSymbol(QLatin1String(")"))) {
        bool ok = false;
        limit = t[n0 - 2].text.toInt(&ok);
        // toInt also fails for a number beyond int, which then gets the same message. OPTION
        // (MAXRECURSION 0) sets the limit to 0.
        if (!ok || limit < 0 || limit > 32767)
            throw DbError(QStringLiteral("The value '%1' specified for the MAXRECURSION option "
                                         "exceeds the allowed maximum of 32767.")
                              .arg(t[n0 - 2].text));
        // The clause is dropped so that SQLite never sees it; every other OPTION still in the
        // statement goes on to TsqlTranslator::refuse.
        t.resize(n0 - 5);
    }
    for (int i = 0; i < t.size(); ++i)
        if (t[i].isWord(QLatin1String("OPTION")))
            TsqlTranslator::refuse("construct", QStringLiteral("OPTION"), t, i);
    // Only a statement that begins with WITH is rewritten. With a limit of 0 there is nothing to
    // enforce, so the statement comes back with just the OPTION removed.
    if (t.isEmpty() || !t[0].isWord(QLatin1String("WITH")) || limit == 0)
        return t;

    // out collects the rewritten statement: WITH, then each CTE, rewritten or copied, with the
    // commas between them. Whenever a CTE's form is not understood, apply() returns t and drops
    // everything in out.
    SqlTokens out{t[0]};
    int k = 1;
    for (;;) {
        if (k >= t.size() || !t[k].isName())
            return t; // not a form this rewrite knows; the translator judges it
        const SqlToken name = t[k];
        int at = k + 1;
        QStringList columns;
        // An explicit column list is collected name by name; the commas between the names are
        // skipped.
        if (at < t.size() && t[at].isSymbol(QLatin1String("("))) {
            const int close = TsqlTranslator::matchingParen(t, at);
            for (int c = at + 1; c < close; ++c)
                if (t[c].isName())
                    columns.append(t[c].text);
            at = close + 1;
        }
        // The CTE must read name [(columns)] AS ( … ); any other form leaves the whole statement
        // unchanged.
        if (at + 1 >= t.size() || !t[at].isWord(QLatin1String("AS")) ||
            !t[at + 1].isSymbol(QLatin1String("(")))
            return t;
        const int open = at + 1;
        const int close = TsqlTranslator::matchingParen(t, open);
        const auto isSelf = [&name](const SqlToken &c) {
            return c.isName() && c.text.compare(name.text, Qt::CaseInsensitive) == 0;
        };
        bool recursive = false;
        // Recursive when any name inside the body equals the CTE's name without regard to case,
        // the qualifier of c.n included.
        for (int c = open + 1; c < close && !recursive; ++c)
            recursive = isSelf(t[c]);
        if (!recursive) {
            // A CTE that never names itself is copied as it stands, from its name to its closing
            // ')'.
            out.append(t.mid(k, close + 1 - k));
        } else {
            // anchor UNION ALL recursive member
            const QList<int> unions = topLevel(t, open + 1, close, [](const SqlToken &c) {
                return c.isWord(QLatin1String("UNION"));
            });
            int split = -1;
            // The split is the first top-level UNION ALL that has a reference to the CTE after it
            // and none before it. In "SELECT 1 n UNION ALL SELECT n + 1 FROM c WHERE n < 5" it is
            // the one UNION.
            for (const int u : unions) {
                bool later = false;
                for (int c = u; c < close && !later; ++c)
                    later = isSelf(t[c]);
                bool earlier = false;
                for (int c = open + 1; c < u && !earlier; ++c)
                    earlier = isSelf(t[c]);
                if (later && !earlier && t[u + 1].isWord(QLatin1String("ALL")))
                    split = split < 0 ? u : split;
            }
            // Refused when no such UNION ALL exists, when a later top-level UNION follows it, or
            // when the member after UNION ALL does not begin with SELECT.
            if (split < 0 || unions.last() > split || !t[split + 2].isWord(QLatin1String("SELECT")))
                TsqlTranslator::refuse("construct",
                                       QStringLiteral("recursive common table expression"), t, k);
            if (columns.isEmpty())
                columns = anchorColumns(t, open + 1, split, name.text);
            // For a CTE named c this is c__olm_levels, the name of the CTE that carries the level
            // column.
            const QString levels = name.text + QLatin1String("__olm_levels");

            // The anchor: every member's rows are level 0.
            SqlTokens anchor = t.mid(open + 1, split - open - 1);
            // The anchor may itself be several SELECTs joined by UNION ALL, and each of them needs
            // its own level column.
            QList<int> members = topLevel(anchor, 0, int(anchor.size()), [](const SqlToken &c) {
                return c.isWord(QLatin1String("SELECT"));
            });
            // Working from the last SELECT to the first means an insertion never moves the
            // positions of the SELECTs still to come.
            for (int m = int(members.size()) - 1; m >= 0; --m) {
                const int end = m + 1 < members.size() ? members[m + 1] : int(anchor.size());
                int insertAt = selectListEnd(anchor, members[m], end);
                // Without FROM, the end found is the next SELECT, which lies after its UNION ALL,
                // so the insertion point steps back over them. In "SELECT 1 UNION ALL SELECT 2"
                // the first ", 0" goes before UNION, which gives "SELECT 1 , 0 UNION ALL SELECT 2
                // , 0".
                while (insertAt > members[m] + 1 && m + 1 < members.size() && insertAt == end &&
                       (anchor[insertAt - 1].isWord(QLatin1String("ALL")) ||
                        anchor[insertAt - 1].isWord(QLatin1String("UNION"))))
                    --insertAt;
                insertTokens(anchor, insertAt,
                             {madeToken(SqlToken::Symbol, QStringLiteral(",")),
                              madeToken(SqlToken::Number, QStringLiteral("0"))});
            }
            // The recursive member: one level more than the row it follows, and not past the limit.
            SqlTokens member = t.mid(split + 2, close - split - 2);
            // When the self reference has no alias, the levels CTE's own name qualifies olm_level.
            QString alias = levels;
            for (int c = 0; c < member.size(); ++c) {
                if (!isSelf(member[c]))
                    continue;
                // A name followed by '.' is a qualifier such as c.n, not the table reference. It
                // is renamed like the reference, but it cannot carry an alias.
                const bool reference =
                    c + 1 >= member.size() || !member[c + 1].isSymbol(QLatin1String("."));
                member[c].kind = SqlToken::Quoted;
                member[c].text = levels;
                // "FROM c AS p" and "FROM c p" both make p the alias; in "FROM c WHERE …" WHERE is
                // a clause word, so it is no alias.
                if (reference && c + 2 < member.size() &&
                    member[c + 1].isWord(QLatin1String("AS")) && member[c + 2].isName())
                    alias = member[c + 2].text;
                else if (reference && c + 1 < member.size() && member[c + 1].isName() &&
                         !clauseWords().contains(member[c + 1].text.toUpper()))
                    alias = member[c + 1].text;
            }
            // The level goes last in the member's select list. With a limit of 100, a row that
            // follows level 99 gets 100, and one that follows level 100 fails, which allows 100
            // levels of recursion after the anchor.
            const int insertAt = selectListEnd(member, 0, int(member.size()));
            insertTokens(member, insertAt,
                         {madeToken(SqlToken::Symbol, QStringLiteral(",")),
                          madeToken(SqlToken::Word, QStringLiteral("olm_recursion")),
                          madeToken(SqlToken::Symbol, QStringLiteral("(")),
                          madeToken(SqlToken::Quoted, alias),
                          madeToken(SqlToken::Symbol, QStringLiteral(".")),
                          madeToken(SqlToken::Quoted, QStringLiteral("olm_level")),
                          madeToken(SqlToken::Symbol, QStringLiteral(",")),
                          madeToken(SqlToken::Number, QString::number(limit)),
                          madeToken(SqlToken::Symbol, QStringLiteral(")"))});
            // These keep "alias"."olm_level" together as one qualified name, with no space around
            // the dot.
            member[insertAt + 4].spaceBefore = false;
            member[insertAt + 5].spaceBefore = false;

            // The result reads "c__olm_levels"(columns…, olm_level) AS (anchor UNION ALL member),
            // c AS (SELECT columns… FROM "c__olm_levels"). Later CTEs and the main query still
            // name c, and they see only its own columns.
            SqlToken levelsName = madeToken(SqlToken::Quoted, levels);
            out.append(levelsName);
            out.append(madeToken(SqlToken::Symbol, QStringLiteral("(")));
            for (const QString &column : std::as_const(columns)) {
                out.append(madeToken(SqlToken::Quoted, column));
                out.append(madeToken(SqlToken::Symbol, QStringLiteral(",")));
            }
            out.append(madeToken(SqlToken::Quoted, QStringLiteral("olm_level")));
            out.append(madeToken(SqlToken::Symbol, QStringLiteral(")")));
            out.append(madeToken(SqlToken::Word, QStringLiteral("AS")));
            out.append(madeToken(SqlToken::Symbol, QStringLiteral("(")));
            out.append(anchor);
            out.append(madeToken(SqlToken::Word, QStringLiteral("UNION")));
            out.append(madeToken(SqlToken::Word, QStringLiteral("ALL")));
            out.append(member);
            out.append(madeToken(SqlToken::Symbol, QStringLiteral(")")));
            out.append(madeToken(SqlToken::Symbol, QStringLiteral(",")));
            out.append(name);
            out.append(madeToken(SqlToken::Word, QStringLiteral("AS")));
            out.append(madeToken(SqlToken::Symbol, QStringLiteral("(")));
            out.append(madeToken(SqlToken::Word, QStringLiteral("SELECT")));
            for (int c = 0; c < columns.size(); ++c) {
                if (c > 0)
                    out.append(madeToken(SqlToken::Symbol, QStringLiteral(",")));
                out.append(madeToken(SqlToken::Quoted, columns[c]));
            }
            out.append(madeToken(SqlToken::Word, QStringLiteral("FROM")));
            out.append(levelsName);
            out.append(madeToken(SqlToken::Symbol, QStringLiteral(")")));
        }
        k = close + 1;
        // A comma means another CTE follows and the loop goes on. Otherwise the rest of the
        // statement, the main query, is copied as it stands.
        if (k < t.size() && t[k].isSymbol(QLatin1String(","))) {
            out.append(t[k]);
            ++k;
            continue;
        }
        out.append(t.mid(k));
        return out;
    }
}
