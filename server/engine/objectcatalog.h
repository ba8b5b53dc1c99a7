#pragma once

#include "routine.h"

#include <QHash>

// The procedures and table-valued functions of the open database, by name (names compare
// without regard to case, as on the server).
class ObjectCatalog
{
public:
    const Routine *procedure(const QString &name) const { return find(name, Routine::Procedure); }
    const Routine *function(const QString &name) const { return find(name, Routine::Function); }
    void insert(Routine routine);
    void remove(const QString &name);
    void clear() { mRoutines.clear(); }

private:
    const Routine *find(const QString &name, Routine::Kind kind) const;

    QHash<QString, Routine> mRoutines;
};
