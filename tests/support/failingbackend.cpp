/*
 * Counts each exec() and begin() in the shared plan and throws, before the real back end sees it,
 * at statement failAt.
 */
#include "failingbackend.h"

#include "base/dberror.h"

void FailingBackend::step(const QString &sql)
{
    ++mPlan->count;
    if (mPlan->failAt > 0 && mPlan->count == mPlan->failAt) {
        mPlan->failed = true;
        throw DbError(kFailure, sql);
    }
}

std::unique_ptr<Cursor> FailingBackend::exec(const QString &sql, const QVariantList &params)
{
    step(sql);
    return mReal->exec(sql, params);
}

void FailingBackend::begin()
{
    step(QStringLiteral("BEGIN TRANSACTION"));
    mReal->begin();
}
