#pragma once

#include "routine.h"

#include <QHash>
#include <QMutex>

#include <functional>
#include <memory>

// The procedures and table-valued functions of the open database, by name (names compare
// without regard to case, as on the server). A routine of the object table is read from its
// text when it is first asked for, not when the connection opens: a connection uses a few of
// them. The table's text, and each routine once read, belong to a Source shared by every
// connection of the process that read the same rows; what this connection defines or drops is
// its own.
class ObjectCatalog
{
public:
    // One routine as the object table keeps it.
    struct Text
    {
        Routine::Kind kind = Routine::Procedure;
        QString name;
        QString params;
        QString body;
    };
    // Reads a routine's text; catalog finds the functions it uses.
    using Reader = std::function<Routine(const Text &text, const ObjectCatalog &catalog)>;

    // The routines of one object table: their texts and those read so far. Safe to share
    // between threads.
    class Source : public std::enable_shared_from_this<Source>
    {
    public:
        Source(QList<Text> texts, Reader reader);
        // The routine of that lower-case name and kind, read now if not yet; null if none.
        // Fails as reading the text fails (the text is then read again when next asked for).
        const Routine *routine(const QString &lowerName, Routine::Kind kind);

    private:
        QHash<QString, Text> mTexts; // by lower-case name
        Reader mReader;
        QMutex mMutex;
        QHash<QString, std::shared_ptr<const Routine>> mRead; // kept while the source lives
    };

    const Routine *procedure(const QString &name) const { return find(name, Routine::Procedure); }
    const Routine *function(const QString &name) const { return find(name, Routine::Function); }
    // A routine this connection defines; it hides the object table's of the same name.
    void insert(Routine routine);
    void remove(const QString &name);
    // The object table's routines, and none of this connection's own any more.
    void setSource(std::shared_ptr<Source> source);
    void clear();

private:
    const Routine *find(const QString &name, Routine::Kind kind) const;

    std::shared_ptr<Source> mSource;
    QHash<QString, std::shared_ptr<const Routine>> mOwn; // null: dropped on this connection
};
