#pragma once

#include "plan.h"
#include "routine.h"

class ObjectCatalog;
class TsqlTranslator;

// Turns the text of a batch into a plan: splits it into statements, translates queries and
// commands, reads procedure calls and their arguments, and leaves definitions to be run by
// ObjectDefiner. Also reads the parameters and body of a stored procedure or function.
class BatchPlanner
{
public:
    BatchPlanner(const ObjectCatalog &catalog, const TsqlTranslator &translator)
        : mCatalog(catalog), mTranslator(translator)
    {
    }

    Plan compile(const QString &sql) const;
    // Reads a routine as kept in the object table; refuses a body that could never run.
    Routine parseRoutine(Routine::Kind kind, const QString &name, const SqlTokens &params,
                         const SqlTokens &body) const;

    // Whether a query or command writes a table of the database: an INSERT, UPDATE or DELETE
    // anywhere in it whose target is not a #table. Errs towards yes.
    static bool writesDatabase(const SqlTokens &statement);

private:
    PlanStep callStep(const SqlTokens &statement, int at, int *parameterCounter) const;

    const ObjectCatalog &mCatalog;
    const TsqlTranslator &mTranslator;
};
