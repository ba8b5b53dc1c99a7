#include "objectcatalog.h"

void ObjectCatalog::insert(Routine routine)
{
    const QString key = routine.name.toLower();
    mRoutines.insert(key, std::move(routine));
}

void ObjectCatalog::remove(const QString &name)
{
    mRoutines.remove(name.toLower());
}

const Routine *ObjectCatalog::find(const QString &name, Routine::Kind kind) const
{
    const auto it = mRoutines.constFind(name.toLower());
    return it != mRoutines.constEnd() && it->kind == kind ? &*it : nullptr;
}
