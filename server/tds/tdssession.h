#pragma once

#include "tdspacket.h"
#include "tdsserveroptions.h"
#include "tokenstream.h"

#include "engine/batchsink.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <memory>

class OlmEngine;
class QTcpSocket;
class TdsWriter;
namespace TdsRequest {
struct Call;
}

// One client's connection: pre-login, login checked by the engine, then SQL batches, RPC calls,
// transaction requests and attentions, each answered with a token stream. The session owns its
// engine connection, so clients never share a transaction or a session option. It lives on a
// thread of its own (TdsServer starts it); every request runs to its end before the next is read.
class TdsSession : public QObject, private BatchSink
{
    Q_OBJECT

public:
    explicit TdsSession(TdsServerOptions options, QObject *parent = nullptr);
    ~TdsSession() override;

    // Takes over an accepted socket; called on the session's thread.
    void start(qintptr socketDescriptor);
    // Drops the connection at once (the server is stopping).
    void abort();

signals:
    void finished();

private:
    enum class Phase
    {
        PreLogin,
        Login,
        Working,
        Closed
    };
    // How the statements of the current request are answered: a batch's with DONE, an RPC's
    // with DONEINPROC inside the call's closing DONEPROC.
    enum class Context
    {
        Batch,
        Rpc
    };

    void onReadyRead();
    void process(const TdsPacket::Message &message);
    void preLogin(const QByteArray &body);
    void login(const QByteArray &body);
    void sqlBatch(const QByteArray &body);
    void rpc(const QByteArray &body);
    void call(const TdsRequest::Call &call);
    void transactionRequest(const QByteArray &body);
    void attention();
    // Reads what the client has sent meanwhile; true when it cancelled the request or has gone.
    bool cancelled();
    // cancelled(), at most every few milliseconds: asked by the engine while a statement runs.
    bool pollClient();
    void acknowledgeCancel();
    // Ends the answer to a request (with the acknowledgement of a cancel not yet answered).
    void answer();
    // The reset-connection bit of a request: the session as after login, for a pool's next
    // user; keepTransaction leaves an open transaction as it is.
    void resetConnection(bool keepTransaction);

    // Runs T-SQL (with '?' parameters) and answers each result; false when it failed (the
    // error is answered).
    bool run(const QString &sql, const QVariantList &params, Context context);
    // Statements the engine leaves to the server: transaction control, session SET options.
    bool runSessionStatement(const QString &sql);
    void beginTransaction(const QString &name);
    // COMMIT and ROLLBACK [name]: false when there was nothing to end (the error is answered).
    // A name that is a savepoint rolls back to it and leaves the transaction open.
    bool commitTransaction();
    bool rollbackTransaction(const QString &name);
    void saveTransaction(const QString &name);
    // Forgets the ended transaction and tells the client how it ended.
    void endTransaction(TokenStream::EnvChangeType how);
    // Forgets a transaction the engine has already rolled back, and tells the client.
    void dropTransaction();
    void beginImplicitTransaction();

    // BatchSink
    void rows(Cursor &cursor, bool inProcedure) override;
    void rowCount(qint64 count, bool inProcedure) override;
    void procedureDone(const QString &procedure) override;
    void option(const QString &name, bool on) override;

    void error(const QString &text, qint32 number = 50000, quint8 severity = 16, quint8 state = 1);
    void statementDone(TokenStream::Token token, quint16 status, quint64 rows);
    void flushPendingDone(bool more);
    // Sends the answered request: full packets as they fill, the rest with end of message.
    void sendPackets(bool endOfMessage);
    void finish();
    void close();

    TdsServerOptions mOptions;
    QTcpSocket *mSocket = nullptr;
    std::unique_ptr<OlmEngine> mEngine;
    TdsPacket::Assembler mAssembler;
    std::unique_ptr<TdsWriter> mOut;
    quint8 mPacketId = 1;
    Phase mPhase = Phase::PreLogin;
    Context mContext = Context::Batch;
    int mPacketSize = 4096;
    bool mNoCount = false;
    bool mImplicitTransactions = false;
    quint64 mTransaction = 0; // descriptor of the open transaction, 0 when none
    int mTranCount = 0;       // BEGIN TRANSACTIONs open, nested ones included
    QString mTransactionName; // of the outermost
    QStringList mSavepoints;  // SAVE TRANSACTION names, oldest first
    quint64 mNextTransaction = 1;
    bool mBusy = false;
    bool mCancelled = false; // the client cancelled the request being answered
    bool mCancelAcknowledged = false;
    bool mGone = false;       // the client closed the connection while a request ran
    bool mDescribing = false; // a result sends its columns only (sp_prepare)
    QElapsedTimer mPollClock;
    bool mPendingDone = false;
    TokenStream::Token mPendingToken = TokenStream::Done;
    quint16 mPendingStatus = 0;
    quint64 mPendingRows = 0;

    struct Prepared
    {
        QString sql;
        QStringList parameterNames;
    };
    // Sends the columns of a prepared statement's result (sp_prepare), without running it.
    void describe(const Prepared &prepared);
    QHash<qint32, Prepared> mPrepared;
    qint32 mNextHandle = 1;
};
