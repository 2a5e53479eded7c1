// The file system calls of the files engine that fail on a failing disk although the program is
// sound: renaming a file, removing one, and syncing a file or a directory. The engine makes
// them through here, so that a fault-injection test can make each fail as the system would (the
// locks have the same seam, LockFile::setSetLockCall); nothing else ever sets them.
//
// A backup, a restore and an archive copy rename, remove and sync through these calls; what is
// only read, and what SQLite itself writes and syncs, is not covered.
#pragma once

#include "database/engine_private.h"

#include <QString>

namespace zachet::db {

// The text of errno.
QString systemError();

class FileCalls {
public:
    using Rename = int (*)(const char* from, const char* to);
    using Unlink = int (*)(const char* path);
    using Sync = int (*)(int fd);

    // rename(2), unlink(2) and fsync(2) unless a test has set another call: each returns 0, or
    // -1 with errno set.
    static int rename(const QString& from, const QString& to);
    static int unlink(const QString& path);
    static int sync(int fd);

    // Each sets the call in use (a null call: the system's again) and returns the call that was
    // in use.
    static Rename setRenameCall(Rename call);
    static Unlink setUnlinkCall(Unlink call);
    static Sync setSyncCall(Sync call);
};

// Syncs the file or directory at `path` (open and FileCalls::sync), so that what was written
// to it, or a new name in it, survives a power cut; false with errno set when it fails.
bool syncPath(const QString& path);

}  // namespace zachet::db
