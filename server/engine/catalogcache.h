#pragma once

#include "objectcatalog.h"

#include <QByteArray>

#include <functional>

// The parsed catalogs of the process, shared by every engine connection and keyed by the rows
// of the object table they were parsed from. Parsing and translating every procedure is most of
// what opening a connection costs, and the client opens two per sign-in and zelk-server one per
// login, all to files whose objects rarely change; a connection that finds the same rows takes
// the catalog another one parsed. Routines are implicitly shared, so a connection that then
// defines or drops an object detaches a copy of its own and the cached one stays as parsed.
namespace CatalogCache {

// The catalog of the object rows `key` names, made by parse when no connection of the process
// has parsed the same rows yet. What parse throws reaches the caller and nothing is kept.
ObjectCatalog catalog(const QByteArray &key, const std::function<ObjectCatalog()> &parse);

} // namespace CatalogCache
