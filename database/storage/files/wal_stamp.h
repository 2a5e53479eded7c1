// Whether a table file has been written since a moment, read without a transaction.
//
// A table file in WAL mode has its WAL index in shared memory (the -shm file, mapped by every
// connection of every program on the file). The index begins with its header, which each
// commit rewrites, in SQLite's WAL-index format:
//
//   offset  size  in each of two copies of 48 bytes, at 0 and at 48
//     0      4    iVersion     the index format's version
//     4      4    unused
//     8      4    iChange      counts the commits: one more with each
//    12      1    isInit       1 once the header is valid
//    13      1    bigEndCksum
//    14      2    szPage
//    16      4    mxFrame      the last valid frame of the WAL
//    20      4    nPage        the database's size in pages
//    24      8    aFrameCksum  the checksum of the last frame
//    32      8    aSalt        the WAL's salts, new each time the WAL starts again
//    40      8    aCksum       the header's checksum
//
// A writer writes the second copy, then the first; a reader reads the first, then the second,
// and trusts them only when they are equal. The header as a whole (a stamp) stays the same
// exactly as long as nobody commits or starts the WAL again: every commit counts in iChange
// and moves mxFrame or the salts. A checkpoint copies the WAL into the file without changing
// its contents and leaves the header alone, except one that starts the WAL again, after which
// the stamp differs although nothing changed (which costs a needless read, never a missed
// change).
//
// Reading a stamp costs no system call and no lock, so a view can learn at Edit that a row it
// read has not been written since, by any program, and need not read it again.
#pragma once

#include "database/engine_private.h"

#include <QtGlobal>
#include <array>
#include <optional>

namespace zachet::db::table_file {

struct WalStamp {
    std::array<quint32, 12> words{};  // the header's first copy, as it lies in memory

    quint32 commits() const { return words[2]; }  // iChange
    bool operator==(const WalStamp&) const = default;
};

// The header of the WAL index that begins at `index` (the first region of the -shm file as
// SQLite maps it); nullopt while a writer is rewriting it or before it is valid.
std::optional<WalStamp> readWalStamp(const volatile void* index);

}  // namespace zachet::db::table_file
