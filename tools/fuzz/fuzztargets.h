#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class OlmEngine;

// Fuzz targets of the readers of outside input, and a seeded mutation loop that drives
// them where libFuzzer is not at hand. A target answers an input by accepting it or refusing it
// with its own error (DbError, CredentialsError); any other exception is a crash, and so of
// course is anything that ends the process.
namespace Fuzz {

class Target
{
public:
    virtual ~Target() = default;
    virtual const char *name() const = 0;
    // The inputs the mutations start from.
    virtual QList<QByteArray> seeds() const = 0;
    // True when the input was accepted, false when refused with the reader's own error;
    // throws only what counts as a crash.
    virtual bool run(const QByteArray &input) = 0;
    // Pieces the mutations insert (by default T-SQL words).
    virtual QList<QByteArray> words() const;
    // Whether the target changes inputs in ways of its own format besides the byte
    // mutations, and such a change chosen by `choice`.
    virtual bool hasVariants() const { return false; }
    virtual QByteArray variant(const QByteArray &input, quint64 choice) const
    {
        Q_UNUSED(choice);
        return input;
    }
};

// T-SQL statements from a client of the embedded server, signed in as a department's working
// login, on a copy of the demo database; each runs in a transaction rolled back afterwards and
// is stopped after a fixed amount of work.
std::unique_ptr<Target> statementTarget();
// The 84-byte credentials file.
std::unique_ptr<Target> credentialsTarget();
// The program image whose resource time stamp the sign-in dialog shows.
std::unique_ptr<Target> programImageTarget();
// Bytes on a TDS connection to zelk-server on a copy of the demo database: a connection's
// start (pre-login, login) on a new connection, any other request on a signed-in one of a
// working login. Each input is followed by a batch that must be answered, on the same
// connection or, when the server closed it, on a new one; an input that leaves the server
// unable to answer is a crash. Seeds are real drivers' messages (FreeTDS, tedious).
std::unique_ptr<Target> tdsTarget();

struct Tally
{
    qint64 inputs = 0;
    qint64 accepted = 0;
    qint64 refused = 0;
    qint64 crashes = 0;
    QByteArray firstCrash;
    QString firstCrashWhat;
};

// Runs `runs` inputs: the seeds first, then mutations of the seeds and of what was accepted
// (byte flips, insertions, deletions, repeats, splices, T-SQL words), from a generator seeded
// with `seed`, so that a run can be repeated exactly.
Tally mutate(Target &target, qint64 runs, quint64 seed, int maxLength = 4096);

} // namespace Fuzz
