#include "tools/table_setup.h"

#include "database/database.h"
#include "tools/admin_error.h"
#include "tools/console.h"
#include "tools/journal_report.h"

#include <algorithm>

namespace zachet::admin {

namespace {

// The column the names are padded to, so that the report lines up.
int nameWidth() {
    int width = 0;
    for (const db::TableDefinition& t : db::allTables())
        width = std::max(width, int(t.fileName.size()));
    // Two spaces part the longest name from its result: a longest name of 7 characters gives a
    // column of 9.
    return width + 2;
}

}  // namespace

void createTables(db::Database& database) {
    // A separate pass before any creation, so that a clash on the last table does not leave the
    // earlier ones made.
    for (const db::TableDefinition& t : db::allTables()) {
        if (const auto file = database.findTable(t.fileName))
            fail(QStringLiteral("table %1 already exists (%2); nothing was created")
                     .arg(t.fileName, *file));
    }
    for (const db::TableDefinition& t : db::allTables()) database.createTable(t);
}

int checkTables(db::Database& database) {
    if (database.directory().isEmpty())
        out() << "Database: " << database.description() << Qt::endl;
    else
        out() << "Database directory: " << database.directory() << Qt::endl;
    int failed = 0;
    for (const db::TableDefinition& t : db::allTables()) {
        out() << "  " << t.fileName.leftJustified(nameWidth());
        try {
            auto view = database.view(t);
            view->open();
            view->close();
            out() << "ok, " << database.rowCount(t.fileName) << " rows" << Qt::endl;
        } catch (const db::DatabaseError& e) {
            ++failed;
            out() << "FAILED: " << e.message() << Qt::endl;
        }
        printJournals(database, t);
    }
    return failed;
}

}  // namespace zachet::admin
