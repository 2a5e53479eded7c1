// The table file: one SQLite database holding one table, and the files kept beside it.
//
// The file is named as the table ("que.db") and lives in the alias's directory. It holds one
// user table (named after the file, "que"); its declared column types carry the engine's
// field types:
//
//   field type      declared type                        stored value
//   AutoInc         INTEGER PRIMARY KEY AUTOINCREMENT    the row's key, never reused
//   Integer         INTEGER                              integer
//   Number          REAL                                 real, or NULL when empty
//   Text(n)         VARCHAR(n)                           UTF-8 text of at most n characters
//   Memo            TEXT                                 UTF-8 text
//   Date            DATE                                 text 'yyyy-mm-dd'
//
// Every declared type of a text column contains CHAR or TEXT, so SQLite gives it text
// affinity and a weight "5" stays the text "5". DATE has numeric affinity, but an ISO date is
// no number, so it stays text. An empty value is NULL. The journal is WAL with
// synchronous=FULL: a write is on disk when it returns. Other programs' writes wait their turn
// for up to kBusyTimeoutMs (write_wait.h).
//
// Beside the table file "NAME" the engine and SQLite keep, under these names and no others:
//
//   NAME-wal      SQLite's write-ahead log: the latest changes, until a checkpoint copies them
//                 into NAME. It belongs to NAME alone (table_file_check.h says why that matters)
//   NAME-shm      the index of NAME-wal in shared memory; SQLite makes it again from NAME-wal
//   NAME-journal  SQLite's rollback journal, while a file in the rollback mode (a backup copy)
//                 is written
//   NAME-lock     the engine's lock file (lock_file.h): no data, only locked bytes; made again
//                 when a program opens the table
#pragma once

#include "database/engine_private.h"

#include "database/field.h"

#include <QString>
#include <optional>

namespace zachet::db::table_file {

inline constexpr int kBusyTimeoutMs = 10000;

inline constexpr char kWalSuffix[] = "-wal";
inline constexpr char kShmSuffix[] = "-shm";
inline constexpr char kRollbackSuffix[] = "-journal";
inline constexpr char kLockSuffix[] = "-lock";
// The files of a table's journal: whatever of them is beside a file belongs to that file.
inline constexpr const char* kJournalSuffixes[] = {kWalSuffix, kShmSuffix, kRollbackSuffix};
// Every file kept beside a table file.
inline constexpr const char* kBesideSuffixes[] = {kWalSuffix, kShmSuffix, kRollbackSuffix,
                                                  kLockSuffix};

// The path of the file with `suffix` beside the table file at `tablePath`.
inline QString beside(const QString& tablePath, const char* suffix) {
    return tablePath + QLatin1String(suffix);
}

QString declaredType(FieldType type, int size);
// The field type that a declared type stands for; nullopt for a type the engine does not know.
// `isKey` is true for the INTEGER PRIMARY KEY column.
std::optional<FieldType> fieldTypeOf(const QString& declared, bool isKey, int* size);

}  // namespace zachet::db::table_file
