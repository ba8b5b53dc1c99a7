#include "catalogcache.h"

#include <QHash>
#include <QMutex>

namespace {

// A handful: one database a process serves, a few more in the tests and the tools.
constexpr int kCatalogs = 8;

struct Cache
{
    QMutex mutex;
    QHash<QByteArray, ObjectCatalog> catalogs;
    QList<QByteArray> order; // oldest first
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

} // namespace

namespace CatalogCache {

ObjectCatalog catalog(const QByteArray &key, const std::function<ObjectCatalog()> &parse)
{
    Cache &c = cache();
    {
        QMutexLocker lock(&c.mutex);
        const auto found = c.catalogs.constFind(key);
        if (found != c.catalogs.constEnd())
            return *found;
    }
    // Parsed outside the lock: two connections that miss at once both parse, and the second
    // keeps the first one's result.
    ObjectCatalog parsed = parse();
    QMutexLocker lock(&c.mutex);
    const auto found = c.catalogs.constFind(key);
    if (found != c.catalogs.constEnd())
        return *found;
    if (c.order.size() >= kCatalogs)
        c.catalogs.remove(c.order.takeFirst());
    c.catalogs.insert(key, parsed);
    c.order.append(key);
    return parsed;
}

} // namespace CatalogCache
