// The embedded storage: a directory holding one SQLite file per table.
//
// Table names are matched case-insensitively against the directory's entries ("test.DB" is
// test.db) and never resolve outside it: a name with a path separator, "." or "..", or one
// that leads (through a link) out of the directory is refused. See table_file_format.h for the
// file layout and the files beside a table, lock_file.h for the locks.
//
// Where the code is: directory_storage.cpp finds, opens, makes, counts, empties and writes the
// tables; table_archive.cpp writes the archive copies (table_archive.h); table_backup.cpp holds,
// backs up and restores them.
#pragma once

#include "database/engine_private.h"

#include "database/storage/storage.h"

#include <functional>
#include <map>
#include <memory>
#include <set>

struct stat;

namespace zachet::db {

class SqliteFile;
enum class FileAccess;  // sqlite_file.h

class DirectoryStorage : public Storage {
public:
    // `tables`: see Storage. A read-only storage never writes to a table file nor makes one
    // beside it (no lock file, no journal): its views cannot be changed, and emptying, creating
    // and writing are refused. Storage's own archiveTable, the copy through a reader, writes
    // here as archiveRows() does (table_archive.h).
    explicit DirectoryStorage(QString directory, QList<TableDefinition> tables = {},
                              bool readOnly = false);

    QString directory() const override { return m_directory; }
    QString description() const override;
    // The table's file (as resolve() finds it); throws when it is not there.
    std::optional<QString> findTable(const QString& tableName) override;

    std::unique_ptr<TableHandle> openTable(const QString& tableName) override;
    std::unique_ptr<TableReader> openReader(const QString& tableName) override;
    void emptyTable(const QString& tableName) override;
    void createTable(const QString& tableName, const QList<ColumnInfo>& columns,
                     const QStringList& lookups = {}) override;
    qint64 rowCount(const QString& tableName) override;
    bool isInUse(const QString& tableName) override;
    void writeRows(const QString& tableName, const QVector<int>& columns,
                   const QList<QVector<QVariant>>& rows, bool replace) override;
    // In the directory's own archive folder, as a VACUUM INTO of the file.
    QString archiveTable(const QString& tableName) override;
    // The copy is taken while the table is already held exclusively for the emptying.
    QString archiveAndEmptyTable(const QString& tableName) override;

    // Holding, backing up and restoring tables (table_backup.cpp).
    std::unique_ptr<TableHold> holdTables(const QStringList& tableNames) override;
    void backupTable(const QString& tableName, const QString& destination) override;
    KeptAs keepTable(const QString& tableName, const QString& directory) override;
    void restoreTables(const QStringList& tableNames, const QString& backupDirectory) override;

    // The path of the existing file for `tableName`; throws when it is not there.
    QString resolve(const QString& tableName) const;
    // As resolve(), or the path a new file of that name would have when there is none.
    QString existingOrNewPath(const QString& tableName) const;

private:
    // Empties the table while holding it exclusively; `first`, when given, runs on the table
    // file's path once the hold is taken, and nothing is deleted when it throws.
    void emptyHeldTable(const QString& tableName, const std::function<void(const QString&)>& first);
    // As resolve(tableName). When the file is a plain file and not a link, also stores its status
    // in *found, so that the caller need not look again; otherwise leaves *found as it was.
    QString resolve(const QString& tableName, struct ::stat* found) const;
    // resolve() but for the length of the path, which resolve() checks (checkPathLength).
    QString resolveName(const QString& tableName, struct ::stat* found) const;

    FileAccess access() const;
    // Refuses a change of the tables in a read-only storage.
    void checkWritable(const QString& tableName) const;
    // Refuses, saying the table is not `what` ("restored"), unless holdTables() holds it.
    void checkHeld(const QString& tableName, const QString& what) const;

    QString m_directory;
    bool m_readOnly = false;
    std::set<QString> m_held;  // tables held by holdTables(), by lower-case name
    // Files read by queries stay open in SQLite between queries: opening a WAL file afresh
    // creates and deletes its -wal and -shm files, which cost more than the query itself. An
    // idle handle holds no lock of the engine's and no read transaction, so it keeps nobody
    // from emptying or writing the table. A file replaced on disk is opened anew.
    struct OpenFile {
        std::shared_ptr<SqliteFile> file;
        unsigned long long device = 0, inode = 0;
    };
    std::map<QString, OpenFile> m_readers;  // by path and the name the table was asked by
};

}  // namespace zachet::db
