#include "database/storage/files/table_archive.h"

#include "database/archives.h"
#include "database/error.h"
#include "database/storage/files/archive_folder.h"
#include "database/storage/files/directory_storage.h"
#include "database/storage/files/file_calls.h"
#include "database/storage/files/side_files.h"
#include "database/storage/files/sqlite_db.h"
#include "database/storage/files/table_file_check.h"
#include "database/storage/files/table_file_format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace zachet::db {

namespace {

// The archive folder of `directory`, made when missing (with the group and permissions of the
// table file at `tablePath`, when there is one, and the directory synced then, so that the new
// folder itself survives a power cut). Returns the folder's path.
QString archiveFolder(const QString& directory, const QString& tablePath) {
    const QString folder = archive::folderOf(directory);
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0) {
        if (!tablePath.isEmpty()) takeTableOwnership(folder, tablePath);
        if (!syncPath(directory)) throw systemError();
    } else if (errno != EEXIST) {
        throw systemError();
    }
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) throw systemError();
    if (!S_ISDIR(st.st_mode)) throw QStringLiteral("'%1' is not a folder").arg(folder);
    return folder;
}

// VACUUM INTO `target` from the table file at `source`; throws SQLite's message.
void vacuumInto(const QString& source, const QString& target) {
    SqliteDb db;
    const bool opened = db.open(QFile::encodeName(source), SQLITE_OPEN_READONLY);
    sqlite3_stmt* stmt = nullptr;
    int rc = opened ? SQLITE_OK : SQLITE_CANTOPEN;
    if (opened) {
        sqlite3_busy_timeout(db.get(), table_file::kBusyTimeoutMs);
        rc = sqlite3_prepare_v2(db.get(), "VACUUM INTO ?1", -1, &stmt, nullptr);
    }
    if (rc == SQLITE_OK) {
        const QByteArray path = target.toUtf8();
        sqlite3_bind_text(stmt, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    const QString why = db.why();
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) throw why;
}

// Removes the file at `path` with whatever was made beside it; a removal that fails leaves a
// file no one lists (a ".part") or one that the caller reports.
void removeWithBeside(const QString& path) {
    FileCalls::unlink(path);
    for (const char* suffix : table_file::kBesideSuffixes)
        FileCalls::unlink(table_file::beside(path, suffix));
}

// Writes a copy of the table `tableName` (whose file is at `tablePath`, when it has one) into
// the archive folder of `directory` and returns the copy's path: `write` makes the file at the
// path it is given; throws the reason as a QString. The copy is written while the folder's
// lock is held (archive_folder.h), which numbers the copies one after another and lets the
// writer remove what killed copies left; it takes the table file's group and permissions
// (side_files.h).
QString writeCopy(const QString& directory, const QString& tableName, const QString& tablePath,
                  const std::function<void(const QString&)>& write) {
    const QString folder = archiveFolder(directory, tablePath);
    const archive::FolderLock lock(folder, table_file::kBusyTimeoutMs);
    if (!lock.isHeld())
        throw QStringLiteral("another program is writing a copy into '%1'; try again").arg(folder);
    archive::removeUnfinished(folder);  // what copies that died half way left
    const QString target = QDir(folder).filePath(
        archive::fileName(tableName, archive::nextNumber(directory), archive::now()));
    const QString part = target + QStringLiteral(".part");
    if (const QString why = pathTooLong(part); !why.isEmpty())
        throw QStringLiteral("the copy's %1; move the database to a directory with a shorter path")
            .arg(why.mid(4));  // "its path is ..." -> "the copy's path is ..."
    try {
        write(part);
        if (!tablePath.isEmpty()) takeTableOwnership(part, tablePath);
        if (!syncPath(part)) throw systemError();
        if (FileCalls::rename(part, target) != 0) throw systemError();
    } catch (...) {
        removeWithBeside(part);
        throw;
    }
    removeWithBeside(part);  // the lock file a copy through the storage left
    if (!syncPath(folder)) {
        const QString why = systemError();
        removeWithBeside(target);  // a copy whose name may not survive is no copy
        throw why;
    }
    return target;
}

// Where a storage without a directory of its own (a server) keeps its copies: a folder of the
// user's, <data>/zachet/<the storage's description>/archive.
QString ownArchiveDirectory(const QString& description) {
    QString name = description;
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]+"));
    name.replace(unsafe, QStringLiteral("_"));
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/zachet/") + name;
    if (!QDir().mkpath(dir)) throw QStringLiteral("cannot make the folder '%1'").arg(dir);
    return dir;
}

[[noreturn]] void copyFailed(const QString& tableName, const QString& why) {
    throwEngineError(
        QStringLiteral("Cannot keep a copy of table '%1' in the archive: %2").arg(tableName, why));
}

}  // namespace

QString archiveTableFile(const QString& directory, const QString& tableName, const QString& path,
                         const QString& note) {
    try {
        return writeCopy(directory, tableName, path,
                         [&](const QString& part) { vacuumInto(path, part); });
    } catch (const QString& why) {
        copyFailed(tableName, why + note);
    }
}

QString archiveRows(const QString& description, const QString& tableName, const TableRows& table) {
    QVector<int> all;
    for (int i = 0; i < table.columns.size(); ++i) all << i;
    try {
        return writeCopy(ownArchiveDirectory(description), tableName, QString(),
                         [&](const QString& part) {
                             const QString name = QFileInfo(part).fileName();
                             DirectoryStorage copy(QFileInfo(part).absolutePath());
                             copy.createTable(name, table.columns);
                             copy.writeRows(name, all, table.rows, false);
                         });
    } catch (const QString& why) {
        copyFailed(tableName, why);
    }
}

}  // namespace zachet::db
