#include "database/storage/files/directory_storage.h"

#include "database/error.h"
#include "database/storage/files/lock_file.h"
#include "database/storage/files/sqlite_db.h"
#include "database/storage/files/sqlite_table.h"
#include "database/storage/files/table_archive.h"
#include "database/storage/files/table_file_check.h"
#include "database/storage/files/table_file_format.h"
#include "database/storage/refusals.h"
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

[[noreturn]] void throwReplacedOnDisk(const QString& tableName) {
    throwEngineError(QStringLiteral("Table '%1' was replaced on disk while this program had it "
                                    "open (put back by hand?): close the program and start it "
                                    "again to work with the new file")
                         .arg(tableName));
}

}  // namespace

DirectoryStorage::DirectoryStorage(QString directory, QList<TableDefinition> tables, bool readOnly)
    : Storage(std::move(tables), &archiveRows),
      m_directory(std::move(directory)),
      m_readOnly(readOnly) {}

void DirectoryStorage::checkWritable(const QString& tableName) const {
    if (m_readOnly) refuseReadOnly(tableName);
}

FileAccess DirectoryStorage::access() const {
    return m_readOnly ? FileAccess::ReadOnly : FileAccess::Write;
}

QString DirectoryStorage::description() const {
    return QStringLiteral("directory '%1'").arg(m_directory);
}

// --- names -------------------------------------------------------------------------------------

std::optional<QString> DirectoryStorage::findTable(const QString& tableName) {
    return resolve(tableName);
}

QString DirectoryStorage::resolve(const QString& tableName) const {
    struct stat unused {};
    return resolve(tableName, &unused);
}

QString DirectoryStorage::resolve(const QString& tableName, struct ::stat* found) const {
    const QString path = resolveName(tableName, found);
    checkPathLength(path, tableName);
    return path;
}

QString DirectoryStorage::resolveName(const QString& tableName, struct ::stat* found) const {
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

// --- opening -----------------------------------------------------------------------------------

std::unique_ptr<TableHandle> DirectoryStorage::openTable(const QString& tableName) {
    return std::make_unique<SqliteTableHandle>(resolve(tableName), tableName,
                                               definitionOf(tableName), access());
}

std::unique_ptr<TableReader> DirectoryStorage::openReader(const QString& tableName) {
    struct stat st {};
    const QString path = resolve(tableName, &st);
    // Only a file reached through a link is left to look at here.
    if (!S_ISREG(st.st_mode) && ::stat(QFile::encodeName(path).constData(), &st) != 0)
        throwEngineError(
            QStringLiteral("Table '%1' not found in directory '%2'").arg(tableName, m_directory));
    OpenFile& open = m_readers[path + QLatin1Char('\n') + tableName];
    // A file written over in place under the open one cannot be read through it, nor opened
    // beside it: this process's connections to the file share SQLite's view of its journal.
    if (open.file && open.device == st.st_dev && open.inode == st.st_ino &&
        open.file->replacedOnDisk())
        throwReplacedOnDisk(tableName);
    if (!open.file || open.device != st.st_dev || open.inode != st.st_ino) {
        open.file =
            std::make_shared<SqliteFile>(path, tableName, definitionOf(tableName), access());
        open.device = st.st_dev;
        open.inode = st.st_ino;
    }
    return std::make_unique<SqliteTableReader>(open.file);
}

qint64 DirectoryStorage::rowCount(const QString& tableName) {
    return SqliteTableReader(resolve(tableName), tableName, definitionOf(tableName), access())
        .count();
}

// --- making a table ----------------------------------------------------------------------------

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
    checkPathLength(path, tableName);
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
    SqliteDb db;
    char* error = nullptr;
    const int rc = db.open(native, SQLITE_OPEN_READWRITE)
                       ? sqlite3_exec(db.get(), sql.toUtf8().constData(), nullptr, nullptr, &error)
                       : SQLITE_CANTOPEN;
    const QString why = error ? QString::fromUtf8(error) : db.why();
    sqlite3_free(error);
    db.close();
    if (rc != SQLITE_OK) {
        // Ours, just made: leave nothing behind.
        QFile::remove(path);
        for (const char* suffix : table_file::kJournalSuffixes)
            QFile::remove(table_file::beside(path, suffix));
        throwEngineError(QStringLiteral("Cannot create table '%1': %2").arg(tableName, why));
    }
}

// --- whole-table work --------------------------------------------------------------------------
//
// Whether a table is open anywhere, emptying it, and writing many rows at once (imports,
// restores) in one transaction: each holds the table exclusively, with the lock on byte 0 of
// its lock file (lock_file.h), so that no program can open the table meanwhile and none had it
// open when the work began.

bool DirectoryStorage::isInUse(const QString& tableName) {
    LockFile locks(resolve(tableName), tableName);
    if (!locks.tryExclusive(LockFile::kTableByte)) return true;
    locks.unlock(LockFile::kTableByte);
    return false;
}

void DirectoryStorage::emptyTable(const QString& tableName) { emptyHeldTable(tableName, {}); }

void DirectoryStorage::emptyHeldTable(const QString& tableName,
                                      const std::function<void(const QString&)>& first) {
    checkWritable(tableName);
    const QString path = resolve(tableName);
    for (const auto& [key, open] : m_readers)
        if (key.startsWith(path + QLatin1Char('\n')) && open.file->replacedOnDisk())
            throwReplacedOnDisk(tableName);
    LockFile locks(path, tableName);
    if (!locks.tryExclusive(LockFile::kTableByte))
        refuseTableInUse(tableName, WholeTableWork::Emptying);
    // The file is checked before anything else touches it: a file that is no results journal
    // is neither kept as an archive nor emptied. It is only read for this, so that what fails
    // here is the file and not the disk.
    const TableDefinition* expected = definitionOf(tableName);
    if (const QString why = checkTableFile(path, tableName, expected, true).notAccepted;
        !why.isEmpty())
        throwEngineError(QStringLiteral("Table '%1' was not emptied: %2").arg(tableName, why));
    if (first) first(path);
    SqliteFile file(path, tableName, expected, FileAccess::WriteExclusively);
    if (!file.notAccepted().isEmpty())
        throwEngineError(
            QStringLiteral("Table '%1' was not emptied: %2").arg(tableName, file.notAccepted()));
    // One statement: every row goes, or none.
    Statement deleteAll(file.db(), QStringLiteral("DELETE FROM %1").arg(file.sqlTable()),
                        tableName);
    file.run(deleteAll.get());
}

namespace {

// Rolls the transaction back unless it was committed.
class Transaction {
public:
    explicit Transaction(SqliteFile& file) : m_file(file) {
        m_file.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~Transaction() {
        if (!m_done) sqlite3_exec(m_file.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        m_file.exec(QStringLiteral("COMMIT"));
        m_done = true;
        m_file.afterCommit();
    }

private:
    SqliteFile& m_file;
    bool m_done = false;
};

// The key given for `row`, for the message about a key already present.
QString keyOf(const SqliteFile& file, const QVector<int>& columns, const QVector<QVariant>& row) {
    for (int i = 0; i < columns.size(); ++i)
        if (file.schema().columns.at(columns[i]).type == FieldType::AutoInc)
            return row.value(i).toString();
    return QStringLiteral("?");
}

}  // namespace

void DirectoryStorage::writeRows(const QString& tableName, const QVector<int>& columns,
                                 const QList<QVector<QVariant>>& rows, bool replace) {
    checkWritable(tableName);
    const QString path = resolve(tableName);
    LockFile locks(path, tableName);
    if (!locks.tryExclusive(LockFile::kTableByte))
        refuseTableInUse(tableName, WholeTableWork::Writing);
    SqliteFile file(path, tableName, definitionOf(tableName), FileAccess::WriteExclusively);
    if (!file.notAccepted().isEmpty())
        throwEngineError(
            QStringLiteral("Table '%1' was not written: %2").arg(tableName, file.notAccepted()));
    if (!file.isWritable()) throwFileReadOnly(tableName);
    Transaction transaction(file);
    if (replace) file.exec(QStringLiteral("DELETE FROM %1").arg(file.sqlTable()));
    if (!rows.isEmpty() && !columns.isEmpty()) {
        sqlite3_stmt* insert = file.statement(file.insertStatement(columns));
        for (const QVector<QVariant>& row : rows) {
            for (int i = 0; i < columns.size(); ++i)
                file.bindValue(insert, i + 1, row.value(i),
                               file.schema().columns.at(columns[i]).type);
            const int rc = sqlite3_step(insert);
            const int extended = sqlite3_extended_errcode(file.db());
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
            if (rc == SQLITE_DONE) continue;
            if (extended == SQLITE_CONSTRAINT_PRIMARYKEY || extended == SQLITE_CONSTRAINT_UNIQUE)
                refuseKeyPresent(tableName, keyOf(file, columns, row));
            file.fail(QStringLiteral("Cannot write table '%1'").arg(tableName));
        }
    }
    transaction.commit();
}

// --- archive copies (table_archive.h) ----------------------------------------------------------

QString DirectoryStorage::archiveTable(const QString& tableName) {
    return archiveTableFile(m_directory, tableName, resolve(tableName));
}

QString DirectoryStorage::archiveAndEmptyTable(const QString& tableName) {
    QString copy;
    try {
        emptyHeldTable(tableName, [&](const QString& path) {
            copy = archiveTableFile(m_directory, tableName, path,
                                    QStringLiteral("; nothing was deleted"));
        });
    } catch (...) {
        // Nothing was emptied: the copy made for it goes again.
        if (!copy.isEmpty()) QFile::remove(copy);
        throw;
    }
    return copy;
}

}  // namespace zachet::db
