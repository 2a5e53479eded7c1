#include "database/storage/write_wait.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sqlite3.h>
#include <time.h>

namespace zachet::db::table_file {

namespace {

constexpr int kFirstPauseUs = 20;
constexpr int kPauseGrowthUs = 5;  // added at each retry
constexpr int kLongestPauseUs = 1000;

using Clock = std::chrono::steady_clock;

// When the present wait began. SQLite calls the handler with retry 0 at the start of each wait,
// and a connection is used by one thread at a time, its waits one after another, so one start
// per thread serves every connection of that thread.
thread_local Clock::time_point waitStarted;

void pause(int us) {
    timespec t{0, long(us) * 1000};
    while (nanosleep(&t, &t) != 0) {}
}

int onBusy(void* limit, int retry) {
    const Clock::time_point now = Clock::now();
    if (retry == 0) waitStarted = now;
    const auto timeout = std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(limit));
    if (now - waitStarted >= timeout) return 0;  // give up: the write fails as busy
    pause(writeRetryPauseUs(retry));
    return 1;
}

}  // namespace

int writeRetryPauseUs(int retry) {
    return std::min(kLongestPauseUs, kFirstPauseUs + kPauseGrowthUs * std::max(0, retry));
}

void waitForWriteLock(sqlite3* db, int timeoutMs) {
    sqlite3_busy_handler(db, onBusy, reinterpret_cast<void*>(std::intptr_t(timeoutMs)));
}

}  // namespace zachet::db::table_file
