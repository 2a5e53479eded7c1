// How fuzz_paradox_reader's input holds a table and its memo file: the .DB bytes, then
// optionally kMemoMarker and the .MB bytes. A plain .db file is thus an input as it is.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace zachet::fuzz {

inline constexpr QByteArrayView kMemoMarker("\nPARADOX-MB\n");

struct ParadoxInput {
    QByteArray db;
    std::optional<QByteArray> mb;
};

inline ParadoxInput splitParadoxInput(QByteArrayView input) {
    const qsizetype at = input.indexOf(kMemoMarker);
    if (at < 0) return {input.toByteArray(), std::nullopt};
    return {input.first(at).toByteArray(), input.sliced(at + kMemoMarker.size()).toByteArray()};
}

inline QByteArray joinParadoxInput(const QByteArray& db, const QByteArray& mb) {
    return db + kMemoMarker.toByteArray() + mb;
}

}  // namespace zachet::fuzz
