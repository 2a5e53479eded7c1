// The -wal beside a table file, read as SQLite reads it when it replays it.
//
// SQLite's write-ahead log (its file format, "The Write-Ahead Log File Format"):
//
//   header, 32 bytes, big-endian    magic 0x377f0682 or 0x377f0683 (the low bit: the checksums
//                                   read the data as big-endian words), format 3007000, page
//                                   size, checkpoint sequence, salt-1, salt-2, and the checksum
//                                   of the first 24 bytes
//   frames, 24 bytes + one page     page number, the database's size in pages after a commit
//                                   (0 in a frame that commits nothing), salt-1 and salt-2 as in
//                                   the header, the checksum of the frame's first 8 bytes and
//                                   its page, chained from the previous frame's (the header's
//                                   for the first)
//
// A frame is valid while its salts are the header's and its checksum is right; SQLite replays
// the valid frames up to the last one that commits, and nothing after it. Each restart of the
// log (the first write after a complete checkpoint) writes a new header with new salts, so the
// frames of an earlier round that still lie further on in the file are never valid again.
#pragma once

#include "database/engine_private.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <functional>

namespace zachet::db::wal {

inline constexpr int kHeaderSize = 32;
inline constexpr int kFrameHeaderSize = 24;

// Reads `size` bytes at `offset`; fewer (or none) at the end of the file.
using ReadAt = std::function<QByteArray(qint64 offset, int size)>;

struct Frame {
    std::uint32_t page = 0;  // the page number, from 1
    bool commits = false;    // the last frame of a transaction
    qint64 dataOffset = 0;   // where its page image begins in the file
};

// The frames of a -wal that SQLite would replay, read through `read`, and the round they
// belong to. `valid` is false for a file without a sound header (SQLite ignores it).
struct Contents {
    bool valid = false;
    std::uint32_t pageSize = 0;
    std::uint32_t salt1 = 0, salt2 = 0;
    QList<Frame> frames;  // the committed frames, in order
};

Contents read(const ReadAt& read);
Contents read(const QByteArray& file);

// Reads the valid frames of a -wal one round after another as it grows, each frame once: the
// writer's view of its own journal (journal_stamp.h).
class Scanner {
public:
    // Reads on from where it stopped: the header again, and every frame after the last one read.
    // A new header (a restart of the log) starts over from its first frame. `onCommitted` is
    // called for each frame that a commit makes final, in order.
    void advance(const ReadAt& read, const std::function<void(const Frame&)>& onCommitted);

    std::uint32_t salt1() const { return m_salt1; }
    std::uint32_t salt2() const { return m_salt2; }
    bool valid() const { return m_valid; }

private:
    bool m_valid = false;
    bool m_bigEndian = false;
    std::uint32_t m_pageSize = 0, m_salt1 = 0, m_salt2 = 0;
    std::uint32_t m_sum[2] = {0, 0};  // the checksum of the last frame read
    qint64 m_next = kHeaderSize;      // where the next frame begins
    QList<Frame> m_uncommitted;       // frames read that no commit has made final yet
};

// The big-endian 32-bit number at `offset` of `bytes` (0 past the end).
std::uint32_t bigEndian32(const QByteArray& bytes, int offset);

}  // namespace zachet::db::wal
