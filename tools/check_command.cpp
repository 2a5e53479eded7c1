// check [DIR]: open each table as the programs do.

#include "database/database.h"
#include "database/tables.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/table_setup.h"

namespace zachet::admin {

namespace {

int runCheck(const CommandLine& line) {
    const QStringList dirs = line.arguments();
    // The check reads the tables the way the programs open them, but never writes to a file.
    const auto access = db::Database::Access::ReadOnly;
    const auto database = dirs.isEmpty() ? db::Database::openAlias(QStringLiteral("db"), access)
                                         : db::Database::openDirectory(dirs.at(0), access);
    const int failed = checkTables(*database);
    if (failed > 0)
        fail(QStringLiteral("%1 of %2 tables failed the check in %3")
                 .arg(failed)
                 .arg(db::allTables().size())
                 .arg(database->description()));
    return kExitOk;
}

}  // namespace

Command checkCommand() {
    return {QStringLiteral("check"),
            {QStringLiteral("check [DIR]")},
            QStringLiteral("Open each table of DIR (default: the database of the alias db, a "
                           "directory or a server) as the programs do and report whether it "
                           "matches its field list, with its row count. Writes to no file. "
                           "Exits with 1 when any table fails."),
            {},
            0,
            1,
            runCheck};
}

}  // namespace zachet::admin
