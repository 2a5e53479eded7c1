#include "database/connection.h"

#include "database/engine_config.h"
#include "database/error.h"
#include "database/storage/directory_storage.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace zachet::db {

namespace {

// The connected Connections of this process; all on the GUI thread.
std::vector<Connection*>& connected() {
    static std::vector<Connection*> all;
    return all;
}

}  // namespace

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection() { close(); }

std::shared_ptr<Storage> Connection::storageForAlias(const QString& alias) {
    const auto def = EngineConfig::alias(alias);
    if (!def)
        throwEngineError(
            QStringLiteral("Alias '%1' is not defined in the engine configuration (%2)")
                .arg(alias, EngineConfig::configFilePath()));
    if (!def->driver.isEmpty() &&
        def->driver.compare(QStringLiteral("sqlite"), Qt::CaseInsensitive) != 0)
        throwEngineError(
            QStringLiteral("Alias '%1' uses the driver '%2', which this engine does not have")
                .arg(alias, def->driver));
    if (def->path.isEmpty())
        throwEngineError(
            QStringLiteral("Alias '%1' names no directory (path is empty)").arg(alias));
    const QFileInfo dir(def->path);
    if (!dir.isDir())
        throwEngineError(
            QStringLiteral("Directory '%1' of alias '%2' not found").arg(def->path, alias));
    return std::make_shared<DirectoryStorage>(dir.absoluteFilePath());
}

std::shared_ptr<Storage> Connection::storageFor(const QString& databaseName) {
    for (Connection* c : connected())
        if (c->m_databaseName.compare(databaseName, Qt::CaseInsensitive) == 0) return c->m_storage;
    if (databaseName.isEmpty()) throwEngineError(QStringLiteral("No database name given"));
    return storageForAlias(databaseName);
}

void Connection::open() {
    if (isConnected()) return;
    openStorage(storageForAlias(m_alias.isEmpty() ? m_databaseName : m_alias));
}

void Connection::openStorage(std::shared_ptr<Storage> storage) {
    close();
    m_storage = std::move(storage);
    connected().push_back(this);
}

void Connection::close() {
    if (!m_storage) return;
    auto& all = connected();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    m_storage.reset();
}

}  // namespace zachet::db
