// check [DIR]: open each table as the programs do.

#include "database/database.h"
#include "database/tables.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"
#include "tools/shared_directory.h"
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
    // A directory shared with a group must be usable by every member of it, whoever came first.
    QString group;
    const QStringList unshared = sharingProblems(*database, &group);
    if (!unshared.isEmpty()) {
        out() << "Shared with group " << group << ", but a member of it cannot write:" << Qt::endl;
        for (const QString& problem : unshared) out() << "  " << problem << Qt::endl;
        fail(QStringLiteral("%1 files of the shared directory '%2' cannot be written by group %3; "
                            "zachet-admin share %2 %3 gives them to it")
                 .arg(unshared.size())
                 .arg(database->directory(), group));
    }
    // A server's: what a lab computer's login must not be, and what it must not find stored.
    const QStringList problems = database->serverProblems();
    for (const QString& problem : problems) out() << "  PROBLEM: " << problem << Qt::endl;
    if (!problems.isEmpty())
        fail(QStringLiteral("%1 problems found on %2")
                 .arg(problems.size())
                 .arg(database->description()));
    return kExitOk;
}

}  // namespace

Command checkCommand() {
    return {QStringLiteral("check"),
            {QStringLiteral("check [DIR]")},
            QStringLiteral(
                "Open each table of DIR (default: the database of the alias db, a "
                "directory or a server) as the programs do and report whether it "
                "matches its field list, with its row count, and what each journal of a table "
                "holds (its -wal, or one moved aside as test.db-wal.aside); in a "
                "directory shared with a group, each file a member of the group could "
                "not write; on a server, a login that is a superuser or owns the tables, "
                "settings stored on the login or the database, and rights that differ from "
                "this version's. Writes to no file. "
                "Exits with 1 when any table fails or any problem is found."),
            {},
            0,
            1,
            runCheck};
}

}  // namespace zachet::admin
