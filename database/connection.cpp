#include "database/connection.h"

#include "database/engine_config.h"
#include "database/error.h"
#include "database/storage/engines.h"
#include "database/storage/files/directory_storage.h"
#include "database/storage/files/table_archive.h"
#include "database/storage/server/pg_storage.h"
#include "database/tables.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <vector>

namespace zachet::db {

namespace {

// The connected Connections of this process; all on the GUI thread.
std::vector<Connection*>& connected() {
    static std::vector<Connection*> all;
    return all;
}

bool isServer(const AliasDefinition& def) {
    return def.driver.compare(QStringLiteral("postgresql"), Qt::CaseInsensitive) == 0;
}

// The alias's definition, checked: a driver this engine has and an existing directory, or the
// service of a server.
AliasDefinition checkedAlias(const QString& alias) {
    const auto def = EngineConfig::alias(alias);
    if (!def)
        throwEngineError(
            QStringLiteral("Alias '%1' is not defined in the engine configuration (%2)")
                .arg(alias, EngineConfig::configFilePath()));
    if (def->hasPassword)
        throwEngineError(
            QStringLiteral("Alias '%1' holds a password, which does not belong in the engine "
                           "configuration (%2): remove it and put it in the PostgreSQL password "
                           "file (~/.pgpass, or the file PGPASSFILE names)")
                .arg(alias, EngineConfig::configFilePath()));
    if (isServer(*def)) {
        if (def->service.isEmpty())
            throwEngineError(
                QStringLiteral("Alias '%1' names no server (service is empty)").arg(alias));
        return *def;
    }
    if (!def->driver.isEmpty() &&
        def->driver.compare(QStringLiteral("sqlite"), Qt::CaseInsensitive) != 0)
        throwEngineError(
            QStringLiteral("Alias '%1' uses the driver '%2', which this engine does not have")
                .arg(alias, def->driver));
    if (def->path.isEmpty())
        throwEngineError(
            QStringLiteral("Alias '%1' names no directory (path is empty)").arg(alias));
    if (!QFileInfo(def->path).isDir())
        throwEngineError(
            QStringLiteral("Directory '%1' of alias '%2' not found").arg(def->path, alias));
    return *def;
}

// An alias resolved to its storage, with the configuration it was resolved from.
struct ResolvedAlias {
    ConfigStamp stamp;
    QString driver, path, service;
    std::shared_ptr<Storage> storage;
};

// One storage per alias for the whole program, so that every view naming the alias shares its
// reader cache; by alias name in lower case. All on the GUI thread.
std::map<QString, ResolvedAlias>& resolvedAliases() {
    static std::map<QString, ResolvedAlias> all;
    return all;
}

}  // namespace

// What storageFor() and openStorage() need of a Connection.
struct ConnectionLink {
    static std::shared_ptr<Storage> storageOf(const QString& databaseName) {
        for (Connection* c : connected())
            if (c->m_databaseName.compare(databaseName, Qt::CaseInsensitive) == 0)
                return c->m_storage;
        return nullptr;
    }
    static void open(Connection& connection, std::shared_ptr<Storage> storage) {
        connection.close();
        connection.m_storage = std::move(storage);
        connected().push_back(&connection);
    }
};

std::shared_ptr<Storage> directoryStorage(const QString& directory, bool readOnly) {
    return std::make_shared<DirectoryStorage>(directory, allTables(), readOnly);
}

std::shared_ptr<Storage> serverStorage(const QString& service, bool readOnly) {
    return std::make_shared<PgStorage>(service, allTables(), &archiveRows, readOnly);
}

std::shared_ptr<Storage> storageForAlias(const QString& alias) {
    // Resolved once and kept. Each call costs one stat() of the configuration file: only when
    // that file changed is the alias read again, and only when its definition changed is a new
    // storage made (a view open on the old one goes on with it).
    ConfigStamp stamp = EngineConfig::stamp();
    auto& all = resolvedAliases();
    const QString key = alias.toLower();
    const auto known = all.find(key);
    if (known != all.end() && known->second.stamp == stamp) return known->second.storage;
    AliasDefinition def;
    try {
        def = checkedAlias(alias);
    } catch (...) {
        if (known != all.end()) all.erase(known);
        throw;
    }
    if (known != all.end() && known->second.driver == def.driver &&
        known->second.path == def.path && known->second.service == def.service) {
        known->second.stamp = std::move(stamp);
        return known->second.storage;
    }
    std::shared_ptr<Storage> storage =
        isServer(def) ? serverStorage(def.service)
                      : directoryStorage(QFileInfo(def.path).absoluteFilePath());
    all[key] = ResolvedAlias{std::move(stamp), def.driver, def.path, def.service, storage};
    return storage;
}

std::shared_ptr<Storage> storageFor(const QString& databaseName) {
    if (auto storage = ConnectionLink::storageOf(databaseName)) return storage;
    if (databaseName.isEmpty()) throwEngineError(QStringLiteral("No database name given"));
    return storageForAlias(databaseName);
}

void openStorage(Connection& connection, std::shared_ptr<Storage> storage) {
    ConnectionLink::open(connection, std::move(storage));
}

Connection::Connection(QObject* parent) : QObject(parent) {}

QString Connection::directoryOf(const QString& databaseName) {
    return storageFor(databaseName)->directory();
}

Connection::~Connection() { close(); }

void Connection::open() {
    if (isConnected()) return;
    openStorage(*this, storageForAlias(m_alias.isEmpty() ? m_databaseName : m_alias));
}

void Connection::close() {
    if (!m_storage) return;
    auto& all = connected();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    m_storage.reset();
}

}  // namespace zachet::db
