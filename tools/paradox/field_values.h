// Decoding the bytes of one field of a record into its value (the encodings are listed in
// paradox_format.h; the value types in paradox_table.h).
#pragma once

#include "tools/paradox/paradox_table.h"

#include <QByteArrayView>
#include <QVariant>

namespace zachet::paradox {

class MemoFile;
class TextDecoder;

// Integers, doubles and day numbers as stored, or nullopt when every byte is zero (empty).
std::optional<qint64> storedInteger(QByteArrayView bytes);
std::optional<double> storedDouble(QByteArrayView bytes);

struct ValueReader {
    const TextDecoder& text;
    const MemoFile* memo;  // null when the table has no blob field
    const QString& fileName;

    // The value of `field` from its bytes in row `row` (1-based, for messages); a null QVariant
    // when empty. Throws ParadoxError for a value that cannot be read.
    QVariant read(const ParadoxField& field, QByteArrayView bytes, int row) const;
};

}  // namespace zachet::paradox
