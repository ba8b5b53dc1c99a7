#include "tdssession.h"

#include "engine/sqlservererrors.h"

#include "datatypeinfo.h"
#include "login7.h"
#include "prelogin.h"
#include "requests.h"
#include "tdsbuffer.h"

#include "base/dberror.h"
#include "base/rowstore.h"
#include "engine/olmengine.h"
#include "engine/sqltokenizer.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#include <sqlite3.h>

#include <vector>

namespace {

// Thrown out of a result when the client cancels it.
struct Cancelled
{
};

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

TdsSession::TdsSession(TdsServerOptions options, QObject *parent)
    : QObject(parent), mOptions(std::move(options)), mOut(std::make_unique<TdsWriter>())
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
    connect(mSocket, &QTcpSocket::readyRead, this, &TdsSession::onReadyRead);
    connect(mSocket, &QTcpSocket::disconnected, this, &TdsSession::finish, Qt::QueuedConnection);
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
    mEngine.reset(); // an open transaction is rolled back
    delete mSocket;
    mSocket = nullptr;
    emit finished();
}

void TdsSession::onReadyRead()
{
    if (!mSocket)
        return;
    mAssembler.append(mSocket->readAll());
    if (mBusy)
        return; // cancelled() looks at what arrives while a request runs
    mBusy = true;
    try {
        TdsPacket::Message message;
        while (mPhase != Phase::Closed && !mGone && mAssembler.take(message))
            process(message);
        if (mGone) {
            mSocket->abort();
            finish();
        }
    } catch (const std::exception &) {
        // A request the server cannot read, and whatever else escapes one, ends this
        // connection only: never the server and its other clients.
        mSocket->abort();
        finish();
    }
    mBusy = false;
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
    const Login7 request = Login7::parse(body);
    auto refuse = [&](const QString &text, qint32 number) {
        error(text, number, 14);
        if (request.tdsVersion < kTds72) {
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
        // The refusal must reach the client before the socket goes with the session.
        while (mSocket->bytesToWrite() > 0 && mSocket->waitForBytesWritten(1000)) {
        }
        mSocket->disconnectFromHost();
        finish();
    };
    if (request.tdsVersion < kTds72) {
        refuse(QStringLiteral(
                   "This server speaks TDS 7.2 and later; the client asked for an older version."),
               18452);
        return;
    }
    if (!request.database.isEmpty() &&
        request.database.compare(mOptions.databaseName, Qt::CaseInsensitive) != 0) {
        refuse(
            QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                .arg(request.database),
            4060);
        return;
    }
    try {
        auto engine = OlmEngine::open(mOptions.databaseFile, mOptions.databaseName);
        engine->login(request.userName, request.password);
        mEngine = std::move(engine);
    } catch (const DbError &e) {
        refuse(e.message(), e.message().startsWith(QLatin1String("Login failed")) ? 18456 : 4060);
        return;
    }
    if (request.packetSize >= quint32(TdsPacket::kMinimumSize) &&
        request.packetSize <= quint32(TdsPacket::kMaximumSize))
        mPacketSize = int(request.packetSize);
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
    mAssembler.setMessageLimit(0); // signed in: a batch may be long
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
    const QList<TdsRequest::Call> calls = TdsRequest::rpc(body);
    mCancelled = false;
    for (const TdsRequest::Call &c : calls) {
        call(c);
        if (mCancelled)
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
        const qint32 handle = mNextHandle++;
        const Prepared prepared{text(2), declaredNames(text(1))};
        mPrepared.insert(handle, prepared);
        outputs.append({0, p.value(0).name, handle}); // the handle is the first parameter
        if (c.procId == TdsRequest::SpPrepare) {
            describe(prepared);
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
        sql = QStringLiteral("EXEC [%1] %2").arg(c.procedure, arguments.join(QLatin1String(", ")));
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
        if (mCancelled)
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

void TdsSession::describe(const Prepared &prepared)
{
    // The result's columns without its rows: a statement that only reads runs with every
    // parameter NULL and stops before its first row. Others describe no columns.
    static const QRegularExpression reads(QStringLiteral("^\\s*(SELECT|WITH)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!reads.match(prepared.sql).hasMatch())
        return;
    QHash<QString, QVariant> nulls;
    for (const QString &name : prepared.parameterNames)
        nulls.insert(name, QVariant());
    QVariantList params;
    const QString sql = bindNamed(prepared.sql, nulls, &params);
    mDescribing = true;
    const qsizetype mark = mOut->size();
    try {
        mEngine->execBatch(sql, params, *this);
    } catch (const DbError &) {
        mOut->data().truncate(mark); // a statement that cannot run yet describes nothing
    }
    mDescribing = false;
}

bool TdsSession::run(const QString &sql, const QVariantList &params, Context context)
{
    mContext = context;
    try {
        beginImplicitTransaction();
        mEngine->execBatch(sql, params, *this);
        return true;
    } catch (const Cancelled &) {
        acknowledgeCancel();
        return false;
    } catch (const DbError &e) {
        if (mCancelled || mGone) {
            acknowledgeCancel(); // the statement stopped because the client cancelled it
            return false;
        }
        error(e.message(), sqlServerErrorNumber(e.message()));
        if (mTranCount > 0 && sqlite3_get_autocommit(mEngine->handle()))
            dropTransaction(); // the engine rolled the transaction back (a deadlock victim's)
        if (context == Context::Batch)
            statementDone(TokenStream::Done, TokenStream::DoneError, 0);
        return false;
    }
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

bool TdsSession::pollClient()
{
    if (mCancelled || mGone)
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
        // inside it. So the socket is read here, and what arrived goes to the assembler.
        mSocket->waitForReadyRead(0);
        mAssembler.append(mSocket->readAll());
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
            if (cancelled())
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
    if (!mSocket)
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
    while (mSocket->bytesToWrite() > kWriteBacklog &&
           mSocket->state() == QAbstractSocket::ConnectedState)
        if (!mSocket->waitForBytesWritten(30000))
            throw DbError(QStringLiteral("The client stopped reading results."));
}
