#pragma once

#include <QString>
#include <QVariantList>

// SQL Server's simple parameterization: batches that compare columns with literal values
// (WHERE id_educ_sh = 7 AND id_group = 2) and differ only in those values share one plan and
// one prepared statement, the values bound as parameters. The windows write their ids into the
// text, so without it every new id meant translating and preparing the statement anew.
//
// Only a literal that is the whole right side of a comparison or assignment with a column is
// taken: "name = 5", "t.name <> 'x'", "[name] >= 2.5" followed by the end, ')', ',', AND, OR,
// THEN, WHERE, ORDER, GROUP or HAVING. There a bound value of the literal's type is what the
// literal is: an integer or a real of the same digits, a text. Literals anywhere else (a TOP
// count, a type's size, a CONVERT's text, an operand of '+', an ORDER BY position) stay in the
// text, and so in the key of the shared plan.
struct StatementShape
{
    QString text; // the batch with each such literal replaced by '?'; empty when none
    // In text order, the literals' values and, as invalid values, the batch's own '?'.
    QVariantList values;
    int placeholders = 0;

    // The shape of sql; fails as the tokenizer does on unterminated text.
    static StatementShape of(const QString &sql);
    // The parameters of the shared plan: the caller's, given for the batch's '?', and the
    // literals' values, in text order.
    QVariantList bind(const QVariantList &params) const;
};
