#include "tdssession.h"

#include "engine/sqlservererrors.h"

#include "datatypeinfo.h"
#include "login7.h"
#include "loginthrottle.h"
#include "prelogin.h"
#include "requests.h"
#include "tdsbuffer.h"
#include "tdslog.h"

#include "base/dberror.h"
#include "base/rowstore.h"
#include "engine/olmengine.h"
#include "engine/sqltokenizer.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <vector>

namespace {

// Thrown out of a result when the client cancels it, has gone or the request ran out of time.
struct Cancelled
{
};

// SQL Server's answers to a connection it will not serve and to a statement it has no memory
// for.
const QString kTooManyConnections =
    QStringLiteral("Could not connect because the maximum number of '%1' user connections has "
                   "already been reached. The system administrator can use sp_configure to "
                   "increase the maximum value. The connection has been closed.");
const QString kInvalidLogin = QStringLiteral(
    "The login packet used to open the connection is structurally invalid; the connection has "
    "been closed. Please contact the vendor of the client library. [CLIENT: %1]");
const QString kNoMemory = QStringLiteral(
    "There is insufficient system memory in resource pool 'default' to run this query.");
// Bytes read from the socket at a time, and the most kept unread while a request runs.
constexpr qint64 kReadChunk = 64 * 1024;
constexpr qsizetype kReadAhead = 1024 * 1024;

// TDS 7.4, as SQL Server 2012 and later speak it; 7.2 is the oldest whose framing this
// session writes (eight-byte row counts, ALL_HEADERS).
constexpr quint32 kTds74 = 0x74000004;
constexpr quint32 kTds72 = 0x72090002;
// Reported as the server's version: 13.0, that of SQL Server 2016.
constexpr quint32 kServerVersion = 0x0D000000;
constexpr quint32 kProgramVersion = 0x0D000FA1;
const QString kServerName = QStringLiteral("ZELK");
// Beyond this many unsent bytes a result waits for the client to read.
constexpr qint64 kWriteBacklog = 4 * 1024 * 1024;

// A parameter as the engine binds it. A datetime keeps SQL Server's 1/300 s; datetime2, time
// and datetimeoffset keep what the client sent.
QVariant engineValue(const TdsType::Value &v)
{
    if (v.value.typeId() == QMetaType::QDateTime &&
        (v.code == TdsType::DateTimeN || v.code == TdsType::DateTime ||
         v.code == TdsType::DateTime4))
        return TdsType::roundToDateTimePrecision(v.value.toDateTime());
    return v.value;
}

// The well-known procedures a client may also call by name, as FreeTDS calls sp_execute after
// sp_prepexec by number.
quint16 systemProcedureId(const QString &name)
{
    static const QHash<QString, quint16> ids = {
        {QStringLiteral("sp_cursoropen"), TdsRequest::SpCursorOpen},
        {QStringLiteral("sp_cursorclose"), TdsRequest::SpCursorClose},
        {QStringLiteral("sp_executesql"), TdsRequest::SpExecuteSql},
        {QStringLiteral("sp_prepare"), TdsRequest::SpPrepare},
        {QStringLiteral("sp_execute"), TdsRequest::SpExecute},
        {QStringLiteral("sp_prepexec"), TdsRequest::SpPrepExec},
        {QStringLiteral("sp_unprepare"), TdsRequest::SpUnprepare},
    };
    QString bare = name.toLower();
    for (const char *prefix : {"master.dbo.", "master..", "sys.", "dbo."})
        if (bare.startsWith(QLatin1String(prefix)))
            bare = bare.mid(qsizetype(qstrlen(prefix)));
    return ids.value(bare, 0);
}

// A procedure's name as a client sent it (name, schema.name, [bracketed] parts) written for the
// engine with each part in brackets; empty when it is not a name.
QString quotedProcedure(const QString &name)
{
    QStringList parts;
    QString part;
    bool bracketed = false;
    bool wasBracketed = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (bracketed) {
            if (c != QLatin1Char(']'))
                part += c;
            else if (i + 1 < name.size() && name[i + 1] == QLatin1Char(']'))
                part += name[++i];
            else
                bracketed = false;
        } else if (c == QLatin1Char('[') && part.isEmpty() && !wasBracketed) {
            bracketed = wasBracketed = true;
        } else if (c == QLatin1Char('.')) {
            parts.append(part);
            part.clear();
            wasBracketed = false;
        } else if (wasBracketed || c.isSpace() || c.category() == QChar::Other_Control) {
            return {};
        } else {
            part += c;
        }
    }
    parts.append(part);
    if (bracketed || parts.size() > 4 || parts.constLast().isEmpty())
        return {};
    QStringList quoted;
    for (const QString &p : std::as_const(parts))
        quoted.append(p.isEmpty() ? QString()
                                  : QLatin1Char('[') +
                                        QString(p).replace(QLatin1Char(']'), QLatin1String("]]")) +
                                        QLatin1Char(']'));
    return quoted.join(QLatin1Char('.'));
}

QByteArray descriptor(quint64 id)
{
    TdsWriter w;
    w.u64(id);
    return w.data();
}

// The names of a parameter list as sp_executesql and sp_prepare take it ("@P1 int,@P2 ...").
QStringList declaredNames(const QString &definitions)
{
    QStringList names;
    for (const SqlToken &t : SqlTokenizer::tokenize(definitions))
        if (t.kind == SqlToken::Variable)
            names.append(t.text.toLower());
    return names;
}

// Replaces the parameters a client named in statement text (@P1, ...) by the engine's '?' and
// lists their values in the order of the marks.
QString bindNamed(const QString &sql, const QHash<QString, QVariant> &values, QVariantList *params)
{
    QString out;
    int from = 0;
    for (const SqlToken &t : SqlTokenizer::tokenize(sql)) {
        if (t.kind != SqlToken::Variable)
            continue;
        const auto found = values.constFind(t.text.toLower());
        if (found == values.constEnd())
            continue;
        out += QStringView(sql).mid(from, t.position - from);
        out += QLatin1Char('?');
        params->append(*found);
        from = t.end;
    }
    out += QStringView(sql).mid(from);
    return out;
}

} // namespace

TdsSession::TdsSession(TdsServerOptions options, std::shared_ptr<LoginThrottle> throttle,
                       QObject *parent)
    : QObject(parent), mOptions(std::move(options)), mThrottle(std::move(throttle)),
      mOut(std::make_unique<TdsWriter>())
{
}

TdsSession::~TdsSession() = default;

void TdsSession::start(qintptr socketDescriptor)
{
    mSocket = new QTcpSocket(this);
    if (!mSocket->setSocketDescriptor(socketDescriptor)) {
        finish();
        return;
    }
    mSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // What the client sends is read as it is taken: Qt's own buffer holds no more than this.
    mSocket->setReadBufferSize(kReadAhead);
    mPeer = mSocket->peerAddress().toString();
    connect(mSocket, &QTcpSocket::readyRead, this, &TdsSession::onReadyRead);
    connect(mSocket, &QTcpSocket::disconnected, this, &TdsSession::finish, Qt::QueuedConnection);
    mLoginTimer = new QTimer(this);
    mLoginTimer->setSingleShot(true);
    connect(mLoginTimer, &QTimer::timeout, this, [this] {
        if (mClosing)
            drop(QStringLiteral("did not read the refusal"));
        else if (mPhase != Phase::Working && mPhase != Phase::Closed)
            drop(QStringLiteral("did not sign in within %1 ms").arg(mOptions.loginTimeout));
    });
    if (mOptions.loginTimeout > 0)
        mLoginTimer->start(mOptions.loginTimeout);
    mIdleTimer = new QTimer(this);
    mIdleTimer->setSingleShot(true);
    connect(mIdleTimer, &QTimer::timeout, this, [this] {
        if (mPhase == Phase::Working && !mBusy)
            drop(QStringLiteral("sent nothing for %1 ms").arg(mOptions.idleTimeout));
    });
}

void TdsSession::startRefused(qintptr socketDescriptor, int connections)
{
    mRefusal = kTooManyConnections.arg(connections);
    // Pre-login and login are small and quick: a client that does not send them at once is
    // dropped sooner than one that is served.
    constexpr int kRefusalTime = 5000;
    mOptions.loginTimeout =
        mOptions.loginTimeout > 0 ? qMin(mOptions.loginTimeout, kRefusalTime) : kRefusalTime;
    start(socketDescriptor);
}

QString TdsSession::who() const
{
    return mLogin.isEmpty()
               ? QStringLiteral("client %1").arg(mPeer)
               : QStringLiteral("client %1 (%2)").arg(mPeer, TdsLog::printable(mLogin));
}

void TdsSession::drop(const QString &reason)
{
    if (mPhase == Phase::Closed)
        return;
    TdsLog::note(QStringLiteral("%1 disconnected: %2").arg(who(), reason));
    if (mSocket)
        mSocket->abort();
    finish();
}

void TdsSession::noteOnce(const QString &text)
{
    if (mNoted.contains(text))
        return;
    mNoted.insert(text);
    TdsLog::note(text + QStringLiteral(" (said once for this connection)"));
}

void TdsSession::idle()
{
    if (mIdleTimer && mOptions.idleTimeout > 0 && mPhase == Phase::Working)
        mIdleTimer->start(mOptions.idleTimeout);
}

void TdsSession::abort()
{
    if (mSocket)
        mSocket->abort();
    finish();
}

void TdsSession::finish()
{
    if (mPhase == Phase::Closed)
        return;
    mPhase = Phase::Closed;
    QMetaObject::invokeMethod(this, &TdsSession::close, Qt::QueuedConnection);
}

void TdsSession::close()
{
    // The timers belong to this thread, which ends now.
    delete mLoginTimer;
    mLoginTimer = nullptr;
    delete mIdleTimer;
    mIdleTimer = nullptr;
    mEngine.reset(); // an open transaction is rolled back
    delete mSocket;
    mSocket = nullptr;
    emit finished();
}

void TdsSession::onReadyRead()
{
    if (!mSocket || mBusy || mClosing)
        return; // cancelled() looks at what arrives while a request runs
    mBusy = true;
    // Whatever goes wrong ends at most this connection.
    try {
        for (;;) {
            TdsPacket::Message message;
            if (mPhase == Phase::Closed || mGone)
                break;
            if (mAssembler.take(message)) {
                process(message);
                continue;
            }
            if (!mSocket || mSocket->bytesAvailable() <= 0)
                break;
            mAssembler.append(mSocket->read(kReadChunk));
        }
        if (mGone)
            drop(mStopRequested ? QStringLiteral("the server is stopping")
                                : QStringLiteral("the client went while its request ran"));
    } catch (const TdsProtocolError &e) {
        drop(QStringLiteral("%1").arg(QString::fromUtf8(e.what())));
    } catch (const Cancelled &) {
        drop(QStringLiteral("the client went or stopped reading"));
    } catch (const DbError &e) {
        drop(QStringLiteral("error outside a request: %1").arg(e.message()));
    } catch (const std::exception &e) {
        drop(QStringLiteral("error outside a request: %1").arg(QString::fromUtf8(e.what())));
    }
    mBusy = false;
    idle();
}

void TdsSession::process(const TdsPacket::Message &message)
{
    if (message.type != TdsPacket::Attention && (message.status & TdsPacket::Ignore)) {
        // The client abandoned the request while sending it and waits for the acknowledgement
        // of the cancel.
        TokenStream::done(*mOut, TokenStream::Done, TokenStream::DoneAttention, 0, 0);
        sendPackets(true);
        return;
    }
    if (mPhase == Phase::Working &&
        (message.status & (TdsPacket::ResetConnection | TdsPacket::ResetConnectionKeepTransaction)))
        resetConnection(message.status & TdsPacket::ResetConnectionKeepTransaction);
    switch (mPhase) {
    case Phase::Checking:
        throw TdsProtocolError("a request before the answer to the login");
    case Phase::PreLogin:
        if (message.type == TdsPacket::PreLogin) {
            preLogin(message.data);
            return;
        }
        [[fallthrough]];
    case Phase::Login:
        if (message.type == TdsPacket::Login7) {
            login(message.data);
            return;
        }
        throw TdsProtocolError("a request before login");
    case Phase::Working:
        if (message.type != TdsPacket::Attention) {
            // The request's time limit counts from here.
            mRequestClock.start();
            mWaitedForClient = 0;
            mTimedOut = false;
            mLastError = 0;
        }
        switch (message.type) {
        case TdsPacket::SqlBatch:
            sqlBatch(message.data);
            return;
        case TdsPacket::Rpc:
            rpc(message.data);
            return;
        case TdsPacket::TransactionManager:
            transactionRequest(message.data);
            return;
        case TdsPacket::Attention:
            attention();
            return;
        default:
            error(QStringLiteral("This server does not take requests of TDS packet type %1.")
                      .arg(message.type));
            flushPendingDone(false);
            sendPackets(true);
            return;
        }
    case Phase::Closed:
        return;
    }
}

void TdsSession::preLogin(const QByteArray &body)
{
    const PreLogin::Request request = PreLogin::parse(body);
    mOut->bytes(PreLogin::response(kServerVersion));
    sendPackets(true);
    // A client that insists on encryption gives up on our answer and closes.
    Q_UNUSED(request);
    mPhase = Phase::Login;
}

void TdsSession::login(const QByteArray &body)
{
    Login7 request;
    try {
        request = Login7::parse(body);
    } catch (const TdsProtocolError &e) {
        TdsLog::note(QStringLiteral("%1 sent a login that cannot be read: %2")
                         .arg(who(), QString::fromUtf8(e.what())));
        refuseLogin(kTds74, kInvalidLogin.arg(mPeer), 17832, 20);
        return;
    }
    if (request.tdsVersion < kTds72) {
        refuseLogin(request.tdsVersion,
                    QStringLiteral("This server speaks TDS 7.2 and later; the client asked for an "
                                   "older version."),
                    18452);
        return;
    }
    if (!request.database.isEmpty() &&
        request.database.compare(mOptions.databaseName, Qt::CaseInsensitive) != 0) {
        refuseLogin(
            request.tdsVersion,
            QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                .arg(request.database),
            4060);
        return;
    }
    if (!mRefusal.isEmpty()) {
        refuseLogin(request.tdsVersion, mRefusal, 17809, 20);
        return;
    }
    const qint64 wait = mThrottle ? mThrottle->admit(request.userName, mPeer) : 0;
    if (wait <= 0) {
        checkLogin(request);
        return;
    }
    // Other clients go on meanwhile: this one's thread waits in its event loop.
    TdsLog::note(QStringLiteral("the login of '%1' from %2 waits %3 ms after failed logins")
                     .arg(TdsLog::printable(request.userName), mPeer)
                     .arg(wait));
    mPhase = Phase::Checking;
    QTimer::singleShot(wait, this, [this, request] {
        if (mPhase != Phase::Checking)
            return;
        if (mStopRequested) {
            drop(QStringLiteral("the server is stopping"));
            return;
        }
        mBusy = true;
        try {
            checkLogin(request);
        } catch (const std::exception &e) {
            drop(QString::fromUtf8(e.what()));
        } catch (const Cancelled &) {
            drop(QStringLiteral("the client went"));
        }
        mBusy = false;
        onReadyRead();
    });
}

void TdsSession::refuseLogin(quint32 tdsVersion, const QString &text, qint32 number,
                             quint8 severity)
{
    error(text, number, severity);
    if (tdsVersion < kTds72) {
        // Before 7.2 a DONE counts rows in four bytes.
        mOut->u8(TokenStream::Done);
        mOut->u16(TokenStream::DoneError);
        mOut->u16(0);
        mOut->u32(0);
    } else {
        statementDone(TokenStream::Done, TokenStream::DoneError, 0);
        flushPendingDone(false);
    }
    sendPackets(true);
    if (!mRefusal.isEmpty()) {
        // On the server's thread: the socket closes once the refusal is written (the login
        // timer drops a client that does not read it).
        mClosing = true;
        mSocket->disconnectFromHost();
        return;
    }
    // The refusal must reach the client before the socket goes with the session.
    while (mSocket->bytesToWrite() > 0 && mSocket->waitForBytesWritten(1000)) {
    }
    mSocket->disconnectFromHost();
    finish();
}

void TdsSession::checkLogin(const Login7 &request)
{
    try {
        auto engine = OlmEngine::open(mOptions.databaseFile, mOptions.databaseName);
        engine->login(request.userName, request.password);
        mEngine = std::move(engine);
    } catch (const DbError &e) {
        const bool failed = e.message().startsWith(QLatin1String("Login failed"));
        if (failed && mThrottle) {
            const LoginThrottle::Failure f = mThrottle->failed(request.userName, mPeer);
            TdsLog::note(QStringLiteral("login failed for '%1' from %2: failure %3 of this login "
                                        "in a row, %4 of this address; its next attempt waits "
                                        "%5 ms")
                             .arg(TdsLog::printable(request.userName), mPeer)
                             .arg(f.loginFailures)
                             .arg(f.addressFailures)
                             .arg(f.nextDelay));
        }
        refuseLogin(request.tdsVersion, e.message(), failed ? 18456 : 4060);
        return;
    }
    if (mThrottle)
        mThrottle->succeeded(request.userName);
    mLogin = request.userName;
    if (mLoginTimer)
        mLoginTimer->stop();
    if (request.packetSize >= quint32(TdsPacket::kMinimumSize) &&
        request.packetSize <= quint32(TdsPacket::kMaximumSize))
        mPacketSize = int(request.packetSize);
    mAssembler.setLimits(mPacketSize, mOptions.maxMessageSize);
    mTimeLimit = mOptions.statementTimeLimits.value(
        request.userName.toLower(), mEngine->ownsDatabase() ? 0 : mOptions.statementTimeLimit);
    // No value a statement makes may outgrow this: a statement that doubles a text until the
    // memory is gone fails at this size instead.
    sqlite3_limit(mEngine->handle(), SQLITE_LIMIT_LENGTH, mOptions.maxValueSize);
    const quint32 version = qMin(request.tdsVersion, kTds74);

    using namespace TokenStream;
    envChange(*mOut, EnvDatabase, mOptions.databaseName, QStringLiteral("master"));
    message(*mOut,
            {5701,
             2,
             0,
             QStringLiteral("Changed database context to '%1'.").arg(mOptions.databaseName),
             {},
             1},
            kServerName);
    envChangeBytes(*mOut, EnvCollation, TdsType::collation(), {});
    envChange(*mOut, EnvLanguage, QStringLiteral("us_english"), {});
    message(*mOut, {5703, 1, 0, QStringLiteral("Changed language setting to us_english."), {}, 1},
            kServerName);
    loginAck(*mOut, version, QStringLiteral("Microsoft SQL Server"), kProgramVersion);
    envChange(*mOut, EnvPacketSize, QString::number(mPacketSize), QString::number(mPacketSize));
    done(*mOut, Done, DoneFinal, 0, 0);
    sendPackets(true);
    mPhase = Phase::Working;
    mEngine->setInterruptCheck([this] { return pollClient(); });
}

void TdsSession::sqlBatch(const QByteArray &body)
{
    const QString sql = TdsRequest::sqlBatch(body);
    mContext = Context::Batch;
    mCancelled = false;
    if (!runSessionStatement(sql))
        run(sql, {}, Context::Batch);
    answer();
}

void TdsSession::answer()
{
    if (mCancelled && !mCancelAcknowledged) {
        // The client cancelled as the answer was ending: its attention still needs answering.
        acknowledgeCancel();
    }
    flushPendingDone(false);
    sendPackets(true);
    mCancelled = false;
    mCancelAcknowledged = false;
}

void TdsSession::rpc(const QByteArray &body)
{
    mCancelled = false;
    QList<TdsRequest::Call> calls;
    try {
        calls = TdsRequest::rpc(body);
    } catch (const DbError &e) {
        // A parameter whose value cannot be taken.
        error(e.message(), sqlServerErrorNumber(e.message()));
        statementDone(TokenStream::Done, TokenStream::DoneError, 0);
    }
    for (const TdsRequest::Call &c : std::as_const(calls)) {
        try {
            call(c);
        } catch (const DbError &e) {
            // A statement that cannot even be read (an unclosed quotation mark).
            error(e.message(), sqlServerErrorNumber(e.message()));
            statementDone(TokenStream::DoneProc, TokenStream::DoneError, 0);
        }
        if (mCancelled || mGone)
            break; // the acknowledgement ends the answer
    }
    answer();
}

void TdsSession::call(const TdsRequest::Call &request)
{
    using namespace TokenStream;
    TdsRequest::Call c = request;
    if (c.procId == 0)
        c.procId = systemProcedureId(c.procedure);
    QString sql;
    QVariantList params;
    QHash<QString, QVariant> named;
    const QList<TdsRequest::Parameter> &p = c.parameters;
    struct Output
    {
        quint16 ordinal;
        QString name;
        qint32 value;
    };
    QList<Output> outputs;
    // Output parameters the statement cannot assign come back as they were sent, as SQL
    // Server returns an output parameter that a statement leaves alone.
    QList<qsizetype> echoed;
    // Values after the first `skip` parameters, by their names or, when sent unnamed, by the
    // names the parameter list declares.
    auto collect = [&](qsizetype skip, const QStringList &declared) {
        for (qsizetype i = skip; i < p.size(); ++i) {
            const QString name =
                p[i].name.isEmpty() ? declared.value(i - skip) : p[i].name.toLower();
            named.insert(name, engineValue(p[i].value));
        }
    };
    auto text = [&](qsizetype i) { return i < p.size() ? p[i].value.value.toString() : QString(); };

    switch (c.procId) {
    case TdsRequest::SpExecuteSql: {
        collect(2, declaredNames(text(1)));
        sql = bindNamed(text(0), named, &params);
        for (qsizetype i = 2; i < p.size(); ++i)
            if (p[i].output)
                echoed.append(i);
        break;
    }
    case TdsRequest::SpPrepare:
    case TdsRequest::SpPrepExec: {
        if (mPrepared.size() >= mOptions.maxPrepared) {
            noteOnce(QStringLiteral("%1 holds %2 prepared statements, the most allowed")
                         .arg(who())
                         .arg(mPrepared.size()));
            error(kNoMemory, 701, 17);
            statementDone(DoneProc, DoneError, 0);
            return;
        }
        const Prepared prepared{text(2), declaredNames(text(1))};
        if (c.procId == TdsRequest::SpPrepare && !describe(prepared)) {
            statementDone(DoneProc, DoneError, 0); // refused: the login may not run it
            return;
        }
        const qint32 handle = mNextHandle++;
        mPrepared.insert(handle, prepared);
        outputs.append({0, p.value(0).name, handle}); // the handle is the first parameter
        if (c.procId == TdsRequest::SpPrepare) {
            flushPendingDone(true);
            returnStatus(*mOut, 0);
            for (const Output &o : outputs)
                returnIntValue(*mOut, o.ordinal, o.name, o.value);
            statementDone(DoneProc, 0, 0);
            return;
        }
        collect(3, prepared.parameterNames);
        sql = bindNamed(prepared.sql, named, &params);
        break;
    }
    case TdsRequest::SpExecute: {
        const qint32 handle = p.isEmpty() ? 0 : p[0].value.value.toInt();
        const auto found = mPrepared.constFind(handle);
        if (found == mPrepared.constEnd()) {
            error(QStringLiteral("Could not find prepared statement with handle %1.").arg(handle),
                  8179);
            statementDone(DoneProc, DoneError, 0);
            return;
        }
        collect(1, found->parameterNames);
        sql = bindNamed(found->sql, named, &params);
        break;
    }
    case TdsRequest::SpCursorOpen: {
        // Server cursors are not kept. A driver opens one for a statement that returns no
        // rows, as Qt's ODBC driver does with "SET QUOTED_IDENTIFIER ON" on a static cursor;
        // that statement runs, and the cursor it asked for is handle 0, already closed.
        const QString statement = text(1);
        static const QRegularExpression set(QStringLiteral("^\\s*SET\\s"),
                                            QRegularExpression::CaseInsensitiveOption);
        if (!set.match(statement).hasMatch()) {
            error(QStringLiteral("A server cursor cannot be opened on the given statement or "
                                 "statements. Use a default "
                                 "result set or client cursor."),
                  16937);
            statementDone(DoneProc, DoneError, 0);
            return;
        }
        for (qsizetype i = 0; i < p.size(); ++i)
            if (p[i].output)
                outputs.append({quint16(i), p[i].name, i == 0 ? 0 : p[i].value.value.toInt()});
        sql = statement;
        break;
    }
    case TdsRequest::SpCursorClose:
        flushPendingDone(true);
        returnStatus(*mOut, 0);
        statementDone(DoneProc, 0, 0);
        return;
    case TdsRequest::SpUnprepare:
        if (!p.isEmpty())
            mPrepared.remove(p[0].value.value.toInt());
        flushPendingDone(true);
        returnStatus(*mOut, 0);
        statementDone(DoneProc, 0, 0);
        return;
    case 0: {
        // A procedure called by name: its arguments become the engine's '?' marks.
        QStringList arguments;
        for (const TdsRequest::Parameter &a : p) {
            arguments.append(a.name.isEmpty() ? QStringLiteral("?")
                                              : a.name + QStringLiteral(" = ?"));
            params.append(engineValue(a.value));
        }
        const QString procedure = quotedProcedure(c.procedure);
        if (procedure.isEmpty()) {
            error(QStringLiteral("Could not find stored procedure '%1'.").arg(c.procedure), 2812);
            statementDone(DoneProc, DoneError, 0);
            return;
        }
        sql = QStringLiteral("EXEC %1 %2").arg(procedure, arguments.join(QLatin1String(", ")));
        break;
    }
    default:
        error(QStringLiteral("This server does not provide the system procedure number %1.")
                  .arg(c.procId),
              2812);
        statementDone(DoneProc, DoneError, 0);
        return;
    }
    mContext = Context::Rpc;
    // Transaction control, USE and connection options arrive inside sp_executesql too (tedious
    // sends every statement so); they are the session's, as in a batch.
    const bool sessionStatement =
        c.procId == TdsRequest::SpExecuteSql && params.isEmpty() && runSessionStatement(sql);
    if (!sessionStatement && !run(sql, params, Context::Rpc)) {
        if (c.procId == TdsRequest::SpPrepExec && mLastError == 229)
            mPrepared.remove(mNextHandle - 1); // the login may not run it: nothing is prepared
        if (mCancelled || mGone)
            return;
        flushPendingDone(true);
        statementDone(DoneProc, DoneError, 0);
        return;
    }
    flushPendingDone(true);
    returnStatus(*mOut, 0);
    for (const Output &o : outputs)
        returnIntValue(*mOut, o.ordinal, o.name, o.value);
    for (const qsizetype i : echoed)
        returnValue(*mOut, quint16(i), p[i].name, p[i].typeAndValue);
    statementDone(DoneProc, 0, 0);
}

bool TdsSession::describe(const Prepared &prepared)
{
    // The result's columns without its rows: a statement that only reads runs with every
    // parameter NULL and stops before its first row. Others describe no columns.
    static const QRegularExpression reads(QStringLiteral("^\\s*(SELECT|WITH)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!reads.match(prepared.sql).hasMatch())
        return true;
    QHash<QString, QVariant> nulls;
    for (const QString &name : prepared.parameterNames)
        nulls.insert(name, QVariant());
    QVariantList params;
    const QString sql = bindNamed(prepared.sql, nulls, &params);
    mDescribing = true;
    const qsizetype mark = mOut->size();
    try {
        mEngine->execBatch(sql, params, *this);
    } catch (const DbError &e) {
        mOut->data().truncate(mark); // a statement that cannot run yet describes nothing
        if (sqlServerErrorNumber(e.message()) == 229) {
            // What the login may not read it may not prepare either.
            mDescribing = false;
            error(e.message(), 229);
            return false;
        }
    } catch (const Cancelled &) {
        mDescribing = false;
        throw;
    }
    mDescribing = false;
    return true;
}

bool TdsSession::run(const QString &sql, const QVariantList &params, Context context)
{
    mContext = context;
    try {
        beginImplicitTransaction();
        mEngine->execBatch(sql, params, *this);
        return true;
    } catch (const Cancelled &) {
        if (!mTimedOut) {
            acknowledgeCancel();
            return false;
        }
        timedOut(context);
        return false;
    } catch (const DbError &e) {
        if (mCancelled || mGone) {
            acknowledgeCancel(); // the statement stopped because the client cancelled it
            return false;
        }
        if (mTimedOut) {
            timedOut(context);
            return false;
        }
        const bool tooBig = e.message().startsWith(QLatin1String("string or blob too big"));
        if (tooBig)
            noteOnce(QStringLiteral("%1: a statement made a value over %2 bytes")
                         .arg(who())
                         .arg(mOptions.maxValueSize));
        if (tooBig)
            error(kNoMemory, 701, 17);
        else
            error(e.message(), sqlServerErrorNumber(e.message()));
        if (mTranCount > 0 && sqlite3_get_autocommit(mEngine->handle()))
            dropTransaction(); // the engine rolled the transaction back (a deadlock victim's)
        if (context == Context::Batch)
            statementDone(TokenStream::Done, TokenStream::DoneError, 0);
        return false;
    }
}

void TdsSession::timedOut(Context context)
{
    TdsLog::note(QStringLiteral("%1: a request stopped at its time limit of %2 ms")
                     .arg(who())
                     .arg(mTimeLimit));
    error(QStringLiteral("The query has been canceled because it ran longer than login '%1' is "
                         "allowed (%2 s). Contact the system administrator.")
              .arg(mLogin)
              .arg(double(mTimeLimit) / 1000));
    if (mTranCount > 0 && sqlite3_get_autocommit(mEngine->handle()))
        dropTransaction();
    if (context == Context::Batch)
        statementDone(TokenStream::Done, TokenStream::DoneError, 0);
}

void TdsSession::acknowledgeCancel()
{
    // The client discards everything up to the acknowledgement. What was answered so far ends
    // as a message of its own (drivers such as tedious read the acknowledgement from the next
    // message), and the acknowledgement follows alone.
    mPendingDone = false;
    mCancelAcknowledged = true;
    if (mOut->size() > 0 || mPacketId != 1)
        sendPackets(true);
    if (mTranCount > 0 && sqlite3_get_autocommit(mEngine->handle()))
        dropTransaction(); // the engine rolled back what the statement had begun
    statementDone(TokenStream::Done, TokenStream::DoneAttention, 0);
}

bool TdsSession::runSessionStatement(const QString &sql)
{
    using QRE = QRegularExpression;
    static const QRE implicit(
        QStringLiteral("^\\s*SET\\s+IMPLICIT_TRANSACTIONS\\s+(ON|OFF)\\s*;?\\s*$"),
        QRE::CaseInsensitiveOption);
    static const QRE begin(
        QStringLiteral("^\\s*BEGIN\\s+TRAN(SACTION)?(\\s+(\\[([^\\]]*)\\]|(\\w+)))?\\s*;?\\s*$"),
        QRE::CaseInsensitiveOption);
    static const QRE save(
        QStringLiteral("^\\s*SAVE\\s+TRAN(SACTION)?\\s+(\\[([^\\]]*)\\]|(\\w+))\\s*;?\\s*$"),
        QRE::CaseInsensitiveOption);
    static const QRE end(
        QStringLiteral("^\\s*(IF\\s+@@TRANCOUNT\\s*>\\s*0\\s+)?(COMMIT|ROLLBACK)(\\s+(TRAN|"
                       "TRANSACTION|WORK))?(\\s+(\\[([^\\]]*)\\]|(\\w+)))?\\s*;?\\s*$"),
        QRE::CaseInsensitiveOption);
    static const QRE use(QStringLiteral("^\\s*USE\\s+(\\[([^\\]]+)\\]|(\\w+))\\s*;?\\s*$"),
                         QRE::CaseInsensitiveOption);
    static const QRE typeInfo(
        QStringLiteral("^\\s*(EXEC(UTE)?\\s+)?(\\w+\\.)?sp_datatype_info(_100)?(\\s+(-?\\d+))?(\\s*"
                       ",\\s*@?\\w+\\s*=?\\s*\\d+)?\\s*;?\\s*$"),
        QRE::CaseInsensitiveOption);
    // The name a pattern captured in [brackets] (first) or bare (second).
    auto name = [](const QRegularExpressionMatch &m, int bracketed, int bare) {
        return m.captured(bracketed).isEmpty() ? m.captured(bare) : m.captured(bracketed);
    };
    const TokenStream::Token done =
        mContext == Context::Rpc ? TokenStream::DoneInProc : TokenStream::Done;
    try {
        if (const auto m = typeInfo.match(sql); m.hasMatch()) {
            std::unique_ptr<Cursor> types = dataTypeInfo(m.captured(6).toInt());
            rows(*types, false);
            return true;
        }
        if (const auto m = implicit.match(sql); m.hasMatch()) {
            option(QStringLiteral("IMPLICIT_TRANSACTIONS"),
                   m.captured(1).compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0);
            statementDone(done, 0, 0);
            return true;
        }
        if (const auto m = use.match(sql); m.hasMatch()) {
            const QString database = name(m, 2, 3);
            if (database.compare(mOptions.databaseName, Qt::CaseInsensitive) != 0) {
                error(QStringLiteral("Database '%1' does not exist. Make sure that the name is "
                                     "entered correctly.")
                          .arg(database),
                      911);
                statementDone(done, TokenStream::DoneError, 0);
                return true;
            }
            TokenStream::envChange(*mOut, TokenStream::EnvDatabase, mOptions.databaseName,
                                   mOptions.databaseName);
            TokenStream::message(
                *mOut,
                {5701,
                 1,
                 0,
                 QStringLiteral("Changed database context to '%1'.").arg(mOptions.databaseName),
                 {},
                 1},
                kServerName);
            statementDone(done, 0, 0);
            return true;
        }
        if (const auto m = begin.match(sql); m.hasMatch()) {
            beginTransaction(name(m, 4, 5));
            statementDone(done, 0, 0);
            return true;
        }
        if (const auto m = save.match(sql); m.hasMatch()) {
            saveTransaction(name(m, 3, 4));
            statementDone(done, 0, 0);
            return true;
        }
        if (const auto m = end.match(sql); m.hasMatch()) {
            const bool commit =
                m.captured(2).compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0;
            if (mTranCount == 0 && !m.captured(1).isEmpty()) {
                statementDone(done, 0, 0);
                return true;
            }
            const bool ended = commit ? commitTransaction() : rollbackTransaction(name(m, 7, 8));
            statementDone(done, ended ? 0 : TokenStream::DoneError, 0);
            return true;
        }
    } catch (const DbError &e) {
        error(e.message(), sqlServerErrorNumber(e.message()));
        statementDone(done, TokenStream::DoneError, 0);
        return true;
    }
    return false;
}

void TdsSession::beginTransaction(const QString &name)
{
    // A transaction begun inside another only counts: its COMMIT ends nothing, and a ROLLBACK
    // ends them all, as in SQL Server.
    if (mTranCount++ > 0) {
        mEngine->session().tranCount = mTranCount;
        return;
    }
    try {
        mEngine->begin();
    } catch (...) {
        mTranCount = 0;
        throw;
    }
    mTransactionName = name;
    mEngine->session().tranCount = mTranCount;
    mTransaction = mNextTransaction++;
    TokenStream::envChangeBytes(*mOut, TokenStream::EnvBeginTransaction, descriptor(mTransaction),
                                {});
}

bool TdsSession::commitTransaction()
{
    if (mTranCount == 0) {
        error(QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN "
                             "TRANSACTION."),
              3902);
        return false;
    }
    if (mTranCount > 1) {
        mEngine->session().tranCount = --mTranCount;
        return true;
    }
    const bool open = !sqlite3_get_autocommit(mEngine->handle());
    if (open)
        mEngine->commit();
    endTransaction(open ? TokenStream::EnvCommitTransaction : TokenStream::EnvRollbackTransaction);
    return true;
}

bool TdsSession::rollbackTransaction(const QString &name)
{
    if (mTranCount == 0) {
        error(QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN "
                             "TRANSACTION."),
              3903);
        return false;
    }
    if (!name.isEmpty() && mSavepoints.contains(name)) {
        // Back to the savepoint; the transaction stays open and the savepoint stays usable.
        const QByteArray quoted = "\"" + name.toUtf8().replace('"', "\"\"") + "\"";
        if (sqlite3_exec(mEngine->handle(), "ROLLBACK TO " + quoted, nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(mEngine->handle())));
        mSavepoints = mSavepoints.mid(0, mSavepoints.indexOf(name) + 1);
        return true;
    }
    if (!name.isEmpty() && name.compare(mTransactionName, Qt::CaseInsensitive) != 0) {
        error(QStringLiteral("Cannot roll back %1. No transaction or savepoint of that name was "
                             "found.")
                  .arg(name),
              6401);
        return false;
    }
    if (!sqlite3_get_autocommit(mEngine->handle()))
        mEngine->rollback();
    endTransaction(TokenStream::EnvRollbackTransaction);
    return true;
}

void TdsSession::saveTransaction(const QString &name)
{
    if (mTranCount == 0)
        throw DbError(QStringLiteral("Cannot issue SAVE TRANSACTION when there is no active "
                                     "transaction."));
    const QByteArray quoted = "\"" + name.toUtf8().replace('"', "\"\"") + "\"";
    if (sqlite3_exec(mEngine->handle(), "SAVEPOINT " + quoted, nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(mEngine->handle())));
    mSavepoints.removeAll(name);
    mSavepoints.append(name);
}

void TdsSession::endTransaction(TokenStream::EnvChangeType how)
{
    const quint64 id = mTransaction;
    mTranCount = 0;
    mTransaction = 0;
    mTransactionName.clear();
    mSavepoints.clear();
    mEngine->session().tranCount = 0;
    if (id)
        TokenStream::envChangeBytes(*mOut, how, {}, descriptor(id));
}

void TdsSession::dropTransaction()
{
    endTransaction(TokenStream::EnvRollbackTransaction);
}

void TdsSession::beginImplicitTransaction()
{
    if (mImplicitTransactions && mTranCount == 0)
        beginTransaction({});
}

void TdsSession::transactionRequest(const QByteArray &body)
{
    const TdsRequest::Transaction request = TdsRequest::transaction(body);
    try {
        switch (request.kind) {
        case TdsRequest::Transaction::Begin:
            beginTransaction(request.name);
            break;
        case TdsRequest::Transaction::Commit:
        case TdsRequest::Transaction::Rollback: {
            const bool ended = request.kind == TdsRequest::Transaction::Commit
                                   ? commitTransaction()
                                   : rollbackTransaction(request.name);
            if (ended && request.beginNew && mTranCount == 0)
                beginTransaction({});
            break;
        }
        case TdsRequest::Transaction::Save:
            saveTransaction(request.name);
            break;
        default:
            error(QStringLiteral("This server does not take transaction request %1.")
                      .arg(request.kind));
            break;
        }
    } catch (const DbError &e) {
        error(e.message(), sqlServerErrorNumber(e.message()));
    }
    flushPendingDone(false);
    sendPackets(true);
}

void TdsSession::resetConnection(bool keepTransaction)
{
    // A pool hands this connection to its next user: nothing of the last one may remain.
    mEngine->resetSession(keepTransaction);
    if (!keepTransaction && mTranCount > 0)
        dropTransaction();
    mEngine->session().tranCount = mTranCount;
    mImplicitTransactions = false;
    mNoCount = false;
    mPrepared.clear();
    TokenStream::envChangeBytes(*mOut, TokenStream::EnvResetConnection, {}, {});
}

bool TdsSession::overTime()
{
    if (mStopRequested)
        mGone = true; // the server is stopping: the request ends as if its client had gone
    if (!mTimedOut && mTimeLimit > 0 && mRequestClock.isValid() &&
        mRequestClock.elapsed() - mWaitedForClient > mTimeLimit)
        mTimedOut = true;
    return mTimedOut || mGone;
}

bool TdsSession::pollClient()
{
    if (mCancelled || mGone || overTime())
        return true;
    // A socket read costs a system call; a statement asks every few thousand steps.
    if (mPollClock.isValid() && mPollClock.elapsed() < 10)
        return false;
    mPollClock.start();
    return cancelled() || mGone;
}

bool TdsSession::cancelled()
{
    if (!mCancelled && mSocket) {
        // readyRead is not delivered again while its slot runs: the request is answered from
        // inside it. So the socket is read here, and what arrived goes to the assembler, as much
        // as a driver sends before the answer (an attention); more waits in the network.
        mSocket->waitForReadyRead(0);
        if (mAssembler.buffered() < kReadAhead)
            mAssembler.append(mSocket->read(kReadAhead - mAssembler.buffered()));
        if (mSocket->state() != QAbstractSocket::ConnectedState)
            mGone = true;
        mCancelled = mAssembler.takeAttention();
    }
    return mCancelled || mGone;
}

void TdsSession::attention()
{
    // An attention that arrives while a result streams stops it (see cancelled()); one that
    // arrives after the answer is complete is acknowledged all the same, as the client waits
    // for it.
    TokenStream::done(*mOut, TokenStream::Done, TokenStream::DoneAttention, 0, 0);
    sendPackets(true);
}

// ---- results ----------------------------------------------------------------------------

void TdsSession::rows(Cursor &cursor, bool inProcedure)
{
    const ColumnList &info = cursor.columns();
    const int width = int(info.size());
    RowStore store(width);
    QList<int> undeclared;
    for (int c = 0; c < width; ++c)
        if (info[c].declared.isEmpty() && info[c].type == FieldType::Unknown)
            undeclared.append(c);
    // An expression's type is chosen from what its first rows hold, so that a NULL or a narrow
    // first value does not decide it; rows past these are checked to fit it.
    constexpr qsizetype kLookahead = 64;
    bool more = cursor.next();
    while (more) {
        RowWriter writer(store, store.appendRow());
        cursor.read(writer);
        if (undeclared.isEmpty() || store.rowCount() >= kLookahead)
            break;
        more = cursor.next();
    }
    const qsizetype buffered = store.rowCount();
    QList<TdsType::Seen> seen(width);
    for (qsizetype r = 0; r < buffered; ++r)
        for (const int c : std::as_const(undeclared))
            seen[c].add(store.row(r)[c]);
    QList<TdsType::Column> columns;
    columns.reserve(width);
    bool guessed = false;
    for (int c = 0; c < width; ++c) {
        columns.append(TdsType::columnFor(info[c], seen[c]));
        guessed = guessed || columns.back().guessed;
    }
    flushPendingDone(true);
    TokenStream::colMetadata(*mOut, columns);
    if (mDescribing)
        return;
    quint64 count = 0;
    auto send = [&](const Cell *row) {
        if (guessed)
            for (int c = 0; c < width; ++c)
                TdsType::checkFits(columns[c], row[c]);
        TokenStream::row(*mOut, columns, row);
        ++count;
        if (mOut->size() >= 64 * 1024) {
            sendPackets(false);
            if (cancelled() || overTime())
                throw Cancelled{};
        }
    };
    for (qsizetype r = 0; r < buffered; ++r)
        send(store.row(r));
    // The rows past those: one at a time, its cells written over for each row; the store holds
    // only their text, until it has gathered enough to be emptied.
    constexpr std::size_t kTextKept = 256 * 1024;
    std::vector<Cell> row(std::size_t(qMax(width, 1)));
    if (more)
        more = cursor.next();
    while (more) {
        if (store.bytesReserved() > kTextKept)
            store.reset(width);
        RowWriter writer(store, row.data());
        cursor.read(writer);
        send(row.data());
        more = cursor.next();
    }
    const bool proc = inProcedure || mContext == Context::Rpc;
    statementDone(proc ? TokenStream::DoneInProc : TokenStream::Done,
                  mNoCount ? 0 : TokenStream::DoneCount, count);
}

void TdsSession::rowCount(qint64 count, bool inProcedure)
{
    const bool proc = inProcedure || mContext == Context::Rpc;
    statementDone(proc ? TokenStream::DoneInProc : TokenStream::Done,
                  mNoCount || count < 0 ? 0 : TokenStream::DoneCount,
                  quint64(qMax<qint64>(count, 0)));
}

void TdsSession::procedureDone(const QString &)
{
    if (mContext == Context::Rpc)
        return; // the call's own RETURNSTATUS and DONEPROC close it
    flushPendingDone(true);
    TokenStream::returnStatus(*mOut, 0);
    statementDone(TokenStream::DoneProc, 0, 0);
}

void TdsSession::option(const QString &name, bool on)
{
    if (name == QLatin1String("NOCOUNT"))
        mNoCount = on;
    else if (name == QLatin1String("IMPLICIT_TRANSACTIONS"))
        mImplicitTransactions = on;
    // Reported by @@OPTIONS as the engine's own options are.
    const quint32 bit = SqlFunctions::sessionOptionBit(name);
    quint32 &options = mEngine->session().options;
    options = on ? options | bit : options & ~bit;
}

void TdsSession::error(const QString &text, qint32 number, quint8 severity, quint8 state)
{
    mLastError = number;
    flushPendingDone(true);
    TokenStream::message(*mOut, {number, state, severity, text, {}, 1}, kServerName);
}

void TdsSession::statementDone(TokenStream::Token token, quint16 status, quint64 rows)
{
    flushPendingDone(true);
    mPendingDone = true;
    mPendingToken = token;
    mPendingStatus = status;
    mPendingRows = rows;
}

void TdsSession::flushPendingDone(bool more)
{
    if (!mPendingDone) {
        if (!more)
            TokenStream::done(*mOut, TokenStream::Done,
                              mTransaction ? TokenStream::DoneInTransaction : 0, 0, 0);
        return;
    }
    mPendingDone = false;
    quint16 status = mPendingStatus | (more ? TokenStream::DoneMore : 0);
    if (mTransaction)
        status |= TokenStream::DoneInTransaction;
    TokenStream::done(*mOut, mPendingToken, status, 0, mPendingRows);
}

void TdsSession::sendPackets(bool endOfMessage)
{
    if (!mSocket || mGone)
        return;
    const int room = mPacketSize - TdsPacket::kHeaderSize;
    QByteArray &data = mOut->data();
    const qsizetype whole = endOfMessage ? data.size() : (data.size() / room) * room;
    if (whole == 0 && !endOfMessage)
        return;
    QByteArray packets = TdsPacket::frame(
        TdsPacket::TabularResult, QByteArray::fromRawData(data.constData(), whole), mPacketSize, 0);
    // Packets of a message count on from the last one sent; frame() numbers from 1 and marks its
    // last packet as the end, which only the final call may keep.
    for (qsizetype at = 0; at < packets.size();) {
        const int length = (quint8(packets[at + 2]) << 8) | quint8(packets[at + 3]);
        packets[at + 6] = char(mPacketId++);
        if (!endOfMessage)
            packets[at + 1] = 0;
        at += length;
    }
    if (endOfMessage)
        mPacketId = 1;
    data.remove(0, whole);
    mSocket->write(packets);
    if (mSocket->bytesToWrite() <= kWriteBacklog)
        return;
    // The client reads slower than the answer is made: the request waits for it, and that wait
    // does not count against its time limit. A client that reads nothing for clientReadTimeout
    // has gone.
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer stalled;
    stalled.start();
    while (mSocket->bytesToWrite() > kWriteBacklog &&
           mSocket->state() == QAbstractSocket::ConnectedState) {
        const qint64 before = mSocket->bytesToWrite();
        mSocket->waitForBytesWritten(100);
        if (mSocket->bytesToWrite() < before)
            stalled.start();
        if (mStopRequested || stalled.elapsed() >= mOptions.clientReadTimeout) {
            if (!mStopRequested)
                TdsLog::note(QStringLiteral("%1 read nothing of its answer for %2 ms")
                                 .arg(who())
                                 .arg(mOptions.clientReadTimeout));
            mWaitedForClient += waited.elapsed();
            mGone = true;
            throw Cancelled{};
        }
    }
    mWaitedForClient += waited.elapsed();
}
