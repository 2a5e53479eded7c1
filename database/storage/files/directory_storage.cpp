#include "database/storage/files/directory_storage.h"

#include "database/error.h"
#include "database/storage/files/lock_file.h"
#include "database/storage/files/sqlite_table.h"
#include "database/storage/files/table_file_check.h"
#include "database/storage/files/table_file_format.h"
#include "database/storage/sql_identifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zachet::db {

namespace {

// A table name is a plain file name: it can never climb out of the directory.
void checkTableName(const QString& name) {
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        throwEngineError(
            QStringLiteral("Invalid table name '%1': a table is named by a file name alone")
                .arg(name));
}

}  // namespace

DirectoryStorage::DirectoryStorage(QString directory, bool readOnly)
    : m_directory(std::move(directory)), m_readOnly(readOnly) {}

void DirectoryStorage::checkWritable(const QString& tableName) const {
    if (m_readOnly)
        throwEngineError(
            QStringLiteral("Table '%1' cannot be changed: the database is open only for reading")
                .arg(tableName));
}

FileAccess DirectoryStorage::access() const {
    return m_readOnly ? FileAccess::ReadOnly : FileAccess::Write;
}

QString DirectoryStorage::description() const {
    return QStringLiteral("directory '%1'").arg(m_directory);
}

QString DirectoryStorage::resolve(const QString& tableName) const {
    struct stat unused {};
    return resolve(tableName, &unused);
}

QString DirectoryStorage::resolve(const QString& tableName, struct ::stat* found) const {
    checkTableName(tableName);
    const QDir dir(m_directory);
    // Names are matched without regard to letter case: "test.DB" is test.db. An exact match wins
    // when a case-sensitive file system holds both, and needs no listing of the directory,
    // which is the common case and runs on every query: a plain file under the exact name is
    // the answer at once, being neither a link nor anything that could lead elsewhere.
    const QString exact = dir.filePath(tableName);
    struct stat st {};
    const bool exists = ::lstat(QFile::encodeName(exact).constData(), &st) == 0;
    if (exists && S_ISREG(st.st_mode)) {
        *found = st;
        return exact;
    }
    QString match;
    int matches = 0;
    if (exists && S_ISLNK(st.st_mode) && ::stat(QFile::encodeName(exact).constData(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
        match = tableName;
        matches = 1;
    } else if (!dir.exists()) {
        throwEngineError(QStringLiteral("Database directory '%1' not found").arg(m_directory));
    }
    const QStringList entries =
        matches ? QStringList() : dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries) {
        if (e == tableName) {
            match = e;
            matches = 1;
            break;
        }
        if (e.compare(tableName, Qt::CaseInsensitive) == 0) {
            match = e;
            ++matches;
        }
    }
    if (matches == 0)
        throwEngineError(
            QStringLiteral("Table '%1' not found in directory '%2'").arg(tableName, m_directory));
    if (matches > 1)
        throwEngineError(QStringLiteral("Table '%1' is ambiguous in directory '%2': several files "
                                        "differ only in letter case")
                             .arg(tableName, m_directory));
    const QString path = dir.filePath(match);
    // A link may lead elsewhere; a plain file named by a plain name cannot. The exact name is
    // known by now not to be a plain file.
    struct stat own {};
    if (match != tableName && ::lstat(QFile::encodeName(path).constData(), &own) == 0 &&
        S_ISREG(own.st_mode)) {
        *found = own;
        return path;
    }
    const QString canonicalDir = QFileInfo(m_directory).canonicalFilePath();
    const QFileInfo info(path);
    if (!info.canonicalFilePath().startsWith(canonicalDir + QLatin1Char('/')) || !info.isFile())
        throwEngineError(
            QStringLiteral("Table '%1' leads outside directory '%2'").arg(tableName, m_directory));
    return path;
}

QString DirectoryStorage::existingOrNewPath(const QString& tableName) const {
    checkTableName(tableName);
    const QDir dir(m_directory);
    for (const QString& e : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
        if (e.compare(tableName, Qt::CaseInsensitive) == 0) return resolve(tableName);
    return dir.filePath(tableName);
}

std::unique_ptr<TableHandle> DirectoryStorage::openTable(const QString& tableName) {
    return std::make_unique<SqliteTableHandle>(resolve(tableName), tableName, access());
}

std::unique_ptr<TableReader> DirectoryStorage::openReader(const QString& tableName) {
    struct stat st {};
    const QString path = resolve(tableName, &st);
    // Only a file reached through a link is left to look at here.
    if (!S_ISREG(st.st_mode) && ::stat(QFile::encodeName(path).constData(), &st) != 0)
        throwEngineError(
            QStringLiteral("Table '%1' not found in directory '%2'").arg(tableName, m_directory));
    OpenFile& open = m_readers[path + QLatin1Char('\n') + tableName];
    if (!open.file || open.device != st.st_dev || open.inode != st.st_ino) {
        open.file = std::make_shared<SqliteFile>(path, tableName, access());
        open.device = st.st_dev;
        open.inode = st.st_ino;
    }
    return std::make_unique<SqliteTableReader>(open.file);
}

void DirectoryStorage::emptyTable(const QString& tableName) { emptyHeldTable(tableName, {}); }

void DirectoryStorage::emptyHeldTable(const QString& tableName,
                                      const std::function<void(const QString&)>& first) {
    checkWritable(tableName);
    const QString path = resolve(tableName);
    LockFile locks(path, tableName);
    if (!locks.tryExclusive(LockFile::kTableByte))
        throwEngineError(
            QStringLiteral("Table '%1' is open in another program or view and cannot be emptied")
                .arg(tableName));
    // The file is checked before anything else touches it: a file that is no results journal
    // is neither kept as an archive nor emptied. It is only read for this, so that what fails
    // here is the file and not the disk.
    if (const QString why =
            checkTableFile(path, tableName, definitionFor(tableName), true).notAccepted;
        !why.isEmpty())
        throwEngineError(QStringLiteral("Table '%1' was not emptied: %2").arg(tableName, why));
    if (first) first(path);
    SqliteTableReader(path, tableName, FileAccess::WriteExclusively).deleteAll();
}

qint64 DirectoryStorage::rowCount(const QString& tableName) {
    return SqliteTableReader(resolve(tableName), tableName, access()).count();
}

void DirectoryStorage::createTable(const QString& tableName, const QList<ColumnInfo>& columns,
                                   const QStringList& lookups) {
    checkWritable(tableName);
    checkTableName(tableName);
    const QDir dir(m_directory);
    if (!dir.exists())
        throwEngineError(QStringLiteral("Database directory '%1' not found").arg(m_directory));
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (e.compare(tableName, Qt::CaseInsensitive) == 0)
            throwEngineError(
                QStringLiteral("Table '%1' already exists in directory '%2'").arg(e, m_directory));

    const QString path = dir.filePath(tableName);
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL: never overwrite a file that appeared meanwhile.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throwEngineError(QStringLiteral("Cannot create table '%1': %2")
                             .arg(tableName, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);

    QStringList defs;
    for (const ColumnInfo& c : columns)
        defs << sqlIdentifier(c.name) + QLatin1Char(' ') + table_file::declaredType(c.type, c.size);
    const QString inner = tableName.section(QLatin1Char('.'), 0, 0).isEmpty()
                              ? QStringLiteral("data")
                              : tableName.section(QLatin1Char('.'), 0, 0);
    QString sql = QStringLiteral("PRAGMA journal_mode=WAL; BEGIN; CREATE TABLE %1 (%2);")
                      .arg(sqlIdentifier(inner), defs.join(QStringLiteral(", ")));
    for (const QString& column : lookups)
        sql += QStringLiteral("CREATE INDEX %1 ON %2 (%3);")
                   .arg(sqlIdentifier(inner + QLatin1Char('_') + column), sqlIdentifier(inner),
                        sqlIdentifier(column));
    sql += QStringLiteral("COMMIT;");
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char* error = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString why = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        for (const char* suffix : {"", "-wal", "-shm"})  // ours, just made: leave nothing behind
            QFile::remove(path + QLatin1String(suffix));
        throwEngineError(QStringLiteral("Cannot create table '%1': %2").arg(tableName, why));
    }
}

}  // namespace zachet::db
