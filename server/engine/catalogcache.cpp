#include "catalogcache.h"

#include <QHash>
#include <QMutex>

namespace {

// A handful: one database a process serves, a few more in the tests and the tools.
constexpr int kSources = 8;

struct Cache
{
    QMutex mutex;
    QHash<QByteArray, std::shared_ptr<ObjectCatalog::Source>> sources;
    QList<QByteArray> order; // oldest first
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

} // namespace

namespace CatalogCache {

std::shared_ptr<ObjectCatalog::Source>
source(const QByteArray &key, const std::function<std::shared_ptr<ObjectCatalog::Source>()> &make)
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    const auto found = c.sources.constFind(key);
    if (found != c.sources.constEnd())
        return *found;
    std::shared_ptr<ObjectCatalog::Source> made = make(); // only splits the rows into texts
    if (c.order.size() >= kSources)
        c.sources.remove(c.order.takeFirst());
    c.sources.insert(key, made);
    c.order.append(key);
    return made;
}

} // namespace CatalogCache
