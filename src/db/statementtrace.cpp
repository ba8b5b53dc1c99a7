/*
 * Writes a trace of statements and events as one compact JSON object per line, appended to a file,
 * with password digests and registered secrets replaced by "***". setFile opens or closes the
 * file, and write and writeEvent return at once while it is closed. Both pass the statement text,
 * string parameters, error and detail through mask before writeObject stores the line. The secret
 * list applies to every later write until clearSecrets.
 */
#include "statementtrace.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString kMask = QStringLiteral("***");

// The user check passes the password digests as its second and third arguments.
QString maskUserCheck(const QString &sql)
{
    // Anchored at the start of the text. Group 1 keeps the call and its first literal, the second
    // literal is matched but dropped, group 2 keeps the separator and group 3 the third argument,
    // a literal or NULL. Doubled quotes are allowed, so exec GET_USER 'ann', 'a''b', 'c' becomes
    // exec GET_USER 'ann', '***', '***'.
    static const QRegularExpression userCheck(
        QStringLiteral("^(\\s*exec\\s+(?:dbo\\.)?GET_USER\\s+'(?:[^']|'')*'\\s*,\\s*)"
                       "'(?:[^']|'')*'(\\s*,\\s*)('(?:[^']|'')*'|NULL)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    const auto m = userCheck.match(out);
    if (m.hasMatch()) {
        // A NULL third argument stays as it is, so the trace still shows that none was sent.
        const QString third = m.captured(3).compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0
                                  ? m.captured(3)
                                  : QStringLiteral("'") + kMask + QStringLiteral("'");
        out.replace(m.capturedStart(0), m.capturedLength(0),
                    m.captured(1) + QStringLiteral("'") + kMask + QStringLiteral("'") +
                        m.captured(2) + third);
    }
    return out;
}

} // namespace

StatementTrace::StatementTrace() = default;

void StatementTrace::setFile(const QString &path)
{
    if (mFile.isOpen())
        mFile.close();
    if (path.isEmpty())
        return;
    mFile.setFileName(path);
    // On failure the file stays closed, so tracing is off and only a warning is printed.
    if (!mFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        qWarning("Statement trace: cannot open %s", qPrintable(path));
}

void StatementTrace::addSecret(const QString &secret)
{
    // Empty and repeated secrets are skipped, so each is held once.
    if (!secret.isEmpty() && !mSecrets.contains(secret))
        mSecrets.append(secret);
}

QString StatementTrace::mask(const QString &text) const
{
    // The user-check pattern runs first, then every secret is replaced throughout, in the order it
    // was added.
    QString out = maskUserCheck(text);
    for (const QString &secret : mSecrets)
        out.replace(secret, kMask);
    return out;
}

void StatementTrace::write(const QString &backend, const QString &sql, const QVariantList &params,
                           double ms, qint64 rows, const QString &error)
{
    if (!mFile.isOpen())
        return;
    QJsonObject o;
    o.insert(QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("backend"), backend);
    o.insert(QStringLiteral("sql"), mask(sql));
    QJsonArray ps;
    // Nulls stay JSON null, strings are masked, byte arrays are recorded only by size ("<16
    // bytes>"), and other values go through QJsonValue::fromVariant.
    for (const QVariant &p : params) {
        if (p.isNull())
            ps.append(QJsonValue::Null);
        else if (p.typeId() == QMetaType::QString)
            ps.append(mask(p.toString()));
        else if (p.typeId() == QMetaType::QByteArray)
            ps.append(QStringLiteral("<%1 bytes>").arg(p.toByteArray().size()));
        else
            ps.append(QJsonValue::fromVariant(p));
    }
    o.insert(QStringLiteral("params"), ps);
    // Rounded to three decimals: 12.34567 ms becomes 12.346.
    o.insert(QStringLiteral("ms"), qRound(ms * 1000.0) / 1000.0);
    if (rows >= 0)
        o.insert(QStringLiteral("rows"), rows);
    if (!error.isEmpty())
        o.insert(QStringLiteral("error"), mask(error));
    writeObject(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void StatementTrace::writeEvent(const QString &backend, const QString &event, const QString &detail)
{
    if (!mFile.isOpen())
        return;
    QJsonObject o;
    o.insert(QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("backend"), backend);
    o.insert(QStringLiteral("event"), event);
    if (!detail.isEmpty())
        o.insert(QStringLiteral("detail"), mask(detail));
    writeObject(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void StatementTrace::writeObject(const QByteArray &json)
{
    mFile.write(json);
    mFile.write("\n", 1);
    // Flushing each line keeps the file complete up to the last statement written.
    mFile.flush();
}
