/*
 * Reads SQLite's write-ahead log through a callback and reports the page frames that belong to
 * committed transactions. Scanner::advance can be called again as the log grows: it keeps its
 * position, the running checksum and the frames still waiting for a commit. The two read functions
 * make a single pass with a new Scanner and collect the result.
 */
#include "database/storage/files/wal_file.h"

namespace zachet::db::wal {

namespace {

// The lowest bit is left out here; in a log's header it tells the byte order of the checksums.
constexpr std::uint32_t kMagic = 0x377f0682;
constexpr std::uint32_t kFormat = 3007000;

std::uint32_t word(const char* p, bool bigEndian) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return bigEndian ? (std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
                        std::uint32_t(b[2]) << 8 | b[3])
                     : (std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 |
                        std::uint32_t(b[1]) << 8 | b[0]);
}

// SQLite's checksum of `size` bytes (a multiple of 8), continuing `sum`.
void checksum(const char* data, int size, bool bigEndian, std::uint32_t sum[2]) {
    std::uint32_t s1 = sum[0], s2 = sum[1];
    // Each sum feeds the other, so the result depends on the order of the words as well as their
    // values.
    for (int i = 0; i + 8 <= size; i += 8) {
        s1 += word(data + i, bigEndian) + s2;
        s2 += word(data + i + 4, bigEndian) + s1;
    }
    sum[0] = s1;
    sum[1] = s2;
}

}  // namespace

std::uint32_t bigEndian32(const QByteArray& bytes, int offset) {
    // Out of range gives 0, so a short or empty header fails the magic test instead of being read
    // past its end.
    if (offset < 0 || offset + 4 > bytes.size()) return 0;
    return word(bytes.constData() + offset, true);
}

void Scanner::advance(const ReadAt& read, const std::function<void(const Frame&)>& onCommitted) {
    const QByteArray header = read(0, kHeaderSize);
    const std::uint32_t magic = bigEndian32(header, 0);
    std::uint32_t sum[2] = {0, 0};
    const bool bigEndian = (magic & 1) != 0;
    const std::uint32_t pageSize = bigEndian32(header, 8);
    bool sound = header.size() == kHeaderSize && (magic & ~1u) == kMagic &&
                 bigEndian32(header, 4) == kFormat && pageSize >= 512 && pageSize <= 65536 &&
                 (pageSize & (pageSize - 1)) == 0;
    if (sound) {
        checksum(header.constData(), 24, bigEndian, sum);
        sound = sum[0] == bigEndian32(header, 24) && sum[1] == bigEndian32(header, 28);
    }
    if (!sound) {
        *this = Scanner();
        return;
    }
    const std::uint32_t salt1 = bigEndian32(header, 16), salt2 = bigEndian32(header, 20);
    // SQLite changes the salts when it starts the log over, so the old position and checksum no
    // longer apply.
    if (!m_valid || salt1 != m_salt1 || salt2 != m_salt2 || pageSize != m_pageSize) {
        *this = Scanner();  // a new round of the log: its frames from the first on
        m_valid = true;
        m_bigEndian = bigEndian;
        m_pageSize = pageSize;
        m_salt1 = salt1;
        m_salt2 = salt2;
        m_sum[0] = sum[0];
        m_sum[1] = sum[1];
    }
    const int frameSize = kFrameHeaderSize + int(m_pageSize);
    for (;;) {
        const QByteArray frame = read(m_next, frameSize);
        // An incomplete frame ends the pass; m_next has not moved, so a later call tries it again.
        if (frame.size() < frameSize) return;
        const std::uint32_t page = bigEndian32(frame, 0);
        if (page == 0 || bigEndian32(frame, 8) != m_salt1 || bigEndian32(frame, 12) != m_salt2)
            return;
        // Computed aside, so that a frame that fails leaves m_sum as it was. The sum covers the
        // first 8 bytes of the frame's header and the page, not the salts.
        std::uint32_t next[2] = {m_sum[0], m_sum[1]};
        checksum(frame.constData(), 8, m_bigEndian, next);
        checksum(frame.constData() + kFrameHeaderSize, int(m_pageSize), m_bigEndian, next);
        if (next[0] != bigEndian32(frame, 16) || next[1] != bigEndian32(frame, 20)) return;
        m_sum[0] = next[0];
        m_sum[1] = next[1];
        const bool commits = bigEndian32(frame, 4) != 0;
        m_uncommitted << Frame{page, commits, m_next + kFrameHeaderSize};
        m_next += frameSize;
        // Frames wait until one commits: of three where only the third does, all three are
        // reported then, in order. Those after the last commit stay for the next call.
        if (!commits) continue;
        for (const Frame& f : m_uncommitted) onCommitted(f);
        m_uncommitted.clear();
    }
}

Contents read(const ReadAt& read) {
    Scanner scanner;
    Contents contents;
    scanner.advance(read, [&](const Frame& f) { contents.frames << f; });
    contents.valid = scanner.valid();
    contents.salt1 = scanner.salt1();
    contents.salt2 = scanner.salt2();
    if (contents.valid) contents.pageSize = bigEndian32(read(0, kHeaderSize), 8);
    return contents;
}

Contents read(const QByteArray& file) {
    return read([&file](qint64 offset, int size) {
        // Near the end mid() returns fewer bytes than asked for, which advance takes as the end of
        // the log.
        return offset >= file.size() ? QByteArray() : file.mid(qsizetype(offset), size);
    });
}

}  // namespace zachet::db::wal
