#pragma once

#include "db/backend.h"

#include <memory>

// A back end that passes everything to a real one and fails the n-th statement after it is
// armed, as a lost connection or a refusing server would: the fault-injection harness of the
// window tests. Statements are exec() calls and transaction begins.
class FailingBackend : public Backend
{
public:
    static inline const QString kFailure = QStringLiteral("Injected failure: the server refused the statement.");

    explicit FailingBackend(std::unique_ptr<Backend> real) : mReal(std::move(real)) {}

    // From now on, count statements and fail the n-th (1-based); 0 fails none, only counts.
    void arm(int n)
    {
        mFailAt = n;
        mCount = 0;
        mFailed = false;
    }
    int count() const { return mCount; }
    bool failed() const { return mFailed; }

    QString name() const override { return mReal->name(); }
    void open(const ConnectParams &params) override { mReal->open(params); }
    void close() override { mReal->close(); }
    bool isOpen() const override { return mReal->isOpen(); }
    std::unique_ptr<Cursor> exec(const QString &sql, const QVariantList &params) override;
    QString insertReturningKeySql(const QString &table, const QStringList &columns,
                                  const QString &keyColumn) const override
    {
        return mReal->insertReturningKeySql(table, columns, keyColumn);
    }
    void begin() override;
    void commit() override { mReal->commit(); }
    void rollback() override { mReal->rollback(); }

private:
    void step(const QString &sql);

    std::unique_ptr<Backend> mReal;
    int mFailAt = 0;
    int mCount = 0;
    bool mFailed = false;
};
