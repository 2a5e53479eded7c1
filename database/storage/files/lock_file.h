// Locks between programs, held by the operating system so that they vanish with their process
// (even after SIGKILL) and no stale lock can ever block a classroom.
//
// Layout of the sidecar lock file "<table file>-lock" beside each table file (table_file_format.h).
// The file holds no data; only byte ranges are locked (Linux open-file-description locks,
// F_OFD_SETLK):
//
//   byte 0          shared while a view has the table open;
//                   exclusive while the engine empties the table or writes it whole
//   byte 1 + key    exclusive while a view edits the row with that key (taken without waiting):
//                   the row's rowid, which is its Id only where the AutoInc Id is the key (the
//                   question bank, the results journal); the grade scale's Id is a plain number
//   the last byte   the write turn: exclusive while a writer is first in line for SQLite's
//                   write lock, until its write is about to be committed; the other writers
//                   wait for it in line (write_wait.h)
//
// The states of byte 0, the table's, and what moves it between them:
//
//             a view opens (tryShared)           more views open, or close
//         ┌──────────────────────────────┐         ┌──────┐
//         │                              ▼         ▼      │
//     ┌────────┐   the last view closes   ┌──────────────────┐
//     │  free  │ ◀─────────────────────── │ shared (n views) │
//     └────────┘                          └──────────────────┘
//       │    ▲                             emptying, writing whole or the in-use probe
//       │    │                             is refused at once: "Table 'X' is open in
//       │    │                             another program or view ..."
//       │    │ released: the DELETE done, the write committed, the probe over
//       ▼    │
//     ┌────────────────────────┐   a view that opens now waits for it, for at most
//     │ exclusive (one holder) │   kExclusiveWaitMs (storage.h), then is refused: "Table 'X'
//     └────────────────────────┘   is being emptied or written whole by another program;
//                                  try again"
//   taken (tryExclusive, never waiting) by: emptyTable, for the one DELETE; writeRows, for an
//   import's or a restore's transaction; isInUse, for a moment, to see whether it could.
//
// A row's byte is free or exclusive: edit() takes it, post() and cancel() release it; a second
// edit of that row, in any program, is refused at once: "Record locked by another user".
//
// These locks belong to one open file description, so two LockFile objects conflict even in
// one process, which is what makes "another view has the table open" work between views. The
// descriptor is opened with O_CLOEXEC so that a child process never inherits a lock. The lock
// primitive is this one file per operating system (Windows would use LockFileEx, which has the
// same per-handle semantics).
#pragma once

#include "database/engine_private.h"

#include <QString>
#include <chrono>
#include <cstdint>

struct flock;

namespace zachet::db {

class LockFile {
public:
    // Opens (creating when missing, with the table file's group and permissions) the lock file for the
    // table file at `tablePath`; throws DatabaseError naming `tableName` when it cannot.
    LockFile(const QString& tablePath, const QString& tableName);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    static constexpr std::int64_t kTableByte = 0;
    static std::int64_t rowByte(std::int64_t key) { return key + 1; }
    static constexpr std::int64_t kWriteTurnByte = INT64_MAX;

    // Each takes the lock without waiting and returns true, or returns false when another
    // holder has a conflicting lock (the system says EAGAIN or EACCES). Any other failure is no
    // conflict and throws DatabaseError naming the table (and the row, for a row's byte) and the
    // system's reason: a lock file this user may only read (an exclusive lock needs it open for
    // writing), no locks left in the system (ENOLCK), and so on.
    bool tryShared(std::int64_t byte);
    // False when this user could only open the lock file for reading: it can share the table
    // but lock no row.
    bool canWrite() const { return m_readOnlyBecause == 0; }
    bool tryExclusive(std::int64_t byte);
    // Takes `byte` exclusively, waiting while another holder has it: the waiters are queued by
    // the system and given the byte one after another in the order they asked. Returns false
    // when the byte was not had before `deadline` (a CLOCK_MONOTONIC time, as steady_clock's);
    // throws as tryExclusive does. A thread that cannot be woken at the deadline (the wake-up
    // signal blocked in it, or taken by other code of the process) tries again every 100 µs
    // instead, in no order.
    bool waitExclusive(std::int64_t byte, std::chrono::steady_clock::time_point deadline);
    // Releases this holder's lock on `byte`; never throws (closing the file releases every lock
    // of the holder in any case).
    void unlock(std::int64_t byte) noexcept;

    // The call that places, changes and releases locks: fcntl(fd, F_OFD_SETLK, request) unless a
    // fault-injection test sets another (which fails as the system would, with errno set).
    // Returns the call that was in use.
    using SetLockCall = int (*)(int fd, struct ::flock* request);
    static SetLockCall setSetLockCall(SetLockCall call);

private:
    bool tryLock(short type, std::int64_t byte);
    [[noreturn]] void fail(std::int64_t byte, int error) const;

    QString m_tableName;
    int m_fd = -1;
    int m_readOnlyBecause = 0;  // why the file was opened only for reading (errno); 0 if not
};

}  // namespace zachet::db
