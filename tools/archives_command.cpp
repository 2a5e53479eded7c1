// archives [--prune KEEP]: the copies kept in the archive folder, and their pruning.

#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"
#include "tools/target_database.h"

#include <QMap>

namespace zachet::admin {

namespace {

const QString kPrune = QStringLiteral("prune");

// Removes an archive file with the files SQLite and the locks keep beside it.
void removeArchive(const db::archive::ArchiveFile& file) {
    if (!db::removeTableFile(file.path)) fail(QStringLiteral("cannot remove '%1'").arg(file.path));
}

// Deletes by position in the listing, so it depends on list() giving the newest copies of a table
// before its older ones. Returns the exit code that runArchives passes on.
int prune(const QString& directory, const QString& keepText) {
    bool ok = false;
    const int keep = keepText.toInt(&ok);
    // toInt clears ok for empty text, for anything that is not a whole number and for a number too
    // large for int, so none of these reaches the deleting loop. Zero is accepted and keeps
    // nothing.
    if (!ok || keep < 0)
        usageError(QStringLiteral("--prune wants a count, not '%1'").arg(keepText));
    QMap<QString, int> kept;  // by table: the newest come first
    int removed = 0;
    for (const auto& file : db::archive::list(directory)) {
        // The count goes up before it is compared: with KEEP 2, three copies of one table count 1,
        // 2, 3, so the first two are skipped and the third is removed. Lower-casing the stem makes
        // names that differ only in letter case share one count.
        if (++kept[file.stem.toLower()] <= keep) continue;
        // A file that cannot be removed throws out of the loop: removals already made stay made,
        // and the summary is not printed.
        removeArchive(file);
        ++removed;
    }
    out() << "Removed " << removed << " archives, kept the newest " << keep << " of each table"
          << Qt::endl;
    return kExitOk;
}

int runArchives(const CommandLine& line) {
    const auto database = openTarget(line);
    // What killed copies left: unless a copy is being written at this moment.
    if (const int removed = db::archive::sweep(database->directory()))
        out() << "Removed " << removed << " unfinished copies that a program left when it was "
              << "killed" << Qt::endl;
    if (line.isSet(kPrune)) return prune(database->directory(), line.value(kPrune));
    const auto files = db::archive::list(database->directory());
    // Returning here also means the archive folder is not opened when it has nothing to list.
    if (files.isEmpty()) {
        out() << "No archives in " << db::archive::folderOf(database->directory()) << Qt::endl;
        return kExitOk;
    }
    // The archive folder is opened as a database directory in its own right, so each copy's rows
    // can be counted under its file name.
    const auto folder = db::Database::openDirectory(db::archive::folderOf(database->directory()));
    for (const auto& file : files)
        out() << file.fileName << "  " << file.made.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
              << "  " << folder->rowCount(file.fileName) << " rows" << Qt::endl;
    return kExitOk;
}

}  // namespace

Command archivesCommand() {
    QList<QCommandLineOption> options = targetOptions();
    options << QCommandLineOption(
        kPrune, QStringLiteral("Keep only the newest KEEP of each table."), QStringLiteral("KEEP"));
    return {QStringLiteral("archives"),
            {QStringLiteral("archives [--prune KEEP] [--alias NAME | --dir DIR]")},
            QStringLiteral(
                "List the copies in the archive folder of the database, newest first (by the "
                "number each copy was given, not by the clock), with the date each was made and "
                "its row count, and remove the unfinished copies that killed programs left: the "
                "examiner keeps one of the results "
                "journal before deleting all results (test-*.db), import-questions one of the "
                "question bank it replaces (que-*.db). With --prune, remove all but the newest "
                "KEEP copies of each table."),
            options,
            0,
            0,
            runArchives};
}

}  // namespace zachet::admin
