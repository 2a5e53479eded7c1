// The texts with which a storage refuses what a view or a tool asked, whichever engine keeps the
// tables: each is made in this one place (as LevelDB makes each of its Status values in one), so
// that the test program, the examiner and the admin tool say the same words on a directory and
// on a server. Each throws DatabaseError (kind Engine).
#pragma once

#include "database/engine_private.h"

#include <QString>

namespace zachet::db {

// Another view, of this program or another, edits the row with `key`:
// "Record locked by another user: table 'X', row N".
[[noreturn]] void refuseRecordLocked(const QString& tableName, qint64 key);
// The row with `key` is gone: "Record was deleted by another user: table 'X', row N".
[[noreturn]] void refuseRecordDeleted(const QString& tableName, qint64 key);

// What a whole-table operation does, for refuseTableInUse().
enum class WholeTableWork {
    Emptying,  // "... and cannot be emptied"
    Writing,   // "... and cannot be written whole"
};
// A view, of any program, has the table open:
// "Table 'X' is open in another program or view and cannot be emptied".
[[noreturn]] void refuseTableInUse(const QString& tableName, WholeTableWork work);

// A change of a table in a storage opened only for reading (Database::Access::ReadOnly):
// "Table 'X' cannot be changed: the database is open only for reading".
[[noreturn]] void refuseReadOnly(const QString& tableName);

// A whole-table write found a key already present:
// "Table 'X' already has a row with Id N; nothing was written".
[[noreturn]] void refuseKeyPresent(const QString& tableName, const QString& key);

// Refuses a table name that is more than a file name: empty, "." or "..", or holding a path
// separator or a NUL, "Invalid table name '../x.db': a table is named by a file name alone". No
// such name reaches a directory's entries or a server.
void checkTableName(const QString& tableName);

}  // namespace zachet::db
