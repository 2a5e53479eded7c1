// Keeping copies of whole tables in the directory's archive folder (archives.h), before the
// examiner empties the results journal or an import replaces the question bank. A storage
// without a directory (a server) keeps its copies the same way in a folder of the user's.
//
// A copy is SQLite's VACUUM INTO of the table file, a consistent snapshot even while other
// programs write. It is written under a ".part" name, synced, renamed to its final name and the
// folder synced, so that a copy that is listed is complete and on disk, and a copy that failed
// half way (disk full, no permission) leaves nothing behind.

#include "database/archives.h"
#include "database/error.h"
#include "database/storage/files/directory_storage.h"
#include "database/storage/files/file_sync.h"
#include "database/storage/files/table_file_format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zachet::db {

namespace {

// The archive folder of `directory`, made when missing (and the directory synced then, so that
// the new folder itself survives a power cut). Returns the folder's path.
QString archiveFolder(const QString& directory) {
    const QString folder = archive::folderOf(directory);
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0) {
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
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, table_file::kBusyTimeoutMs);
        rc = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &stmt, nullptr);
    }
    if (rc == SQLITE_OK) {
        const QByteArray path = target.toUtf8();
        sqlite3_bind_text(stmt, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    const QString why =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw why;
}

// Writes a copy of the table `tableName` into the archive folder of `directory` and returns
// the copy's path: `write` makes the file at the path it is given; throws the reason as a
// QString.
QString writeCopy(const QString& directory, const QString& tableName,
                  const std::function<void(const QString&)>& write) {
    const QString folder = archiveFolder(directory);
    const QDateTime now = QDateTime::currentDateTime();
    QString target;
    for (int sequence = 1; target.isEmpty() || QFile::exists(target); ++sequence)
        target = QDir(folder).filePath(archive::fileName(tableName, now, sequence));
    const QString part = target + QStringLiteral(".part");
    auto removePart = [&] {
        for (const char* suffix : {"", "-lock", "-wal", "-shm"})
            QFile::remove(part + QLatin1String(suffix));
    };
    removePart();  // a copy that died half way in an earlier run
    try {
        write(part);
        if (!syncPath(part)) throw systemError();
        if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()))
            throw systemError();
    } catch (...) {
        removePart();
        throw;
    }
    removePart();  // the lock file a copy through the storage left
    if (!syncPath(folder)) throw systemError();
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

// Any storage: the rows are read through the storage and written into a table file of the
// archive folder, with their keys.
QString Storage::archiveTable(const QString& tableName) {
    try {
        auto reader = openReader(tableName);
        const QList<ColumnInfo> columns = reader->schema().columns;
        QVector<int> all;
        for (int i = 0; i < columns.size(); ++i) all << i;
        QList<QVector<QVariant>> values;
        for (const Row& row : reader->select(all, std::nullopt)) values << row.values;
        return writeCopy(ownArchiveDirectory(description()), tableName, [&](const QString& part) {
            const QString folder = QFileInfo(part).absolutePath();
            const QString name = QFileInfo(part).fileName();
            DirectoryStorage copy(folder);
            copy.createTable(name, columns);
            copy.writeRows(name, all, values, false);
        });
    } catch (const QString& why) {
        copyFailed(tableName, why);
    }
}

// Any storage: the copy first, then the emptying. A table in use is refused before any copy
// is made, so that a refused command leaves no archive behind.
QString Storage::archiveAndEmptyTable(const QString& tableName) {
    if (isInUse(tableName)) emptyTable(tableName);  // refuses with the engine's message
    const QString copy = archiveTable(tableName);
    emptyTable(tableName);
    return copy;
}

QString DirectoryStorage::archiveTable(const QString& tableName) {
    const QString path = resolve(tableName);
    try {
        return writeCopy(m_directory, tableName,
                         [&](const QString& part) { vacuumInto(path, part); });
    } catch (const QString& why) {
        copyFailed(tableName, why);
    }
}

QString DirectoryStorage::archiveAndEmptyTable(const QString& tableName) {
    QString copy;
    emptyHeldTable(tableName, [&](const QString& path) {
        try {
            copy = writeCopy(m_directory, tableName,
                             [&](const QString& part) { vacuumInto(path, part); });
        } catch (const QString& why) {
            copyFailed(tableName, why + QStringLiteral("; nothing was deleted"));
        }
    });
    return copy;
}

}  // namespace zachet::db
