#pragma once

#include "backend.h"

#include <memory>

class OlmEngine;

// The embedded stand-in of the OLM server: a SQLite database file answered by our T-SQL
// engine (server/engine), in-process. Used by the demo and by every test.
class EmbeddedBackend : public Backend
{
public:
    // file: the database file; empty takes the one named by the server value
    // ("embedded:<file>") or, for plain "embedded", the setting Settings::embeddedDatabase().
    explicit EmbeddedBackend(QString file = {});
    ~EmbeddedBackend() override;

    QString name() const override { return QStringLiteral("embedded"); }
    void open(const ConnectParams &params) override;
    void close() override;
    bool isOpen() const override;
    std::unique_ptr<Cursor> exec(const QString &sql, const QVariantList &params) override;
    QString insertReturningKeySql(const QString &table, const QStringList &columns,
                                  const QString &keyColumn) const override;
    void begin() override;
    void commit() override;
    void rollback() override;

    OlmEngine *engine() const { return mEngine.get(); }

private:
    QString mFile;
    std::unique_ptr<OlmEngine> mEngine;
};
