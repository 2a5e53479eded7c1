#include "tools/table_setup.h"

#include "database/error.h"
#include "database/storage/directory_storage.h"
#include "database/tables.h"
#include "tools/admin_error.h"
#include "tools/console.h"
#include "tools/directory_session.h"

#include <algorithm>
#include <optional>

namespace zachet::admin {

namespace {

// The file that already stands for `tableName` (matched as the storage matches names), if any.
std::optional<QString> existingFile(db::DirectoryStorage& storage, const QString& tableName) {
    try {
        return storage.resolve(tableName);
    } catch (const db::DatabaseError&) {
        return std::nullopt;
    }
}

// The column the names are padded to, so that the report lines up.
int nameWidth() {
    int width = 0;
    for (const db::TableDefinition& t : db::allTables())
        width = std::max(width, int(t.fileName.size()));
    return width + 2;
}

}  // namespace

void createTables(const DirectorySession& session) {
    db::DirectoryStorage& storage = session.storage();
    for (const db::TableDefinition& t : db::allTables()) {
        if (const auto file = existingFile(storage, t.fileName))
            fail(QStringLiteral("table %1 already exists (%2); nothing was created")
                     .arg(t.fileName, *file));
    }
    for (const db::TableDefinition& t : db::allTables())
        storage.createTable(t.fileName, db::columnsOf(t));
}

int checkTables(const DirectorySession& session) {
    out() << "Database directory: " << session.directory() << Qt::endl;
    int failed = 0;
    for (const db::TableDefinition& t : db::allTables()) {
        out() << "  " << t.fileName.leftJustified(nameWidth());
        try {
            auto view = session.view(t);
            view->open();
            view->close();
            out() << "ok, " << session.storage().rowCount(t.fileName) << " rows" << Qt::endl;
        } catch (const db::DatabaseError& e) {
            ++failed;
            out() << "FAILED: " << e.message() << Qt::endl;
        }
    }
    return failed;
}

}  // namespace zachet::admin
