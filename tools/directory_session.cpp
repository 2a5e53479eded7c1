/*
 * Ties a directory's storage to a connection under one fixed database name. Views carry the same
 * name instead of a pointer to the session, which is why the connection has to be named and opened
 * before a view is used.
 */
#include "tools/directory_session.h"

#include "database/storage/directory_storage.h"
#include "tools/admin_error.h"

#include <QFileInfo>

namespace zachet::admin {

namespace {
// The database name the tool's views carry; no alias is ever looked up under it while the
// session's connection is open.
const QString kDatabaseName = QStringLiteral("zachet-admin");
}  // namespace

QString existingDirectory(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) fail(QStringLiteral("directory '%1' does not exist").arg(path));
    if (!info.isDir()) fail(QStringLiteral("'%1' is not a directory").arg(path));
    // Symbolic links are resolved here. The existence test must come first, since
    // canonicalFilePath() is empty for a missing path.
    return info.canonicalFilePath();
}

// m_storage is built from m_directory, so the members' declaration order matters.
DirectorySession::DirectorySession(const QString& directory)
    : m_directory(existingDirectory(directory)),
      m_storage(std::make_shared<db::DirectoryStorage>(m_directory)) {
    m_connection.setDatabaseName(kDatabaseName);
    m_connection.openStorage(m_storage);
}

DirectorySession::~DirectorySession() { m_connection.close(); }

std::unique_ptr<db::Table> DirectorySession::view(const db::TableDefinition& table) const {
    auto view = std::make_unique<db::Table>();
    view->setDatabaseName(kDatabaseName);
    view->setTableName(table.fileName);
    view->addFields(table.fields);
    if (table.fileName == db::resultsJournalTable().fileName)
        view->setIndexFieldNames(QStringLiteral("Id"));
    return view;
}

}  // namespace zachet::admin
