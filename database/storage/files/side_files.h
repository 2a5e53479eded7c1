// The owner, group and mode of the files the engine makes beside a table file.
//
// In a directory shared by a lab's Unix users (zachet-admin share), every user of the group
// must be able to write every file of a table: the table file, its -wal and -shm (SQLite's),
// its -lock (lock_file.h) and the archive folder with its copies (archives.h). A file that a
// program makes is its user's, with that user's primary group (unless the directory is setgid)
// and the mode the user's umask leaves: the first user to open a table would then lock every
// other user out of it. So each file the engine makes beside a table is given the table file's
// group and permissions as soon as it is made, whoever makes it (a folder also gets the search
// bits that go with its read bits, and keeps the setgid bit it inherits); a root process also
// gives it the table file's owner, as SQLite does with the -wal and -shm. What the system does
// not allow (another user's file; a group this user is not in) is left as it is: zachet-admin
// check reports it, and zachet-admin share mends it. The -wal, -shm and -lock are made so
// before SQLite or the lock file would make them (makeBeside), since two candidates who start
// at once would otherwise meet one made a moment ago, still with its maker's umask.
#pragma once

#include "database/engine_private.h"

#include <QString>

struct stat;

namespace zachet::db {

// Gives the file or folder at `path` (or the open file `fd`, when not negative) the owner (for
// root), group and permissions of `table`, the status of the table file it belongs to. Never
// throws; what cannot be changed stays.
void takeTableOwnership(const QString& path, const struct ::stat& table, int fd = -1);
// The same with the status of the file at `tablePath`; nothing when it cannot be read.
void takeTableOwnership(const QString& path, const QString& tablePath, int fd = -1);

// Makes the file `tablePath` + `suffix` (an empty -wal, -shm or -lock) when it is not there,
// already with the table file's owner, group and permissions when it appears: it is made under
// another name, given them, and linked in, so that no other program ever finds it with this
// user's umask (and opens it only for reading, as SQLite does with a -wal or -shm it may not
// write). Never throws; a file it cannot make is left for its user to make.
void makeBeside(const QString& tablePath, const char* suffix);

}  // namespace zachet::db
