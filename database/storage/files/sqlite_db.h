// A connection to one SQLite file, and SQLite's failures told as the engine's messages.
//
// Every SQLite file of the engine is opened here: a table file, for writing or only to be read
// and checked (table_file_check.h), a new table file, the copy a backup or an archive writes.
// A connection is opened without SQLite's mutexes (each lives on one thread) and with extended
// result codes, and closed when it goes. What SQLite's failures mean for a user (a full disk, a
// directory this user may not write, a damaged file) is said once, in throwSqliteFailure().
#pragma once

#include "database/engine_private.h"

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace zachet::db {

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb() { close(); }
    SqliteDb(SqliteDb&& o) noexcept;
    SqliteDb& operator=(SqliteDb&& o) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens `name` (a path; a file: URI with SQLITE_OPEN_URI in `flags`), closing what this
    // held. False when SQLite cannot: why() says why, and the failed connection is kept for
    // throwSqliteFailure() to read.
    bool open(const QByteArray& name, int flags);
    // As open(), for the table file at `path` called `tableName` in messages; throws the
    // engine's error when SQLite cannot: "Cannot open table 'X': <SQLite's text>", or what
    // throwSqliteFailure() says of it.
    void openTable(const QByteArray& name, int flags, const QString& tableName,
                   const QString& path);
    // Closes the connection (the statements on it must be finalized); returns SQLite's result,
    // which says whether the last of a write reached the file.
    int close();

    sqlite3* get() const { return m_db; }
    // SQLite's text for the last failure: "out of memory" when no connection could be made.
    QString why() const;

private:
    sqlite3* m_db = nullptr;
};

// Throws the engine error for SQLite's last failure on `db`, saying what happened where SQLite
// knows: the disk is full, the directory of `path` is read-only for this user, the file is
// read-only, damaged, or is not a table file. `what` begins the message otherwise ("Cannot
// write table 'test.db'"), SQLite's own text following it.
[[noreturn]] void throwSqliteFailure(sqlite3* db, const QString& tableName, const QString& path,
                                     const QString& what);

// True when this user may create files in the directory holding `path` (the -wal and -shm).
bool directoryWritable(const QString& path);
// "Table 'x' cannot be opened for writing: the directory '...' is read-only for this user
// (the journal cannot be written)".
[[noreturn]] void throwDirectoryReadOnly(const QString& tableName, const QString& path);
// "Table 'x' cannot be changed: the file is read-only".
[[noreturn]] void throwFileReadOnly(const QString& tableName);

}  // namespace zachet::db
