// One database directory opened for the tool: a connection of the tool's own to its storage,
// and views of the three tables through it.
//
// The tool never goes through an alias to reach a directory it was given, so a teacher can set
// up a classroom before (or without) pointing the alias `db` at it.
#pragma once

#include "database/connection.h"
#include "database/table.h"
#include "database/tables.h"

#include <QString>
#include <memory>

namespace zachet::db {
class DirectoryStorage;
}

namespace zachet::admin {

class DirectorySession {
public:
    // `directory` must exist; it is made absolute.
    explicit DirectorySession(const QString& directory);
    ~DirectorySession();

    const QString& directory() const { return m_directory; }
    db::DirectoryStorage& storage() const { return *m_storage; }

    // A closed view of the table with the definition's fields as its persistent fields, in the
    // order the programs read it (the results journal in Id order). The session must outlive it.
    std::unique_ptr<db::Table> view(const db::TableDefinition& table) const;

private:
    QString m_directory;
    std::shared_ptr<db::DirectoryStorage> m_storage;
    db::Connection m_connection;
};

// The directory's absolute, clean path; fails when it is not an existing directory.
QString existingDirectory(const QString& path);

}  // namespace zachet::admin
