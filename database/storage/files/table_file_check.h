// Accepting a table file before anything writes to it.
//
// Why a file is read before it is opened for writing. SQLite changes a database as soon as a
// read-write connection reads it: it replays into it a -wal that it finds beside it (and
// checkpoints that -wal into the file on close), and setting the journal mode rewrites the
// header. Nothing ties a -wal to its database but the name: SQLite replays any -wal whose own
// checksums are sound into whatever file bears that name. A results journal restored from a
// backup by copying it into the directory, beside the -wal that a crashed test program left,
// gets that old journal replayed into it: the restored rows are gone (tried on SQLite 3.40:
// 300 restored rows became the 1 row of the stale journal, 45,056 bytes became 12,288).
//
// So a table file is first read without writing to it or beside it:
//
// 1. Without a -wal (or with an empty one) the file is read with immutable=1: SQLite takes no
//    lock then and makes no -wal or -shm. (An ordinary read-only connection will not do: on a
//    WAL database it creates the -shm and the -wal, and leaves them behind.) Without a -wal no
//    program writes the file, since a writer in WAL mode always has one.
// 2. A -wal while a program has the table open (the engine's table lock, lock_file.h) is that
//    program's live journal: the file is read through it by an ordinary read-only connection.
// 3. A -wal that nobody has open was left by a crash, or by a copy. The file and its -wal are
//    copied into a private directory, and the copy is replayed and checkpointed there; the
//    -shm is not copied (SQLite rebuilds it from the -wal). The copy must pass quick_check and
//    hold the expected table. When replaying changes the copy, the journal must have been
//    written on top of this very file, which its contents tell (journal_stamp.h: the journal
//    stamp, never the files' times): a journal written for another copy of the file (an old
//    test.db copied back in over a crashed program's journal) is refused, and so is one that
//    bears no stamp when replaying it would remove rows of the file. A refusal changes nothing
//    and says how to keep both: move the journal aside; zachet-admin check tells what it holds.
// 4. The schema: an SQLite database holding one table whose columns all have types the engine
//    knows, and, when the caller expects a table (a file named as one of the engine's three
//    tables, tables.h, whose definition the storage was given), every field of that
//    definition, with its type and size; its AutoInc Id is the key, and so the Id index of the
//    results journal.
//
// A file that fails 1 to 3, or has no table, several, or a column of an unknown type, is
// refused: the error names the file and what is wrong, and nothing was written. A file that
// passes them but not 4 is "not accepted": it is read as it stands (a view then reports its
// own missing field) but never written. Only an accepted file is opened for writing.
//
// Files are only ever opened through SQLite here, never with open()/close() of their own: in a
// process that has the same database open, closing another descriptor of the file would drop
// SQLite's POSIX locks on it (SQLite's own VFS shares them per file). The -wal carries none of
// SQLite's locks and is read directly.
#pragma once

#include "database/engine_private.h"

#include "database/storage/files/sqlite_db.h"
#include "database/storage/storage.h"

#include <QString>
#include <memory>

class QTemporaryDir;

namespace zachet::db {

// The reading that accepted (or did not accept) a table file.
struct CheckedFile {
    CheckedFile();
    CheckedFile(CheckedFile&&) noexcept;
    CheckedFile& operator=(CheckedFile&&) noexcept;
    ~CheckedFile();

    std::unique_ptr<QTemporaryDir> copy;  // the private copy `db` reads, after a left-over -wal
    // Read-only in effect: nothing is written through it, and its close never checkpoints.
    // Declared after `copy`, so that it is closed before the copy goes.
    SqliteDb db;
    TableSchema schema;
    QString sqlTable;     // the table's name in SQL, quoted
    QString notAccepted;  // why the file may not be written ("the file does not hold the
                          // results journal: field 'Id' is missing"); empty when it may
};

// Reads and checks the table file at `path` (called `tableName` in messages) as told above.
// `expected` is the definition the file must hold, or null when the caller expects none (a
// file of another name). `heldByCaller`: the caller holds the table exclusively, so no view of any program has
// it open and a -wal beside it is no live one. Throws an engine error when the file is refused.
CheckedFile checkTableFile(const QString& path, const QString& tableName,
                           const TableDefinition* expected, bool heldByCaller = false);

// True when some holder, of any process, has a lock on the table byte of the table file at
// `path` (lock_file.h): a view has it open, or it is held exclusively. Looked at without taking
// a lock, and without making the lock file.
bool tableHeldOpen(const QString& path);

// The longest path in bytes that SQLite opens a table file by: its limit for a file name, less
// the "-journal" it must be able to add (504 with the limit of 512 on Linux).
int longestTablePath();
// Why SQLite would not open a file at `path`, too long for it ("its path is 556 bytes long, and
// ..."); empty when it is not.
QString pathTooLong(const QString& path);
// Refuses a `path` (of the table called `tableName`) longer than longestTablePath(), saying so
// and how long it may be, instead of SQLite's "unable to open database file".
void checkPathLength(const QString& path, const QString& tableName);

}  // namespace zachet::db
