// The archive of a database directory: complete copies of tables, kept before the tables are
// emptied or replaced, so that no result and no question bank is lost to one command.
//
// The copies live in the folder "archive" of the database directory, one table file each,
// named after the table and the moment it was made:
//
//   archive/test-20261222-113005.db      the results journal as it was at 11:30:05
//   archive/que-20261222-114210-2.db     a second copy of the question bank in that second
//
// An archive file is an ordinary table file (table_file_format.h) and opens like any table of
// a Database on the archive folder. Files being written carry a ".part" suffix until they are
// complete and synced; they are never listed.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace zachet::db::archive {

inline constexpr char kFolder[] = "archive";

struct ArchiveFile {
    QString path;      // absolute
    QString fileName;  // "test-20261222-113005.db"
    QString stem;      // the table's name without its extension: "test"
    QDateTime made;    // local time, from the name
    int sequence = 1;  // orders the copies of one table made within one second
};

// "<stem>-YYYYMMDD-HHMMSS.db" for `tableName` ("test.DB" gives "test-...db"); with a
// `sequence` above 1, "-<sequence>" before the extension.
QString fileName(const QString& tableName, const QDateTime& made, int sequence = 1);
// The archive file that `fileName` names; nullopt for any other name.
std::optional<ArchiveFile> parse(const QString& fileName);
// The archive folder of the database directory `directory`.
QString folderOf(const QString& directory);
// The archives in the archive folder of `directory`, newest first; with `tableName`, only
// that table's ("test.db" lists the test-*.db files).
QList<ArchiveFile> list(const QString& directory, const QString& tableName = QString());

}  // namespace zachet::db::archive
