/*
 * Ties a -wal to its table file through two fields of page 1, and tests that tie later.
 * JournalStamp reads the log through a descriptor of its own, feeds it to a scanner and remembers
 * the salts of the round last seen stamped. writeStamp depends on that scan: roundIsStamped runs
 * first, inside the same transaction, so the salt-2 turned into a stamp is the one the scanner has
 * just read. fitOf shares no state with the class and compares two byte arrays, with no connection
 * needed.
 */
#include "database/storage/files/journal_stamp.h"

#include <QFile>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace zachet::db::table_file {

namespace {

// Where page 1's header keeps the stamp and the one before it.
constexpr int kStampOffset = 60;     // user_version
constexpr int kPreviousOffset = 68;  // application_id

// A -wal read with a descriptor of its own: SQLite holds no lock on it (only on the database
// file and the -shm), so closing the descriptor takes nothing from SQLite.
class OpenJournal {
public:
    explicit OpenJournal(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenJournal() {
        if (m_fd >= 0) ::close(m_fd);
    }
    OpenJournal(const OpenJournal&) = delete;
    OpenJournal& operator=(const OpenJournal&) = delete;
    bool isOpen() const { return m_fd >= 0; }
    // The result is cut to what was read, so it is shorter than size at the end of the log and
    // empty when nothing could be read.
    QByteArray read(qint64 offset, int size) const {
        QByteArray bytes(size, '\0');
        qint64 got = 0;
        while (got < size) {
            const ssize_t n =
                ::pread(m_fd, bytes.data() + got, size_t(size - got), off_t(offset + got));
            if (n <= 0) break;
            got += n;
        }
        bytes.truncate(qsizetype(got));
        return bytes;
    }

private:
    int m_fd;
};

bool exec(sqlite3* db, const QByteArray& sql) {
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

std::uint32_t stampOf(std::uint32_t salt2) { return salt2 == 0 ? 1 : salt2; }

JournalStamp::JournalStamp(sqlite3* db, const QString& tablePath)
    : m_db(db), m_walPath(tablePath + QStringLiteral("-wal")) {}

bool JournalStamp::roundIsStamped() {
    const OpenJournal journal(m_walPath);
    if (!journal.isOpen()) return true;  // nothing to stamp: the log is gone
    // Both salts must match, so a stamp remembered from an earlier round stops counting as soon as
    // the scanner has moved to new salts.
    const auto stampedRound = [this] {
        return m_stamped && m_stampedSalt1 == m_scanner.salt1() &&
               m_stampedSalt2 == m_scanner.salt2();
    };
    m_scanner.advance([&journal](qint64 offset, int size) { return journal.read(offset, size); },
                      [&](const wal::Frame& frame) {
                          if (frame.page != 1 || stampedRound()) return;
                          // Four bytes inside the page image are enough: with the first frame's
                          // data at 56, the field is at 56 + 60 = 116.
                          const QByteArray field = journal.read(frame.dataOffset + kStampOffset, 4);
                          if (wal::bigEndian32(field, 0) != stampOf(m_scanner.salt2())) return;
                          m_stamped = true;
                          m_stampedSalt1 = m_scanner.salt1();
                          m_stampedSalt2 = m_scanner.salt2();
                      });
    // An empty log needs no stamp: the next commit begins a round.
    return !m_scanner.valid() || stampedRound();
}

bool JournalStamp::writeStamp() {
    // IMMEDIATE takes the write lock at once, so a busy table fails here, before anything has
    // changed.
    if (!exec(m_db, "BEGIN IMMEDIATE")) return false;
    // Looked at again in the write lock: another writer may have stamped the round meanwhile.
    if (roundIsStamped()) {
        exec(m_db, "ROLLBACK");
        return true;
    }
    sqlite3_stmt* stmt = nullptr;
    qint64 stamp = 0;
    if (sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        stamp = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    const QByteArray sql = QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2")
                               .arg(qint32(stamp))
                               .arg(qint32(stampOf(m_scanner.salt2())))
                               .toLatin1();
    if (exec(m_db, sql) && exec(m_db, "COMMIT")) return true;
    // A COMMIT that fails can leave the transaction open; without this the connection would keep
    // the write lock and the next BEGIN would fail.
    exec(m_db, "ROLLBACK");
    return false;
}

namespace {

// Two big-endian bytes, such as 0x10 0x00 for 4096; 0 when the array ends before them.
std::uint32_t header16(const QByteArray& bytes, int offset) {
    return bytes.size() < offset + 2
               ? 0
               : (std::uint32_t(static_cast<unsigned char>(bytes[offset])) << 8) |
                     static_cast<unsigned char>(bytes[offset + 1]);
}

}  // namespace

JournalFit fitOf(const QByteArray& file, const QByteArray& journal) {
    const wal::Contents log = wal::read(journal);
    if (!log.valid || log.frames.isEmpty()) return {Fit::Nothing, {}};
    // SQLite's file header is 100 bytes long, so a shorter or empty file has no fields to compare.
    if (file.size() < 100) return {Fit::Unproven, {}};
    // A -wal is only ever written on top of a file in WAL mode (bytes 18 and 19 are 2).
    if (file.at(18) != 2 || file.at(19) != 2)
        return {Fit::Foreign,
                QStringLiteral("was written for another copy of the file: the file is not in the "
                               "journal's WAL mode (a backup or an archive copy put in its "
                               "place?)")};
    // 65536 does not fit in 16 bits, so the header stores that page size as 1.
    const std::uint32_t pageSize = header16(file, 16) == 1 ? 65536 : header16(file, 16);
    if (pageSize != log.pageSize)
        return {Fit::Foreign,
                QStringLiteral("was written for another copy of the file: its pages are of "
                               "another size")};
    const QByteArray ownPage1 = file.left(qsizetype(pageSize));
    QList<QByteArray> page1s;
    for (const wal::Frame& frame : log.frames)
        if (frame.page == 1)
            page1s << journal.mid(qsizetype(frame.dataOffset), qsizetype(pageSize));
    // This must come before the walk below. If a checkpoint has already copied an image with stamp
    // 9 into the file, an earlier image with stamp 5 neither keeps nor steps from 9, and the walk
    // would call the journal foreign.
    for (const QByteArray& page1 : page1s)
        if (page1 == ownPage1) return {Fit::Belongs, {}};
    // From a file with stamp 7, images stamped 7, then 12 with 7 as the previous one, then 12
    // again, keep, step and keep: the journal belongs. If each image has 7, nothing has stepped
    // and the answer is Unproven.
    std::uint32_t stamp = wal::bigEndian32(ownPage1, kStampOffset);
    bool stepped = false;
    for (const QByteArray& page1 : page1s) {
        const std::uint32_t next = wal::bigEndian32(page1, kStampOffset);
        if (next == stamp) continue;
        if (wal::bigEndian32(page1, kPreviousOffset) != stamp)
            return {Fit::Foreign,
                    QStringLiteral("was written for another copy of the file, not for this one "
                                   "(the file was put in place after the journal was written: "
                                   "restored from a backup?)")};
        stamp = next;
        stepped = true;
    }
    return {stepped ? Fit::Belongs : Fit::Unproven, {}};
}

}  // namespace zachet::db::table_file
