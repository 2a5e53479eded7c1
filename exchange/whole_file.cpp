/*
 * Passes the bytes through QSaveFile and turns a failed open, write or commit into one
 * ExchangeError.
 */
#include "exchange/whole_file.h"

#include "exchange/exchange_error.h"

#include <QSaveFile>

namespace zachet::exchange {

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // Until commit() succeeds, a file already at `path` keeps its old contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit())
        throw ExchangeError(QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString()));
}

}  // namespace zachet::exchange
