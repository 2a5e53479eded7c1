// How a table file waits for the write lock while another program is writing.
//
// Every write of the engine (a new row, a changed row, emptying a table) needs the file's one
// write lock (SQLite's), and a write holds it only for the moment it takes to reach the disk,
// about a millisecond. Writers that want it at once take turns:
//
//   the turn      Each write of one statement first takes the write turn: the last byte of the
//                 table's lock file (lock_file.h), exclusively. While another writer has it, the
//                 write waits in the system's queue for that byte, which hands it on in the
//                 order the writers asked; so the writer that has waited longest goes next, and
//                 the others sleep instead of trying again and again. A program that dies
//                 leaves its turn with its lock, waiting or writing.
//   the lock      The writer with the turn tries SQLite's write lock, held meanwhile by a
//                 program that takes no turns (the admin tool's whole-table writes, another
//                 SQLite program) or by a write that came before: again after 20 µs, the pause
//                 growing by 5 µs per try to at most 200 µs. It gives the turn on as soon as
//                 it has the lock and its write is about to be committed (SQLite's commit
//                 hook), or when the write failed: the next in line is then awake and trying
//                 while this write goes to the disk, and has the lock the moment it is free.
//
// Trying again with growing pauses alone hands the lock to whoever happens to try first
// after it is free: the writer that has waited longest tries least often and keeps losing
// to the newcomers, so in a classroom writing at once a few answers waited hundreds of
// milliseconds while the lock was never idle.
//
// The whole wait, for the turn and then for the lock, lasts at most `timeoutMs`; the write
// then fails with the engine's "busy" message (SqliteFile::fail). A writer that keeps its turn
// and never finishes (a stopped process) holds the others up only until their limit: they then
// try the lock once, as if there were no turns. A write inside a transaction already has the
// lock, and a statement that does not write never waits for a turn. When the turn cannot be had
// at all (no lock file can be made or written), the writer waits for the lock alone.
#pragma once

#include "database/engine_private.h"

#include "database/storage/files/table_file_format.h"

#include <QString>
#include <chrono>
#include <memory>

struct sqlite3;

namespace zachet::db {
class LockFile;
}

namespace zachet::db::table_file {

class WriteWait {
public:
    // Installs the wait on `db`, the connection to the table file at `tablePath` (called
    // `tableName` in messages), as its busy handler (in place of SQLite's default) and commit
    // hook. It must live as long as `db` is open.
    WriteWait(sqlite3* db, const QString& tablePath, const QString& tableName,
              int timeoutMs = kBusyTimeoutMs);
    ~WriteWait();
    WriteWait(const WriteWait&) = delete;
    WriteWait& operator=(const WriteWait&) = delete;

    // One write statement's turn, taken while it lives (see above); nothing inside a
    // transaction. Waiting for the turn ends at the wait's limit; the statement then finds
    // the lock free or fails as busy.
    class Turn {
    public:
        explicit Turn(WriteWait& wait);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        WriteWait* m_wait = nullptr;
    };

    // The pause before try `retry` + 1 at SQLite's lock (retry counts from 0), in microseconds.
    static int retryPauseUs(int retry);

private:
    using Clock = std::chrono::steady_clock;
    static int onBusy(void* wait, int retry);
    static int onCommitting(void* wait);
    void takeTurn();
    void giveTurn() noexcept;

    sqlite3* m_db;
    QString m_tablePath;
    QString m_tableName;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<LockFile> m_turns;  // opened at the first write
    bool m_noTurns = false;             // the lock file could not be used
    bool m_haveTurn = false;
    bool m_inTurn = false;      // a Turn lives: the wait began when it was taken
    Clock::time_point m_began;  // when the present wait began
};

}  // namespace zachet::db::table_file
