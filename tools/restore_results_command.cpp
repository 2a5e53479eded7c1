// restore-results ARCHIVE: puts an archived journal's rows back, with their own Ids.

#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"
#include "tools/target_database.h"

#include <QDir>
#include <QFileInfo>

namespace zachet::admin {

namespace {

// ARCHIVE as given: a path, or the name of a file in the database's archive folder.
QFileInfo archiveFile(const QString& given, const QString& directory) {
    // A path that exists wins, so a file of that name in the working directory is taken before one
    // in the archive folder. A name with a slash is never looked up in the folder.
    QFileInfo file(given);
    if (!file.exists() && !given.contains(QLatin1Char('/')))
        file = QFileInfo(QDir(db::archive::folderOf(directory)).filePath(given));
    if (!file.isFile()) fail(QStringLiteral("archive '%1' not found").arg(given));
    const auto name = db::archive::parse(file.fileName());
    // The part before the first dot, so a table file "test.db" gives "test", which the stem of the
    // archive's name must match in any letter case.
    const QString journal = db::resultsJournalTable().fileName.section(QLatin1Char('.'), 0, 0);
    if (!name || name->stem.compare(journal, Qt::CaseInsensitive) != 0)
        fail(
            QStringLiteral("'%1' is no archive of the results journal (%2-NNNN-YYYYMMDD-HHMMSS.db)")
                .arg(given, journal));
    return file;
}

int runRestoreResults(const CommandLine& line) {
    const auto database = openTarget(line);
    const QFileInfo file = archiveFile(line.arguments().at(0), database->directory());
    // The journal's own definition with just the file name exchanged, so the archive is read with
    // the same columns with which its rows are then written.
    db::TableDefinition archived = db::resultsJournalTable();
    archived.fileName = file.fileName();
    // The archive's folder is opened as a database directory of its own, for this one statement.
    const auto rows = db::Database::openDirectory(file.absolutePath())->readRows(archived);
    // All rows go in with a single call. The promise in the help text, that one Id already present
    // means nothing is written, rests on appendRows taking them as a whole.
    database->appendRows(db::resultsJournalTable(), rows);
    out() << "Put " << rows.size() << " rows back into the results journal from " << file.fileName()
          << Qt::endl;
    return kExitOk;
}

}  // namespace

Command restoreResultsCommand() {
    return {QStringLiteral("restore-results"),
            {QStringLiteral("restore-results ARCHIVE [--alias NAME | --dir DIR]")},
            QStringLiteral(
                "Put the rows of an archived results journal (a test-*.db file of the archive "
                "folder, by name or path) back into the results journal, each with its own Id. "
                "Refused while any program has the journal open, and when any of the rows' Ids "
                "is in the journal already; then nothing is written."),
            targetOptions(),
            1,
            1,
            runRestoreResults};
}

}  // namespace zachet::admin
