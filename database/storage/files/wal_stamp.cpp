#include "database/storage/files/wal_stamp.h"

#include <atomic>
#include <cstring>

namespace zachet::db::table_file {

namespace {

constexpr int kWords = 12;         // one copy of the header
constexpr int kIsInitOffset = 12;  // bytes into a copy

WalStamp copyAt(const volatile quint32* words) {
    WalStamp stamp;
    for (int i = 0; i < kWords; ++i) stamp.words[size_t(i)] = words[i];
    return stamp;
}

}  // namespace

std::optional<WalStamp> readWalStamp(const volatile void* index) {
    if (!index) return std::nullopt;
    const auto* words = static_cast<const volatile quint32*>(index);
    const WalStamp first = copyAt(words);
    // The order SQLite's readers keep: the first copy, a barrier, the second.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const WalStamp second = copyAt(words + kWords);
    if (!(first == second)) return std::nullopt;
    unsigned char isInit = 0;
    std::memcpy(&isInit, reinterpret_cast<const unsigned char*>(first.words.data()) + kIsInitOffset,
                1);
    if (!isInit) return std::nullopt;
    return first;
}

}  // namespace zachet::db::table_file
