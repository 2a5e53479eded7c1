// Keeping copies of whole tables in an archive folder (archives.h), before the examiner empties
// the results journal or an import replaces the question bank.
//
// A copy is written under a ".part" name, synced, renamed to its final name and the folder
// synced, so that a copy that is listed is complete and on disk, and a copy that failed half way
// (disk full, no permission, a failing disk) leaves nothing behind. A directory's table is
// copied by SQLite's VACUUM INTO of its file, a consistent snapshot even while other programs
// write; a storage whose tables are no files (a server) hands over the rows it read, which go
// into a table file of a folder of the user's. Copies are written one at a time under the
// folder's lock, numbered by the engine (archives.h), and what killed copies left is removed
// first (archive_folder.h); the folder and the copies take the table file's group and
// permissions (side_files.h).
#pragma once

#include "database/engine_private.h"

#include "database/storage/storage.h"

#include <QString>

namespace zachet::db {

// Copies the table file at `path` (the table `tableName` of the database directory
// `directory`) into that directory's archive folder and returns the copy's path. When it
// cannot, throws "Cannot keep a copy of table 'X' in the archive: <why><note>".
QString archiveTableFile(const QString& directory, const QString& tableName, const QString& path,
                         const QString& note = QString());

// The ArchiveWriter of a storage without table files (storage.h): writes `table` into a new
// table file in <data>/zachet/<description>/archive, the user's folder for that storage.
QString archiveRows(const QString& description, const QString& tableName, const TableRows& table);

}  // namespace zachet::db
