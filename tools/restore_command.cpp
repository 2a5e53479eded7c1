// restore BACKUP DIR: puts a backup's tables back into a classroom directory.

#include "database/database.h"
#include "tools/admin_error.h"
#include "tools/backup_manifest.h"
#include "tools/commands.h"
#include "tools/console.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace zachet::admin {

namespace {

// A new directory inside `dir` for what a restore replaces, named after the moment, synced
// into `dir`.
QString makeKeepDirectory(const QString& dir) {
    // Local time to the second, so two restores within one second get the same stamp; the counter
    // below tells them apart.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Tries replaced-STAMP, then replaced-STAMP-2, replaced-STAMP-3 and so on until a name is
    // free, so an earlier restore's directory is never reused or mixed with this one.
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("replaced-%1").arg(stamp)
                                    : QStringLiteral("replaced-%1-%2").arg(stamp).arg(n);
        const QString path = QDir(dir).filePath(name);
        if (QFileInfo::exists(path)) continue;
        if (!QDir().mkdir(path)) fail(QStringLiteral("cannot create directory '%1'").arg(path));
        syncDirectory(dir);
        return path;
    }
}

// Keeps every table of `tables` in the new directory `keep`, with its manifest; returns the
// tables kept as they were. On failure the directory goes again.
QStringList keepTables(db::Database& database, const QList<db::TableDefinition>& tables,
                       const QString& keep) {
    QStringList asTheyWere;
    try {
        // A table the engine cannot take as a proper table is still kept, file for file; its name
        // is remembered because the manifest and the final message must both tell it from the
        // others.
        for (const db::TableDefinition& t : tables)
            if (database.keepTable(t, keep) == db::KeptAs::AsItWas) asTheyWere << t.fileName;
        // Written after the loop because it needs the finished list of tables kept as they were.
        writeManifest(keep, database.directory(), asTheyWere);
    } catch (...) {
        // At this point no table of the classroom has been replaced, so the half-filled directory
        // holds nothing that is needed, and the message can promise that nothing was restored.
        QDir(keep).removeRecursively();
        fail(currentErrorMessage() + QStringLiteral("; nothing was restored"));
    }
    return asTheyWere;
}

// The order matters: the backup is verified first, then the tables are held, then kept, and only
// then replaced. A failure before restoreTables therefore leaves the classroom's tables as they
// were.
int runRestore(const CommandLine& line) {
    const QString backup = QFileInfo(line.arguments().at(0)).absoluteFilePath();
    const BackupManifest manifest = verifiedBackup(backup);
    const auto database = openClassroomDirectory(line.arguments().at(1));
    // canonicalFilePath resolves symbolic links and "..", so another spelling of the classroom
    // directory is recognised as well.
    if (QFileInfo(backup).canonicalFilePath() == database->directory())
        fail(QStringLiteral("'%1' is the classroom directory itself, not a backup of it")
                 .arg(backup));
    // Only the tables named in the manifest are held, kept and replaced, in the manifest's order.
    // A table the backup lacks stays untouched in the classroom directory.
    QList<db::TableDefinition> tables;
    for (const BackupEntry& e : manifest.tables)
        for (const db::TableDefinition& t : db::allTables())
            if (t.fileName == e.file) tables << t;
    // No program may open a table from here until every table is back.
    std::unique_ptr<db::TableHold> hold;
    try {
        // The hold is declared outside the try block so that it lasts until this function returns,
        // across both keeping and restoring.
        hold = database->holdTables(tables);
    } catch (const db::DatabaseError& e) {
        fail(e.message() + QStringLiteral("; nothing was restored"));
    }
    // Made only once the hold has succeeded, so a refused restore leaves no empty directory
    // behind.
    const QString keep = makeKeepDirectory(database->directory());
    const QStringList asTheyWere = keepTables(*database, tables, keep);
    try {
        database->restoreTables(tables, backup);
    } catch (const db::DatabaseError& e) {
        // Some tables may already be replaced here, so the message names the directory with the
        // earlier ones instead of saying that nothing was restored.
        fail(e.message() + QStringLiteral("; what was there before is kept in %1").arg(keep));
    }
    out() << "Restored " << database->directory() << " from " << backup << " (made "
          << manifest.created.toLocalTime().toString(Qt::ISODate) << "):" << Qt::endl;
    // An entry without a row count is printed as 0 rows.
    for (const BackupEntry& t : manifest.tables)
        out() << "  " << t.file << "  " << t.rows.value_or(0) << " rows" << Qt::endl;
    out() << "What it replaced is kept in " << keep << " (a backup itself: zachet-admin restore "
          << keep << ' ' << database->directory() << " puts it back)" << Qt::endl;
    for (const QString& file : asTheyWere)
        out() << "  " << file
              << " is kept as it was, with its journal files: the engine did not accept it, so "
                 "it cannot be restored from there"
              << Qt::endl;
    return kExitOk;
}

}  // namespace

Command restoreCommand() {
    return {QStringLiteral("restore"),
            {QStringLiteral("restore BACKUP DIR")},
            QStringLiteral("Put the tables of the backup BACKUP back into the classroom directory "
                           "DIR (or the directory of the alias DIR). Refused while any program has "
                           "a table of DIR open, and when the backup does not match its manifest. "
                           "What is replaced is kept first in DIR/replaced-DATE-TIME, itself a "
                           "backup; each table is replaced at once, and the journal files of the "
                           "replaced one (-wal, -shm) are removed."),
            {},
            2,
            2,
            runRestore};
}

}  // namespace zachet::admin
