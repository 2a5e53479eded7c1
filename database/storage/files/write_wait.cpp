#include "database/storage/files/write_wait.h"

#include "database/error.h"
#include "database/storage/files/lock_file.h"

#include <algorithm>
#include <sqlite3.h>
#include <time.h>

namespace zachet::db::table_file {

namespace {

constexpr int kFirstPauseUs = 20;
constexpr int kPauseGrowthUs = 5;  // added at each retry
constexpr int kLongestPauseUs = 200;

void pause(int us) {
    timespec t{0, long(us) * 1000};
    while (nanosleep(&t, &t) != 0) {}
}

}  // namespace

WriteWait::WriteWait(sqlite3* db, const QString& tablePath, const QString& tableName, int timeoutMs)
    : m_db(db), m_tablePath(tablePath), m_tableName(tableName), m_timeout(timeoutMs) {
    sqlite3_busy_handler(m_db, &WriteWait::onBusy, this);
    sqlite3_commit_hook(m_db, &WriteWait::onCommitting, this);
}

WriteWait::~WriteWait() {
    giveTurn();
    sqlite3_busy_handler(m_db, nullptr, nullptr);
    sqlite3_commit_hook(m_db, nullptr, nullptr);
}

int WriteWait::retryPauseUs(int retry) {
    return std::min(kLongestPauseUs, kFirstPauseUs + kPauseGrowthUs * std::max(0, retry));
}

int WriteWait::onBusy(void* data, int retry) {
    auto& wait = *static_cast<WriteWait*>(data);
    const Clock::time_point now = Clock::now();
    // SQLite calls with retry 0 at the start of each wait; within a turn the wait began with it.
    if (retry == 0 && !wait.m_inTurn) wait.m_began = now;
    if (now - wait.m_began >= wait.m_timeout) return 0;  // give up: the write fails as busy
    pause(retryPauseUs(retry));
    return 1;
}

int WriteWait::onCommitting(void* data) {
    static_cast<WriteWait*>(data)->giveTurn();
    return 0;  // go on with the commit
}

void WriteWait::takeTurn() {
    m_began = Clock::now();
    m_inTurn = true;
    if (m_noTurns) return;
    try {
        if (!m_turns) m_turns = std::make_unique<LockFile>(m_tablePath, m_tableName);
        m_haveTurn = m_turns->waitExclusive(LockFile::kWriteTurnByte, m_began + m_timeout);
    } catch (const DatabaseError&) {
        // No turns for this file here (a lock file that cannot be made or written): the
        // writer waits for SQLite's lock alone.
        m_noTurns = true;
        m_turns.reset();
    }
}

void WriteWait::giveTurn() noexcept {
    if (!m_haveTurn) return;
    m_turns->unlock(LockFile::kWriteTurnByte);
    m_haveTurn = false;
}

WriteWait::Turn::Turn(WriteWait& wait) {
    if (!sqlite3_get_autocommit(wait.m_db)) return;  // a transaction has the lock already
    m_wait = &wait;
    wait.takeTurn();
}

WriteWait::Turn::~Turn() {
    if (!m_wait) return;
    m_wait->giveTurn();
    m_wait->m_inTurn = false;
}

}  // namespace zachet::db::table_file
