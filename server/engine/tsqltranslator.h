#pragma once

#include "sqltoken.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

class ObjectCatalog;

// Rewrites one T-SQL statement, given as tokens, into SQLite text. Works on tokens only, so
// literals and quoted names are never touched. What it does not know it refuses with a
// DbError naming the construct; it never guesses.
//
// String concatenation: T-SQL '+' joins strings, SQLite's adds numbers. A chain of '+' with a
// string literal among its operands is a concatenation (SQLite '||'), or, with a number among
// them too, an addition whose texts are converted ('a' + 1 fails as on the server). Any other
// chain of '+' and '-' goes through olm_add/olm_sub, which decide by the values: two texts are
// joined, a text beside a number is converted, and an integer overflow fails. Products and
// quotients go through olm_mul/olm_div, which fail on an overflow and on a zero divisor; a
// modulo's divisor goes through olm_divisor, which fails on zero.
class TsqlTranslator
{
public:
    explicit TsqlTranslator(const ObjectCatalog &catalog) : mCatalog(catalog) {}

    struct Output
    {
        QByteArray sql;
        int placeholders = 0; // '?' of the statement, numbered ?1..?n in the output
        QSet<QString> names; // names written in the statement itself (lower case), not those of the
                             // functions it uses
        QStringList functions; // table-valued functions it calls directly
        QSet<QString> reached; // names the bodies of those functions use (lower case)
    };

    // A query or command (SELECT, WITH, INSERT, UPDATE, DELETE). variables: the parameters of
    // the procedure whose body this is (lower case, no '@'); any other @name is refused.
    Output translate(const SqlTokens &statement, const QStringList &variables = {}) const;
    // CREATE TABLE with T-SQL column definitions.
    QByteArray createTable(const SqlTokens &statement) const;
    // ALTER TABLE name ADD column definition.
    QByteArray alterTableAdd(const SqlTokens &statement) const;
    // CREATE [UNIQUE] [NONCLUSTERED] INDEX name ON table (columns).
    QByteArray createIndex(const SqlTokens &statement) const;

    // Drops database and schema qualifiers: dbo.t, [OLM].[dbo].t, OLM.dbo.t become t.
    static SqlTokens stripQualifiers(const SqlTokens &tokens);
    static int matchingParen(const SqlTokens &tokens, int open);
    // The T-SQL spelling of a token, for messages and stored definitions.
    static QString spell(const SqlToken &token);
    static QString nearText(const SqlTokens &tokens, int at);
    static QString quoteName(const QString &name);
    // A T-SQL type as written in tokens [begin, end): a known type name with an optional size
    // (n), (n, m) or (max), lower case; anything else is refused.
    static QString typeName(const SqlTokens &tokens, int begin, int end);
    // Names of SQLite's and the engine's own tables (sqlite_master, _logins ...), out of reach
    // of every statement a client sends.
    static bool isEngineName(const QString &name);
    // The tables the engine keeps its catalogue, logins and rights in (_objects, _members ...).
    static bool isEngineTable(const QString &name);
    [[noreturn]] static void refuse(const char *what, const QString &name, const SqlTokens &tokens,
                                    int at);

private:
    struct Pass;
    struct PlusChain;
    struct ProductChain;
    struct PendingLimit;

    // Writes tokens [begin, end) to the pass's text: its '+' chains as wholes, every other
    // token or construct by the emitter of its kind.
    void emitRange(Pass &pass, int begin, int end) const;
    QString emitToString(Pass &pass, int begin, int end) const;

    // The '+' chains of [begin, end) that are written as wholes, by the token each starts at.
    // Chains inside a parenthesised group, CASE or call are those of that inner range.
    static QHash<int, PlusChain> plusChains(const Pass &pass, int begin, int end);
    int emitPlusChain(Pass &pass, const PlusChain &chain) const;
    QString checkedArithmetic(Pass &pass, const PlusChain &chain) const;
    QString convertedAddition(Pass &pass, const PlusChain &chain) const;
    QString concatenation(Pass &pass, const PlusChain &chain) const;
    // The chains of '*', '/' and '%' of [begin, end) written as wholes (see ProductChain).
    static QHash<int, ProductChain> productChains(const Pass &pass, int begin, int end);
    int emitProductChain(Pass &pass, const ProductChain &chain) const;

    // The emitters of one construct each, starting at token `at`; each returns the token after
    // what it wrote.
    int emitWord(Pass &pass, int at, int end, PendingLimit &limit) const;
    int emitSelect(Pass &pass, int at, int end, PendingLimit &limit) const;
    // The count of TOP at *at as LIMIT's text, empty for TOP ... PERCENT; moves *at past it.
    QString topCount(Pass &pass, int *at, int end) const;
    static int emitSetOperator(Pass &pass, int at, PendingLimit &limit);
    int emitParenthesized(Pass &pass, int at) const;
    int emitCheckedDivision(Pass &pass, int at, int end) const;
    // @@IDENTITY and @@ROWCOUNT as SQLite's own; a parameter of an inlined table-valued
    // function as its argument's text; one of the procedure whose body this is as @name.
    static int emitVariable(Pass &pass, int at);
    // A name, or a keyword that SQLite reads alike; either is noted among the statement's names.
    static int emitName(Pass &pass, int at);
    int emitFunction(Pass &pass, int at) const;
    int emitCase(Pass &pass, int at, int end) const;
    void emitTableFunction(Pass &pass, const QString &name, int open, int close) const;
    QString columnDefinition(Pass &pass, int begin, int end, bool *identity, QString *name) const;
    void rejectConstructs(const SqlTokens &tokens) const;

    const ObjectCatalog &mCatalog;
};
