// A database directory that the Unix users of a lab share through one group: which of the
// engine's files a member of that group could not write (check), and giving them to the group
// (share).
//
// The files are the directory itself, each table file with the files the engine keeps beside
// it (-wal, -shm, -journal, -lock) and the archive folder with everything in it. For the group
// to work in the directory, each must belong to the group and be readable and writable by it
// (a folder searchable too); the directory is also setgid, so that a file made in it by any
// means belongs to the group at once.
#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace zachet::db {
class Database;
}

namespace zachet::admin {

// The paths of the engine's files in the directory of `database`, the directory first.
QStringList engineFiles(const db::Database& database);

// "users" for the gid, or its number when the system has no name for it.
QString groupName(gid_t gid);
// The permission bits of `mode` in octal, as chmod takes them: "0664", "2775".
QString modeText(mode_t mode);

// For a directory shared with a group (group-writable or setgid): a line for each engine file
// that a member of the directory's group could not write, and in *group the group's name.
// Empty for a directory that is not shared, or whose files are all right.
QStringList sharingProblems(const db::Database& database, QString* group);

}  // namespace zachet::admin
