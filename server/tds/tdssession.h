#pragma once

#include "tdspacket.h"
#include "tdsserveroptions.h"
#include "tokenstream.h"

#include "engine/batchsink.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>

#include <atomic>
#include <memory>

class LoginThrottle;
class OlmEngine;
class QTcpSocket;
class QTimer;
class TdsWriter;
struct Login7;
namespace TdsRequest {
struct Call;
}

// One client's connection: pre-login, login checked by the engine, then SQL batches, RPC calls,
// transaction requests and attentions, each answered with a token stream. The session owns its
// engine connection, so clients never share a transaction or a session option. It lives on a
// thread of its own (TdsServer starts it); every request runs to its end before the next is read.
// Whatever one client sends or fails to do ends at most its own connection: a request that fails
// is answered with the error, a client that breaks the protocol, does not sign in in time,
// stops reading its answer or stays idle too long is disconnected.
class TdsSession : public QObject, private BatchSink
{
    Q_OBJECT

public:
    // throttle, when given, slows down failed logins (shared by the server's sessions).
    explicit TdsSession(TdsServerOptions options, std::shared_ptr<LoginThrottle> throttle = nullptr,
                        QObject *parent = nullptr);
    ~TdsSession() override;

    // Takes over an accepted socket; called on the session's thread.
    void start(qintptr socketDescriptor);
    // Takes over a socket the server will not serve, as it has `connections` clients already:
    // answers pre-login, then the login with SQL Server's refusal (error 17809), and closes.
    // Needs no thread of its own: nothing it does blocks.
    void startRefused(qintptr socketDescriptor, int connections);
    // Drops the connection at once (the server is stopping).
    void abort();
    // Stops the running statement and ends the session soon; safe from any thread (abort(),
    // queued to the session, is reached only once the statement has stopped).
    void requestStop() { mStopRequested = true; }
    // The client's address, once started.
    const QString &peer() const { return mPeer; }

signals:
    void finished();

private:
    enum class Phase
    {
        PreLogin,
        Login,
        Checking, // the login waits for its turn to be checked (LoginThrottle)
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
    void checkLogin(const Login7 &request);
    // Answers a login with an error and closes the connection.
    void refuseLogin(quint32 tdsVersion, const QString &text, qint32 number, quint8 severity = 14);
    // Ends the connection for a reason the log tells.
    void drop(const QString &reason);
    // Restarts the idle clock after an answer.
    void idle();
    // Writes a line to the log the first time this connection has cause to.
    void noteOnce(const QString &text);
    void sqlBatch(const QByteArray &body);
    void rpc(const QByteArray &body);
    void call(const TdsRequest::Call &call);
    void transactionRequest(const QByteArray &body);
    void attention();
    // Reads what the client has sent meanwhile; true when it cancelled the request or has gone.
    bool cancelled();
    // cancelled(), at most every few milliseconds, and overTime(): asked by the engine while a
    // statement runs.
    bool pollClient();
    // Whether the request has run past its time limit or the server is stopping.
    bool overTime();
    // Answers a request stopped at its time limit.
    void timedOut(Context context);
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
    // The client's address, and its login once known, for the log.
    QString who() const;

    TdsServerOptions mOptions;
    std::shared_ptr<LoginThrottle> mThrottle;
    QTcpSocket *mSocket = nullptr;
    QString mPeer;  // the client's address
    QString mLogin; // once signed in
    QTimer *mLoginTimer = nullptr;
    QTimer *mIdleTimer = nullptr;
    std::atomic<bool> mStopRequested = false;
    // The running request's time limit: how long it has run, and how much of that it waited
    // for its client to read.
    qint64 mTimeLimit = 0;
    QElapsedTimer mRequestClock;
    qint64 mWaitedForClient = 0;
    bool mTimedOut = false;
    QSet<QString> mNoted;  // lines this connection has written to the log (noteOnce())
    QString mRefusal;      // the answer to the login of a connection not served
    bool mClosing = false; // the refusal is sent: the socket closes once it is written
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
    bool mGone = false; // the client closed the connection or stopped reading while a request ran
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
    // False when the login may not run it (the refusal is answered).
    bool describe(const Prepared &prepared);
    QHash<qint32, Prepared> mPrepared;
    qint32 mNextHandle = 1;
    qint32 mLastError = 0; // the number of the last error answered
};
