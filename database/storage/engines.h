// The storages of the engine: made for a directory or a server with the engine's three tables
// (tables.h), and found again by the database name that a view carries.
//
// Connection (connection.h) is the public face of this: a view names a database, and the name
// stands for a connected Connection's storage or for an alias. Below it, these are the engine's
// own ways to its storages, for its views (table.cpp, query.cpp), the admin's Database and the
// engine's tests. They live in connection.cpp, the one place that knows both engines (files/,
// server/) and what ties them together: the server keeps its archive copies as table files.
#pragma once

#include "database/engine_private.h"

#include "database/storage/storage.h"

#include <QString>
#include <memory>

namespace zachet::db {

class Connection;

// A storage of the engine's tables in the existing directory `directory` (DirectoryStorage); a
// read-only one never writes to a table file nor makes a file beside one.
std::shared_ptr<Storage> directoryStorage(const QString& directory, bool readOnly = false);
// A storage of the engine's tables on the server of the libpq service `service` (PgStorage),
// connected at once; its archive copies are table files in a folder of the user's. A
// read-only one refuses every change.
std::shared_ptr<Storage> serverStorage(const QString& service, bool readOnly = false);

// The storage a view with `databaseName` works in: a connected Connection's, else the alias of
// that name (see storageForAlias).
std::shared_ptr<Storage> storageFor(const QString& databaseName);
// The storage of an alias, as the engine configuration defines it. An alias resolves once per
// program and its storage stays (with the files its queries keep open) until the program ends,
// or until the configuration file changes and defines the alias otherwise; then the next view
// to open gets a new storage. A failed resolution keeps nothing.
std::shared_ptr<Storage> storageForAlias(const QString& alias);
// Connects `connection` to `storage` directly, without an alias (the admin's Database, tests):
// the views that name the connection's database name work in it until it closes.
void openStorage(Connection& connection, std::shared_ptr<Storage> storage);

}  // namespace zachet::db
