// Writing a file of the exchange formats whole or not at all.
#pragma once

#include <QByteArray>
#include <QString>

namespace zachet::exchange {

// Writes `bytes` to `path` beside it and renames it into place once it is complete, so that
// the file appears whole or not at all (QSaveFile). Throws ExchangeError naming the file.
void writeWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace zachet::exchange
