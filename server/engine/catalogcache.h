#pragma once

#include "objectcatalog.h"

#include <QByteArray>

#include <functional>
#include <memory>

// The object tables this process has read, shared by every engine connection and keyed by the
// rows they were read from. The client opens two connections per sign-in and zelk-server one
// per login, all to files whose objects rarely change: a connection that finds the same rows
// takes the source another one made, with the routines it has read already.
namespace CatalogCache {

// The source of the object rows `key` names, made by make when no connection of the process
// has read the same rows yet.
std::shared_ptr<ObjectCatalog::Source>
source(const QByteArray &key, const std::function<std::shared_ptr<ObjectCatalog::Source>()> &make);

} // namespace CatalogCache
