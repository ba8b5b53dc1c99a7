#pragma once

#include <QHash>
#include <QString>

#include <span>

class OlmEngine;
class SeededRandom;

// The statements the client's windows send, as they compose them (the selection cascades of the
// fixed and elective load windows, the load-record queries, the checks, the writers), with the
// ids of one university filled in: what bench_statements times and what the query-plan test
// holds to index seeks.
namespace WindowStatements {

enum class Kind
{
    Fixed,
    Elective
};

struct Statement
{
    const char *name;
    Kind kind;
    const char *sql; // {name} is filled from a case
    bool writes = false;
    // Write-back statements of the result sets carry their values as parameters.
    const char *params = nullptr;
};

std::span<const Statement> all();

// The values a window's selectors would hold, by the names the texts use.
using Case = QHash<QString, QString>;

// A load record picked at random, with everything its window's selectors would hold.
Case fixedCase(OlmEngine &engine, SeededRandom &random);
// An elective stream record picked at random.
Case electiveCase(OlmEngine &engine, SeededRandom &random);
// The text with each {name} replaced by its value in the case.
QString fill(const QString &text, const Case &values);

} // namespace WindowStatements
