/*
 * Turns a T-SQL batch into a Plan of steps, and a routine's parameter list and body into a
 * Routine. compile first cuts the tokens into statements at top-level ';', at a SET that follows
 * another SET, and around whole CREATE/ALTER PROCEDURE texts. It then classifies each statement by
 * its first word: queries go through the translator, EXEC and known procedure names become call
 * steps through callStep, SET becomes a date-format or session-option step, and definitions keep
 * their tokens. Placeholder numbers run through the whole batch on one counter. Anything else is
 * refused.
 */
#include "batchplanner.h"

#include "objectcatalog.h"
#include "sqltokenizer.h"
#include "tsqltranslator.h"

#include "base/dberror.h"

namespace {

// "SET <option>[, <option> ...] ON|OFF" of the options SQL Server reports in @@OPTIONS and of
// those that change nothing here, and "SET <option> <value>" of the valued ones drivers send
// at connect. Appends one step per option; false for any other SET.
bool sessionOptionSteps(const SqlTokens &t, QList<PlanStep> *steps)
{
    // Options that take a single value instead of ON/OFF. They are accepted as steps that do
    // nothing when written as three tokens, or as four with a sign: SET DEADLOCK_PRIORITY -5 has
    // the tokens SET, DEADLOCK_PRIORITY, -, 5.
    static const QStringList valued = {
        QStringLiteral("TEXTSIZE"),          QStringLiteral("LANGUAGE"),
        QStringLiteral("DATEFIRST"),         QStringLiteral("LOCK_TIMEOUT"),
        QStringLiteral("DEADLOCK_PRIORITY"), QStringLiteral("QUERY_GOVERNOR_COST_LIMIT")};
    const int n = int(t.size());
    // Fewer than three tokens cannot hold SET, an option and a value.
    if (n < 3)
        return false;
    const QString first = t[1].text.toUpper();
    const bool signedValue =
        n == 4 && (t[2].isSymbol(QLatin1String("-")) || t[2].isSymbol(QLatin1String("+")));
    // The option must be a bare word, so a quoted token never matches one of the valued names.
    if ((n == 3 || signedValue) && valued.contains(first) && t[1].kind == SqlToken::Word) {
        PlanStep step;
        step.kind = PlanStep::Nothing;
        steps->append(step);
        return true;
    }
    // Any isolation level is accepted but not recorded; the step does nothing.
    if (first == QLatin1String("TRANSACTION") && n >= 5 &&
        t[2].isWord(QLatin1String("ISOLATION")) && t[3].isWord(QLatin1String("LEVEL"))) {
        PlanStep step;
        step.kind = PlanStep::Nothing;
        steps->append(step);
        return true;
    }
    const QString value = t[n - 1].text.toUpper();
    // What is left must end in ON or OFF. Otherwise false is returned and the caller refuses the
    // statement.
    if (t[n - 1].kind != SqlToken::Word ||
        (value != QLatin1String("ON") && value != QLatin1String("OFF")))
        return false;
    QList<PlanStep> options;
    // Options sit at odd positions, with commas between them. For SET ANSI_NULLS,
    // QUOTED_IDENTIFIER ON (five tokens), k visits 1 and 3, and each option gets its own step with
    // optionOn true.
    for (int k = 1; k < n - 1; k += 2) {
        if (t[k].kind != SqlToken::Word || !SqlFunctions::isSessionOption(t[k].text.toUpper()))
            return false;
        if (k + 1 < n - 1 && !t[k + 1].isSymbol(QLatin1String(",")))
            return false;
        PlanStep step;
        step.kind = PlanStep::Nothing;
        step.option = t[k].text.toUpper();
        step.optionOn = value == QLatin1String("ON");
        options.append(step);
    }
    // Steps are gathered apart and appended only after every option has passed. A bad option in
    // the middle therefore adds nothing to the plan.
    steps->append(options);
    return !options.isEmpty();
}

} // namespace

// plan.parameters ends as the sum of all placeholders in the batch. A batch that holds a
// definition is marked not cacheable.
Plan BatchPlanner::compile(const QString &sql) const
{
    const SqlTokens tokens = SqlTokenizer::tokenize(sql);
    QList<QPair<int, int>> statements;
    const int n = int(tokens.size());
    int start = 0;
    // depth counts open parentheses, so a ';' inside them does not end a statement.
    int depth = 0;
    for (int i = 0; i < n; ++i) {
        const SqlToken &t = tokens[i];
        // Checked only at a statement's first token. A procedure body holds semicolons of its own,
        // so it is cut out whole.
        if (i == start && (t.isWord(QLatin1String("CREATE")) || t.isWord(QLatin1String("ALTER")))) {
            int k = i + 1;
            // CREATE OR ALTER PROC is handled like CREATE PROC.
            if (k + 1 < n && tokens[k].isWord(QLatin1String("OR")) &&
                tokens[k + 1].isWord(QLatin1String("ALTER")))
                k += 2;
            if (k < n && (tokens[k].isWord(QLatin1String("PROC")) ||
                          tokens[k].isWord(QLatin1String("PROCEDURE")))) {
                // A procedure runs to the END matching its BEGIN, or to the end of the batch.
                int as = k + 1;
                // The body starts after the first AS not preceded by a variable, so a parameter
                // written "@x AS int" does not end the header.
                while (as < n && !(tokens[as].isWord(QLatin1String("AS")) &&
                                   tokens[as - 1].kind != SqlToken::Variable))
                    ++as;
                int end = n;
                // With no BEGIN right after AS, the procedure takes the rest of the batch. If no
                // END brings the level back to zero, it takes the rest as well.
                if (as + 1 < n && tokens[as + 1].isWord(QLatin1String("BEGIN"))) {
                    int level = 0;
                    // CASE counts as an opener because it also closes with END. In BEGIN … CASE …
                    // END … END, the level reaches zero only at the second END.
                    for (int m = as + 1; m < n; ++m) {
                        if (tokens[m].isWord(QLatin1String("BEGIN")) ||
                            tokens[m].isWord(QLatin1String("CASE")))
                            ++level;
                        else if (tokens[m].isWord(QLatin1String("END")) && --level == 0) {
                            end = m + 1;
                            break;
                        }
                    }
                }
                statements.append({start, end});
                i = end;
                // A ';' right after the procedure is skipped. i is set one before start, so the
                // loop's ++i lands on the next statement's first token.
                start = end + (end < n && tokens[end].isSymbol(QLatin1String(";")) ? 1 : 0);
                i = start - 1;
                continue;
            }
        }
        if (t.isSymbol(QLatin1String("(")))
            ++depth;
        else if (t.isSymbol(QLatin1String(")")))
            --depth;
        else if (depth == 0 && t.isSymbol(QLatin1String(";"))) {
            // An empty statement, as from ";;", is dropped.
            if (i > start)
                statements.append({start, i});
            start = i + 1;
        } else if (depth == 0 && i > start && t.isWord(QLatin1String("SET")) &&
                   tokens[start].isWord(QLatin1String("SET"))) {
            // Drivers send their connection options as SET statements one after another with
            // no ';' between; a SET statement never holds another SET, so each starts anew.
            statements.append({start, i});
            // The second SET opens the next statement itself, unlike a ';', which is skipped.
            start = i;
        }
    }
    // The tokens after the last ';' form the last statement.
    if (start < n)
        statements.append({start, n});

    Plan plan;
    // Running count of placeholders. Two queries with 2 and 3 '?' get firstParam 0 and 2, and the
    // plan gets 5 parameters.
    int parameters = 0;
    for (const auto &[b, e] : statements) {
        const SqlTokens t = tokens.mid(b, e - b);
        const SqlToken &first = t[0];
        const QString word = first.kind == SqlToken::Word ? first.text.toUpper() : QString();
        PlanStep step;
        // A statement starting with '(' is taken as a query, like a SELECT in parentheses.
        if (first.isSymbol(QLatin1String("(")) || word == QLatin1String("SELECT") ||
            word == QLatin1String("WITH") || word == QLatin1String("INSERT") ||
            word == QLatin1String("UPDATE") || word == QLatin1String("DELETE")) {
            const TsqlTranslator::Output out = mTranslator.translate(t);
            step.kind = PlanStep::Query;
            step.sql = out.sql;
            step.firstParam = parameters;
            step.paramCount = out.placeholders;
            step.names = out.names;
            step.functions = out.functions;
            step.reached = out.reached;
            // Marks whether the statement changes anything other than a #temp table.
            step.writes = writesDatabase(t);
            parameters += out.placeholders;
        } else if (word == QLatin1String("EXEC") || word == QLatin1String("EXECUTE")) {
            step = callStep(t, 1, &parameters);
        } else if (word == QLatin1String("SET")) {
            const QString option = t.size() > 1 ? t[1].text.toUpper() : QString();
            const QString value = t.size() > 2 ? t[2].text.toUpper() : QString();
            // Only DMY, MDY and YMD are taken as a date format. Any other SET goes to the
            // session-option check and is refused when that fails.
            if (t.size() == 3 && option == QLatin1String("DATEFORMAT") &&
                (value == QLatin1String("DMY") || value == QLatin1String("MDY") ||
                 value == QLatin1String("YMD"))) {
                step.kind = PlanStep::SetDateFormat;
                step.dateOrder = value == QLatin1String("DMY")   ? SqlFunctions::DateOrder::Dmy
                                 : value == QLatin1String("MDY") ? SqlFunctions::DateOrder::Mdy
                                                                 : SqlFunctions::DateOrder::Ymd;
            } else if (sessionOptionSteps(t, &plan.steps)) {
                // sessionOptionSteps has already appended its own steps, possibly several, to
                // plan.steps. The single step below must not be added as well.
                continue;
            } else {
                TsqlTranslator::refuse("statement", QLatin1String("SET ") + option, t, 0);
            }
        } else if (word == QLatin1String("USE") && t.size() == 2 && t[1].isName()) {
            step.kind = PlanStep::Nothing;
            step.database = t[1].text;
        } else if (word == QLatin1String("CREATE") || word == QLatin1String("ALTER") ||
                   word == QLatin1String("DROP") || word == QLatin1String("GRANT") ||
                   word == QLatin1String("DENY") || word == QLatin1String("REVOKE")) {
            // The step keeps the statement's tokens and the whole batch text.
            step.kind = PlanStep::Definition;
            step.tokens = t;
            step.source = sql;
            plan.cacheable = false;
        } else if (first.isName() &&
                   mCatalog.procedure(TsqlTranslator::stripQualifiers(t)[0].text)) {
            step = callStep(t, 0, &parameters);
        } else {
            // A word is named in upper case in the refusal; any other first token is spelled out.
            TsqlTranslator::refuse("statement",
                                   word.isEmpty() ? TsqlTranslator::spell(first) : word, t, 0);
        }
        plan.steps.append(step);
    }
    plan.parameters = parameters;
    return plan;
}

// Builds a Call step from the routine name at index at, after qualifiers are stripped, and the
// comma-separated arguments that follow it. Placeholders among the arguments take the next numbers
// from the shared counter, in order.
PlanStep BatchPlanner::callStep(const SqlTokens &statement, int at, int *parameterCounter) const
{
    const SqlTokens t = TsqlTranslator::stripQualifiers(statement);
    // The routine name may be a bare word or a quoted name.
    if (at >= t.size() || (t[at].kind != SqlToken::Word && t[at].kind != SqlToken::Quoted))
        TsqlTranslator::refuse("statement", QStringLiteral("EXEC"), t, 0);
    PlanStep step;
    step.kind = PlanStep::Call;
    step.routine = t[at].text;
    int start = at + 1;
    bool named = false;
    auto argument = [&](int b, int e) {
        if (b >= e)
            TsqlTranslator::refuse("procedure argument", QString(), t, b);
        CallArgument arg;
        // Once an argument is named with @name =, every later one must be too. In EXEC p @a = 1, 2
        // one argument is already stored, so the error names parameter number 2.
        if (e - b >= 3 && t[b].kind == SqlToken::Variable &&
            t[b + 1].isSymbol(QLatin1String("="))) {
            arg.name = t[b].text.mid(1).toLower();
            b += 2;
            named = true;
        } else if (named) {
            throw DbError(
                QStringLiteral(
                    "Must pass parameter number %1 and subsequent parameters as '@name = value'.")
                    .arg(step.arguments.size() + 1));
        }
        // A trailing OUTPUT or OUT is dropped. The check e - b > 1 keeps a lone word OUTPUT as a
        // value.
        if (e - b > 1 &&
            (t[e - 1].isWord(QLatin1String("OUTPUT")) || t[e - 1].isWord(QLatin1String("OUT"))))
            --e;
        double sign = 1;
        // A signed number is two tokens, and the sign is folded into the value: "- 3" gives qint64
        // -3.
        if (e - b == 2 &&
            (t[b].isSymbol(QLatin1String("-")) || t[b].isSymbol(QLatin1String("+"))) &&
            t[b + 1].kind == SqlToken::Number) {
            sign = t[b].isSymbol(QLatin1String("-")) ? -1 : 1;
            ++b;
        }
        // With the name, OUTPUT and sign removed, exactly one token must remain.
        if (e - b != 1)
            TsqlTranslator::refuse("procedure argument", TsqlTranslator::spell(t[b]), t, b);
        const SqlToken &v = t[b];
        switch (v.kind) {
        case SqlToken::Placeholder:
            arg.placeholder = (*parameterCounter)++;
            break;
        case SqlToken::String:
            arg.value = v.text;
            break;
        case SqlToken::Number:
            // A '.' or an exponent makes a double, otherwise a 64-bit integer: 1e3 gives 1000.0,
            // and 12 gives 12.
            if (v.text.contains(QLatin1Char('.')) ||
                v.text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
                arg.value = sign * v.text.toDouble();
            else
                arg.value = qint64(sign) * v.text.toLongLong();
            break;
        // NULL gives a null value and DEFAULT asks for the parameter's default. Any other bare
        // word is passed as its text.
        case SqlToken::Word:
            if (v.isWord(QLatin1String("NULL")))
                arg.value = QVariant();
            else if (v.isWord(QLatin1String("DEFAULT")))
                arg.useDefault = true;
            else
                arg.value = v.text;
            break;
        default:
            TsqlTranslator::refuse("procedure argument", TsqlTranslator::spell(v), t, b);
        }
        step.arguments.append(arg);
    };
    // Every comma splits, with no parenthesis depth tracked, since each argument must come down to
    // one token.
    for (int i = start; i < t.size(); ++i) {
        if (t[i].isSymbol(QLatin1String(","))) {
            argument(start, i);
            start = i + 1;
        }
    }
    // The last argument is read when tokens follow the last comma or when a comma was seen. A
    // trailing comma therefore reaches argument with b >= e and is refused. EXEC p alone adds no
    // arguments.
    if (start < t.size() || start > at + 1)
        argument(start, int(t.size()));
    return step;
}

// True as soon as an INSERT, UPDATE or DELETE targets something other than a #temp table. False
// when there is none, or when all target temp tables.
bool BatchPlanner::writesDatabase(const SqlTokens &statement)
{
    // The table an INSERT, UPDATE or DELETE names first; a #table belongs to the connection.
    for (int i = 0; i < statement.size(); ++i) {
        const SqlToken &token = statement[i];
        if (!token.isWord(QLatin1String("INSERT")) && !token.isWord(QLatin1String("UPDATE")) &&
            !token.isWord(QLatin1String("DELETE")))
            continue;
        int target = i + 1;
        // Skips INTO, FROM, TOP, numbers and parentheses to reach the target. For DELETE TOP (5)
        // FROM #t the target is #t, and the scan goes on.
        while (target < statement.size() && (statement[target].isWord(QLatin1String("INTO")) ||
                                             statement[target].isWord(QLatin1String("FROM")) ||
                                             statement[target].isWord(QLatin1String("TOP")) ||
                                             statement[target].kind == SqlToken::Number ||
                                             statement[target].isSymbol(QLatin1String("(")) ||
                                             statement[target].isSymbol(QLatin1String(")"))))
            ++target;
        // A statement that ends before any target counts as writing.
        if (target >= statement.size() || statement[target].kind != SqlToken::TempName)
            return true;
    }
    return false;
}

// Builds a Routine from its parameter tokens and body. A function keeps its body tokens, and a
// procedure gets its body translated statement by statement.
Routine BatchPlanner::parseRoutine(Routine::Kind kind, const QString &name, const SqlTokens &params,
                                   const SqlTokens &body) const
{
    Routine routine;
    routine.kind = kind;
    routine.name = name;
    QStringList names;
    int start = 0;
    int depth = 0;
    // Parameters are split at top-level commas, so a type such as decimal(10, 2) stays whole. An
    // empty piece, as from an empty list, is skipped.
    auto parameter = [&](int b, int e) {
        if (b >= e)
            return;
        if (params[b].kind != SqlToken::Variable)
            TsqlTranslator::refuse("parameter", TsqlTranslator::spell(params[b]), params, b);
        RoutineParameter p;
        // The name drops the '@' and is lower-cased, as callStep does with named arguments.
        p.name = params[b].text.mid(1).toLower();
        int k = b + 1;
        if (k < e && params[k].isWord(QLatin1String("AS")))
            ++k;
        while (k < e && !params[k].isSymbol(QLatin1String("=")) &&
               !params[k].isWord(QLatin1String("OUTPUT")) &&
               !params[k].isWord(QLatin1String("OUT")) &&
               !params[k].isWord(QLatin1String("READONLY")))
            p.type += TsqlTranslator::spell(params[k++]);
        // The type is every token up to '=', OUTPUT, OUT or READONLY. It is lower-cased and its
        // square brackets are removed.
        p.type = p.type.toLower().remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        if (k < e && params[k].isSymbol(QLatin1String("="))) {
            ++k;
            p.hasDefault = true;
            double sign = 1;
            // Only '-' is read as a sign here, and only when a token follows it, so "= -1" gives
            // qint64 -1.
            if (k + 1 < e && params[k].isSymbol(QLatin1String("-"))) {
                sign = -1;
                ++k;
            }
            // An '=' with nothing after it is refused.
            if (k >= e)
                TsqlTranslator::refuse("parameter default", p.name, params, b);
            const SqlToken &v = params[k];
            // A NULL default leaves defaultValue null while hasDefault stays true. Strings and
            // other words keep their text.
            if (v.kind == SqlToken::Number)
                p.defaultValue = v.text.contains(QLatin1Char('.'))
                                     ? QVariant(sign * v.text.toDouble())
                                     : QVariant(qint64(sign) * v.text.toLongLong());
            else if (v.kind == SqlToken::String ||
                     (v.kind == SqlToken::Word && !v.isWord(QLatin1String("NULL"))))
                p.defaultValue = v.text;
        }
        names.append(p.name);
        routine.parameters.append(p);
    };
    for (int i = 0; i < params.size(); ++i) {
        if (params[i].isSymbol(QLatin1String("(")))
            ++depth;
        else if (params[i].isSymbol(QLatin1String(")")))
            --depth;
        else if (depth == 0 && params[i].isSymbol(QLatin1String(","))) {
            parameter(start, i);
            start = i + 1;
        }
    }
    parameter(start, int(params.size()));

    // A function is stored as its body tokens. Its parameters are still parsed above and passed to
    // the translator as names.
    if (kind == Routine::Function) {
        routine.body = body;
        mTranslator.translate(body, names); // refuses what could never be inlined
        return routine;
    }
    start = 0;
    depth = 0;
    // The procedure body is split at top-level ';' like a batch. Empty pieces, such as after a
    // trailing ';', are skipped.
    auto statement = [&](int b, int e) {
        if (b >= e)
            return;
        const SqlTokens t = body.mid(b, e - b);
        const QString word = t[0].kind == SqlToken::Word ? t[0].text.toUpper() : QString();
        if (t[0].isSymbol(QLatin1String("(")) || word == QLatin1String("SELECT") ||
            word == QLatin1String("WITH") || word == QLatin1String("INSERT") ||
            word == QLatin1String("UPDATE") || word == QLatin1String("DELETE")) {
            const auto out = mTranslator.translate(t, names);
            // A '?' in a procedure body is refused; the stored statements carry no placeholders.
            if (out.placeholders > 0)
                TsqlTranslator::refuse("construct", QStringLiteral("?"), t, 0);
            routine.statements.append(out.sql);
            // writes stays true once any statement writes a permanent table.
            routine.writes = routine.writes || writesDatabase(t);
        } else if (word == QLatin1String("CREATE") && t.size() > 2 &&
                   t[1].isWord(QLatin1String("TABLE")) && t[2].kind == SqlToken::TempName) {
            // CREATE TABLE #t becomes a translated create, and its name is added to tempTables.
            routine.statements.append(mTranslator.createTable(t));
            routine.tempTables.append(t[2].text);
        } else if (word == QLatin1String("DROP") && t.size() >= 3 &&
                   t[1].isWord(QLatin1String("TABLE")) && t.last().kind == SqlToken::TempName) {
            // The last token is the table, so DROP TABLE IF EXISTS #t is handled too. IF EXISTS
            // keeps dropping a table that was never made from failing.
            routine.statements.append("DROP TABLE IF EXISTS temp." +
                                      TsqlTranslator::quoteName(t.last().text).toUtf8());
        } else if (word == QLatin1String("SET") && t.size() == 3 &&
                   t[1].isWord(QLatin1String("NOCOUNT"))) {
            // no row counts are sent anyway
        } else {
            TsqlTranslator::refuse("statement", word.isEmpty() ? TsqlTranslator::spell(t[0]) : word,
                                   t, 0);
        }
    };
    for (int i = 0; i < body.size(); ++i) {
        if (body[i].isSymbol(QLatin1String("(")))
            ++depth;
        else if (body[i].isSymbol(QLatin1String(")")))
            --depth;
        else if (depth == 0 && body[i].isSymbol(QLatin1String(";"))) {
            statement(start, i);
            start = i + 1;
        }
    }
    // The text after the last ';' is the last statement.
    statement(start, int(body.size()));
    return routine;
}
