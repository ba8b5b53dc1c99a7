#include "failingbackend.h"

#include "base/dberror.h"

void FailingBackend::step(const QString &sql)
{
    ++mCount;
    if (mFailAt > 0 && mCount == mFailAt) {
        mFailed = true;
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
