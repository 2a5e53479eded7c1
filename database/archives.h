// The archive of a database directory: complete copies of tables, kept before the tables are
// emptied or replaced, so that no result and no question bank is lost to one command.
//
// The copies live in the folder "archive" of the database directory, one table file each,
// named after the table, the copy's number and the moment it was made:
//
//   archive/test-0012-20261222-113005.db   copy 12: the results journal as it was at 11:30:05
//   archive/que-0013-20261222-114210.db    copy 13: the question bank a minute later
//
// The number orders the copies: the engine gives each copy one more than the highest in the
// folder, whatever the clock says (a computer whose battery is flat may think it is the year
// 2000); the date is there for people to read. Names without a number, as earlier versions
// gave them ("test-20261222-113005.db", "que-20261222-114210-2.db" for a second copy in the
// same second), are older than every numbered copy, and come in the order of their dates.
//
// An archive file is an ordinary table file (table_file_format.h) and opens like any table of
// a Database on the archive folder. Files being written carry a ".part" suffix until they are
// complete and synced; they are never listed, and those a killed program left are removed by
// the next copy or by sweep() (storage/files/archive_folder.h).
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace zachet::db::archive {

inline constexpr char kFolder[] = "archive";

struct ArchiveFile {
    QString path;        // absolute
    QString fileName;    // "test-0012-20261222-113005.db"
    QString stem;        // the table's name without its extension: "test"
    QDateTime made;      // local time, from the name
    qint64 number = 0;   // the copy's number; 0 in a name an earlier version gave
    int sameSecond = 1;  // in such a name: orders the copies of one table made within a second
};

// "<stem>-<number, 4 digits or more>-YYYYMMDD-HHMMSS.db" for `tableName` ("test.DB" gives
// "test-...db").
QString fileName(const QString& tableName, qint64 number, const QDateTime& made);
// The number the next copy in the archive folder of `directory` gets: one more than the highest.
qint64 nextNumber(const QString& directory);
// The archive file that `fileName` names; nullopt for any other name.
std::optional<ArchiveFile> parse(const QString& fileName);
// The archive folder of the database directory `directory`.
QString folderOf(const QString& directory);
// The archives in the archive folder of `directory`, newest first; with `tableName`, only
// that table's ("test.db" lists the test-*.db files).
QList<ArchiveFile> list(const QString& directory, const QString& tableName = QString());

// Removes the unfinished copies that killed programs left in the archive folder of
// `directory`, unless a copy is being written into it at this moment. Returns how many.
int sweep(const QString& directory);

// The clock that dates new copies: QDateTime::currentDateTime unless a test sets another.
// Returns the one that was in use.
using Clock = QDateTime (*)();
Clock setClock(Clock clock);
QDateTime now();

}  // namespace zachet::db::archive
