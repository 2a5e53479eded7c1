// One table file opened through SQLite: the schema read and checked, statements prepared.
//
// Opening never changes a file it has not accepted: the file is first read without writing to
// it or beside it and checked (table_file_check.h), and only a file that passes is opened
// again for writing and given its journal mode. A file that is refused gives an engine error
// naming the table and what is wrong; one that is not accepted is read as it stands and never
// written. The views' handles and readers on a file are in sqlite_table.h.
#pragma once

#include "database/engine_private.h"

#include "database/storage/files/sqlite_db.h"
#include "database/storage/files/wal_stamp.h"
#include "database/storage/storage.h"

#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTemporaryDir;
struct sqlite3;
struct sqlite3_stmt;

namespace zachet::db {

namespace table_file {
class JournalStamp;
class WriteWait;
}  // namespace table_file

// How a table file is opened.
enum class FileAccess {
    Write,             // for writing once it is accepted, when this user may write it
    WriteExclusively,  // the same, while the caller holds the table exclusively (lock_file.h)
    ReadOnly           // never written, nor anything beside it (zachet-admin check)
};

// What this process's table files have done so far, for the tests and benchmarks that show an
// operation does no more than it must.
struct FileWorkCounts {
    qint64 statementsPrepared = 0;  // every SQL text compiled: Statement and SqliteFile::exec
    qint64 rowsRead = 0;            // rows read by table handles (Edit's second look included)
};
FileWorkCounts fileWorkCounts();
// Counts a row read by a table handle.
void countRowRead();

// A prepared statement, finalized when it goes.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql, const QString& tableName);
    ~Statement();
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;

    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Resets a statement when a read or write is over, so that it holds no read transaction open
// and comes back with nothing bound.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit();
};

class SqliteFile {
public:
    // Opens the file at `path` for the table called `tableName` in messages. `expected` is the
    // definition the file must hold to be accepted (a file named as one of the storage's
    // tables), or null.
    SqliteFile(const QString& path, const QString& tableName, const TableDefinition* expected,
               FileAccess access = FileAccess::Write);
    ~SqliteFile();

    sqlite3* db() const { return m_db.get(); }
    const TableSchema& schema() const { return m_schema; }
    const QString& tableName() const { return m_name; }
    const QString& path() const { return m_path; }
    const QString& sqlTable() const { return m_sqlTable; }  // already quoted
    bool isWritable() const { return m_writable; }
    // Why the file may never be written (it does not hold the table of its name); empty when
    // it was accepted.
    const QString& notAccepted() const { return m_notAccepted; }

    // True when the file at its path is no longer what this connection reads: another file was
    // put in its place, or it was written over in place and its -shm removed or replaced (a
    // table restored by hand while this program had it open). SQLite never removes the -shm of
    // a file that a connection has open, so nothing else does that.
    bool replacedOnDisk() const;

    [[noreturn]] void fail(const QString& what) const;  // adds SQLite's own message
    void exec(const QString& sql);
    // Steps a write statement to its end (no rows), in its write turn (write_wait.h); throws on
    // failure.
    void run(sqlite3_stmt* stmt);
    // After a commit of this connection: stamps the round of the -wal it went into when that
    // round bears no stamp yet (journal_stamp.h). Never throws.
    void afterCommit();

    QVariant readValue(sqlite3_stmt* stmt, int col, FieldType type) const;
    void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v, FieldType type) const;
    QString quotedColumn(int column) const;
    // The quoted names of `columns`, skipping the -1 entries (slots no column fills).
    QStringList quotedColumns(const QVector<int>& columns) const;
    // A row's values in the slots of `columns` (see TableHandle::setColumns), read from the
    // statement's result columns from `first` on, which hold quotedColumns(columns).
    QVector<QVariant> readValues(sqlite3_stmt* stmt, int first, const QVector<int>& columns) const;
    // "INSERT INTO <table> (<columns>) VALUES (?1, ...)", or with DEFAULT VALUES for none.
    QString insertStatement(const QVector<int>& columns) const;

    // The statement for `sql`, prepared on first use and kept while the file is open. Every use
    // ends with a reset that also clears its values, so that a kept statement never holds a
    // read transaction open and comes back with nothing bound.
    sqlite3_stmt* statement(const QString& sql);
    // The statement that reads rowid and `columns` of the rows whose column `whereColumn`
    // equals ?1 (every row for -1), in key order; kept as statement() keeps its own. Column
    // numbers are this file's, whose schema stays as it is while the file is open, so they name
    // the statement as well as its text does, without the text being built again for each read.
    sqlite3_stmt* selectStatement(const QVector<int>& columns, int whereColumn);

    // The stamp of the file's WAL index as it is now (wal_stamp.h): equal to an earlier one
    // exactly when nobody has committed a change to the file in between. Nullopt when there is
    // no index to read: a file not open for writing, or one whose connection has not yet begun
    // a transaction.
    std::optional<table_file::WalStamp> walStamp();
    // How many pages this connection has written into the WAL since it was opened.
    qint64 pagesWritten() const;

private:
    void openForWriting(bool writable);

    std::unique_ptr<QTemporaryDir> m_copy;  // what m_db reads when the check replayed a copy
    SqliteDb m_db;                          // closed after everything below, before m_copy
    // The wait for the write lock, on every connection: a reader too can find the file busy.
    std::unique_ptr<table_file::WriteWait> m_wait;
    std::unique_ptr<table_file::JournalStamp> m_stamp;  // on a connection that writes
    QString m_path;
    QString m_name;
    QString m_sqlTable;
    TableSchema m_schema;
    QString m_notAccepted;
    bool m_writable = false;
    struct Identity {
        unsigned long long device = 0, inode = 0;
        bool operator==(const Identity&) const = default;
    };
    Identity m_file;                            // the table file this connection opened
    std::optional<Identity> m_shm;              // its -shm, on a connection that uses one
    std::map<QString, Statement> m_statements;  // finalized before the file is closed
    struct KeptSelect {
        QVector<int> columns;
        int whereColumn;
        Statement statement;
    };
    std::vector<KeptSelect> m_selects;  // the same
    // The WAL index as SQLite maps it for this connection, once it has one; it stays mapped
    // while the connection is open.
    const volatile void* m_walIndex = nullptr;
};

}  // namespace zachet::db
