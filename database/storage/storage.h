// The storage behind the views: where the tables of one database live.
//
// The dataset layer sees tables only through these interfaces, so a database server takes the
// place of a directory of files without a view changing. Two engines implement them, side by
// side and never using each other: files/ (DirectoryStorage, directory_storage.h: one SQLite
// file per table in the alias's directory, the embedded default) and server/ (PgStorage,
// pg_storage.h: the tables on a PostgreSQL server). What both share lives here: this interface,
// the identifier quoting (sql_identifier.h) and the texts they refuse with (refusals.h).
// engines.h makes the storages and finds the one a database name stands for.
//
// A storage is made with the definitions of the tables it keeps (tables.h): it never looks the
// application's tables up itself. Values cross this interface as QVariant, typed by the column
// (see field.h for the mapping); a null QVariant is an empty value. Every method throws
// DatabaseError (kind Engine) with a message that names the table concerned.
#pragma once

#include "database/engine_private.h"

#include "database/database_admin.h"
#include "database/field.h"
#include "database/row.h"
#include "database/tables.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace zachet::db {

struct ColumnInfo {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;  // Text: characters
};

// The stored columns of a table, as a storage creates them: its fields but the calculated ones.
QList<ColumnInfo> columnsOf(const TableDefinition& table);

struct TableSchema {
    QList<ColumnInfo> columns;
    // The column `Id` is the row's key (an auto-increment key), so key order is Id order.
    bool idIsKey = false;
    // Some index (or the key) has `Id` as its first column.
    bool idIndexed = false;

    int columnIndex(const QString& name) const;  // case-insensitive; -1 when absent
};

// The order in which a table view walks its rows.
enum class RowOrder {
    Key,  // the storage's own order (ascending key)
    Id,   // ascending Id, then key
};

// An equality condition on one column, as a query's WHERE clause gives it.
struct Condition {
    int column = -1;
    QVariant value;  // already converted to the column's type
};

// A table opened by a view. While this object lives the table counts as open: it cannot be
// emptied, by this process or any other.
//
// A row's key (Row::key) is the storage's own: the rowid of a table file, or on a server the Id
// of a table keyed by its AutoInc Id and the packed physical place (ctid) of one without
// (pg_storage.h). Only in a table whose Id is its key (schema().idIsKey) is the key the Id.
class TableHandle {
public:
    virtual ~TableHandle() = default;
    virtual const TableSchema& schema() const = 0;
    virtual bool isWritable() const = 0;
    // Why the table may never be written through this handle: its file does not hold the
    // table of its name ("the file does not hold the results journal: field 'Id' is missing").
    // Empty when it was accepted, always so for a storage whose tables are no files of their own.
    virtual const QString& notAccepted() const {
        static const QString accepted;
        return accepted;
    }

    // Chooses what the reads below return and the order they walk: a row's value i is column
    // columns[i], or null where columns[i] is -1 (so a view asks in its own field order).
    virtual void setColumns(const QVector<int>& columns, RowOrder order) = 0;
    virtual std::optional<Row> first() = 0;
    virtual std::optional<Row> last() = 0;
    virtual std::optional<Row> after(const Row& row) = 0;
    virtual std::optional<Row> before(const Row& row) = 0;
    virtual std::optional<Row> byKey(qint64 key) = 0;

    // The file that this user cannot write although rows are written through it (the table
    // file, or the lock file beside it); empty when there is none, and always on a server.
    virtual QString unwritableFile() const { return {}; }

    // Takes the write lock on the row with `key` without waiting; throws when another holder
    // (in any process) has it. One row at a time: a new lock releases the previous one.
    virtual void lockRow(qint64 key) = 0;
    virtual void unlockRow() = 0;
    // True when the row with `key` is known to stand in the table as this handle last read it
    // (or as it wrote it there): nobody has written to the table since. A view that holds the
    // row's lock then need not read it again. False when that is not known.
    virtual bool rowUnchanged(qint64 /*key*/) { return false; }

    // Makes ready, ahead of use, the writes of update() for each of `columnSets`, so that an
    // update() of one of them later does no more than the write itself.
    virtual void prepareUpdates(const QList<QVector<int>>& /*columnSets*/) {}

    // Writes the given columns of the row and returns once the change is durable.
    virtual void update(qint64 key, const QVector<int>& columns,
                        const QVector<QVariant>& values) = 0;
    // Adds a row with the given columns (the others empty) and returns its new key, which is
    // never one used before in this table.
    virtual qint64 insert(const QVector<int>& columns, const QVector<QVariant>& values) = 0;
    // True when every value update() writes reads back as it was given (a number, a text, a
    // day), so that a view need not read a row it has just changed again.
    virtual bool storesValuesAsGiven() const { return false; }
};

// Reads a whole result at once; holds no lock and no read transaction afterwards, so it never
// keeps anyone from emptying or writing the table.
class TableReader {
public:
    virtual ~TableReader() = default;
    virtual const TableSchema& schema() const = 0;
    // schema() as an object shared by the readers of the table as it was opened, for a caller
    // that keeps what it found in it (a query's resolved names): the same owner while the table
    // stays open as it is, never the same once it is opened anew (a file replaced on disk).
    // Null where the storage has no such object; the caller then reads schema() at every open.
    virtual std::shared_ptr<const TableSchema> sharedSchema() const { return nullptr; }
    // The rows matching `where` (all when absent), in key order; a row's value i is column
    // columns[i], or null where columns[i] is -1.
    virtual QList<Row> select(const QVector<int>& columns,
                              const std::optional<Condition>& where) = 0;
    // Makes ready what select() with these columns and a condition on column `whereColumn`
    // (-1: none) sends, where the storage has something to make ready (a server: its statement,
    // prepared on the connection); the first such select() then sends only its values.
    virtual void prepareSelect(const QVector<int>& columns, int whereColumn) {
        Q_UNUSED(columns);
        Q_UNUSED(whereColumn);
    }
};

// How long a view that opens a table waits while another program holds the table exclusively
// (lock_file.h), in milliseconds. An emptying holds it only for its one DELETE: 1 to 72 ms,
// medians 4 to 11 ms, for a results journal of 40 or 400 rows (this machine, heavily loaded).
// The wait covers a few of those and blocks the caller's thread (the GUI's) for at most this
// long, which no user takes for a frozen window; past it the open is refused with the engine's
// message rather than kept waiting on an import that may take longer.
inline constexpr int kExclusiveWaitMs = 250;

// Takes a table's shared hold for a view that opens it: calls `tryShared` (true when it got
// the hold, false while another holder has the table exclusively) until it succeeds, trying
// again every few milliseconds for at most kExclusiveWaitMs; then throws DatabaseError (kind
// Engine): "Table 'X' is being emptied or written whole by another program; try again".
void takeSharedHold(const QString& tableName, const std::function<bool()>& tryShared);

// A whole table as read out of a storage: its columns and every row's values in their order.
struct TableRows {
    QList<ColumnInfo> columns;
    QList<QVector<QVariant>> rows;
};

// Keeps an archive copy for a storage whose tables are no files of its own (a server): writes
// `table`, read out of the storage described as `description` ("server 'zachet'"), as a
// complete table file (archives.h) and returns where it went. Durable when it returns; when the
// copy cannot be made nothing is left of it and it throws "Cannot keep a copy of table 'X' in
// the archive: ...". The files engine has one (archiveRows, files/table_archive.h), which
// engines.h hands to the server's storage.
using ArchiveWriter = std::function<QString(const QString& description, const QString& tableName,
                                            const TableRows& table)>;

class Storage {
public:
    // `tables`: the definitions of the tables this storage keeps, in their order; a table of
    // one of their names must hold its definition (field names, types, sizes) to be written.
    // `archive`: how archiveTable() keeps its copies (none: it refuses).
    explicit Storage(QList<TableDefinition> tables = {}, ArchiveWriter archive = {});
    virtual ~Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // For messages: "directory '/home/teacher/zachet-data'", "server 'zachet'".
    virtual QString description() const = 0;
    // The directory holding the table files; empty for a storage whose tables are no files of
    // its own (a server).
    virtual QString directory() const { return {}; }
    // Where the table of that name is, for messages: its file, or the storage's description;
    // nothing when the storage does not hold it. Throws when the name cannot be looked up.
    virtual std::optional<QString> findTable(const QString& tableName) = 0;

    virtual std::unique_ptr<TableHandle> openTable(const QString& tableName) = 0;
    virtual std::unique_ptr<TableReader> openReader(const QString& tableName) = 0;
    // Deletes every row of the table in one operation, only while nobody has it open and only
    // when its file holds the table of its name; otherwise throws and changes nothing.
    virtual void emptyTable(const QString& tableName) = 0;
    // Makes a new, empty table, with an index on each column named in `lookups`; refuses when a
    // table of that name exists. An AutoInc column becomes the row's key.
    virtual void createTable(const QString& tableName, const QList<ColumnInfo>& columns,
                             const QStringList& lookups = {}) = 0;
    virtual qint64 rowCount(const QString& tableName) = 0;
    // True while some view, of any program, has the table open.
    virtual bool isInUse(const QString& tableName) = 0;
    // Writes whole rows in one transaction that holds the table exclusively: refused, changing
    // nothing, while anyone has it open. Each row gives a value for each of `columns`; the
    // value of an AutoInc column becomes the row's key, and a key already present refuses the
    // whole write. With `replace`, every existing row is deleted first, in the same
    // transaction. Durable when it returns.
    virtual void writeRows(const QString& tableName, const QVector<int>& columns,
                           const QList<QVector<QVariant>>& rows, bool replace) = 0;

    // Keeps a complete copy of the table in an archive (archives.h) and returns where it went,
    // for messages. The copy is durable when the call returns; when it cannot be made, nothing
    // is left of it and the call throws. This default reads the table through openReader() and
    // hands it to the storage's ArchiveWriter; without one it refuses. A directory keeps its
    // copies in its own archive folder.
    virtual QString archiveTable(const QString& tableName);
    // As emptyTable, but first keeps a copy of the table as archiveTable does; when the copy
    // cannot be made, nothing is deleted. Returns where the copy went. A table in use is
    // refused before any copy is made.
    //
    // Each storage takes the copy while it already holds the table exclusively, so no row
    // written meanwhile can miss it: a directory under its lock file's exclusive lock, a server
    // in the one transaction that deletes the rows (pg_storage.h).
    virtual QString archiveAndEmptyTable(const QString& tableName) = 0;

    // Backups, where the storage keeps its tables in files (Database's methods of the same
    // names, database_admin.h, say what they do). These defaults refuse.
    virtual std::unique_ptr<TableHold> holdTables(const QStringList& tableNames);
    virtual void backupTable(const QString& tableName, const QString& destination);
    virtual KeptAs keepTable(const QString& tableName, const QString& directory);
    virtual void restoreTables(const QStringList& tableNames, const QString& backupDirectory);

    // A server's own set-up (Database's methods of the same names, database_admin.h, say what
    // they do), of the tables the storage was made with; these defaults refuse: "This is done
    // on a database server, not on directory '...'", but serverProblems(), which finds none.
    virtual Database::ServerReport setUpServer(bool upgrade);
    virtual QStringList serverProblems() { return {}; }
    // `role` is "zachet_candidate" or "zachet_examiner".
    virtual void grantRole(const QString& role, const QString& login);
    virtual Database::LoginChange makeComputerLogin(const QString& login, const QString& password,
                                                    bool newPassword);
    virtual Database::ServerAddress serverAddress();
    // The libpq service of a storage on a server; empty for one of files.
    virtual QString service() const { return {}; }

protected:
    // The definitions the storage was made with.
    const QList<TableDefinition>& tables() const { return m_tables; }
    // The definition a table of this name must hold (matched without regard to letter case),
    // or null when the storage was given none for it.
    const TableDefinition* definitionOf(const QString& tableName) const;
    // Hands `table`, read out of this storage, to the storage's ArchiveWriter and returns where
    // the copy went; when it cannot be made, throws its message with `note` at the end.
    QString keepCopy(const QString& tableName, const TableRows& table,
                     const QString& note = QString());

private:
    QList<TableDefinition> m_tables;
    ArchiveWriter m_archive;
};

}  // namespace zachet::db
