#pragma once

#include "db/backend.h"

#include <memory>

// Which statement to fail, shared by the back ends of one run (sign-in opens two connections).
struct FaultPlan
{
    int failAt = 0; // 1-based; 0 fails none, only counts
    int count = 0;  // statements since arm()
    bool failed = false;

    void arm(int n)
    {
        failAt = n;
        count = 0;
        failed = false;
    }
};

// A back end that passes everything to a real one and fails the statement its plan names, as
// a lost connection or a refusing server would: the fault-injection harness of the window
// tests. Statements are exec() calls and transaction begins.
class FailingBackend : public Backend
{
public:
    static inline const QString kFailure =
        QStringLiteral("Injected failure: the server refused the statement.");

    FailingBackend(std::unique_ptr<Backend> real, std::shared_ptr<FaultPlan> plan)
        : mReal(std::move(real)), mPlan(std::move(plan))
    {
    }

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
    std::shared_ptr<FaultPlan> mPlan;
};
