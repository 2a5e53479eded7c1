// backup DIR DEST: a consistent copy of a classroom's three tables, while programs may run.

#include "database/database.h"
#include "tools/backup_manifest.h"
#include "tools/commands.h"
#include "tools/console.h"

#include <QElapsedTimer>

namespace zachet::admin {

namespace {

// Reports only a finished backup: a failure in backupDatabase leaves by exception before a line is
// printed.
int runBackup(const CommandLine& line) {
    const auto database = openClassroomDirectory(line.arguments().at(0));
    const QString destination = line.arguments().at(1);
    // Started after the source is open, so the time printed covers the copying and the manifest
    // but not the opening.
    QElapsedTimer took;
    took.start();
    const BackupManifest manifest = backupDatabase(*database, destination);
    out() << "Backed up " << database->directory() << " into " << destination << " in "
          << took.elapsed() << " ms:" << Qt::endl;
    // The row count is optional because the same entry type also describes files kept without one;
    // such an entry would print as 0 rows here.
    for (const BackupEntry& t : manifest.tables)
        out() << "  " << t.file << "  " << t.rows.value_or(0) << " rows  sha256 " << t.sha256
              << Qt::endl;
    return 0;
}

}  // namespace

// Minimum and maximum are both 2, which is what lets runBackup take arguments 0 and 1 without
// checking.
Command backupCommand() {
    return {QStringLiteral("backup"),
            {QStringLiteral("backup DIR DEST")},
            QStringLiteral("Copy the three tables of the classroom directory DIR (or the "
                           "directory of the alias DIR) into the new directory DEST, each as it "
                           "stands at one moment even while programs are writing it, with a "
                           "manifest (manifest.json: the date, each table's row count and "
                           "SHA-256) that restore checks. For a database on a server, see "
                           "'server export'."),
            {},
            2,
            2,
            runBackup};
}

}  // namespace zachet::admin
