// Paradox file names are not case-sensitive (QUE.DB, que.db and Que.Db are one table, its memo
// file QUE.MB or que.mb); on Linux they are found by comparing directory entries.
#pragma once

#include <QString>
#include <optional>

namespace zachet::paradox {

// The path of the file in `directory` named `fileName` in any letter case, if there is one.
std::optional<QString> findFileIgnoringCase(const QString& directory, const QString& fileName);

}  // namespace zachet::paradox
