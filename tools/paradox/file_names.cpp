/*
 * Returns the path of the first listed file, hidden ones included, whose whole name matches,
 * spelled as it is on disk.
 */
#include "tools/paradox/file_names.h"

#include <QDir>

namespace zachet::paradox {

std::optional<QString> findFileIgnoringCase(const QString& directory, const QString& fileName) {
    const QDir dir(directory);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return std::nullopt;
}

}  // namespace zachet::paradox
