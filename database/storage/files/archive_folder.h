// The archive folder while copies are written into it (archives.h, table_archive.cpp).
//
// A copy is written under a ".part" name and renamed when it is complete; a program killed
// meanwhile leaves its ".part" (and what SQLite kept beside it) behind. Whoever writes a copy
// holds the folder's lock for the whole of it, so that at most one copy is written at a time,
// and sweeps the folder of such leftovers first: while it holds the lock no other copy is under
// way, so every ".part" there is a dead one. `zachet-admin archives` sweeps as well, when it
// can have the lock at once. The lock is flock() on the folder itself, which the system drops
// with its process (even on SIGKILL) and which puts no file into the folder; SQLite never locks
// a folder, so the descriptor takes nothing from SQLite when it is closed.
#pragma once

#include "database/engine_private.h"

#include <QString>

namespace zachet::db::archive {

class FolderLock {
public:
    // Takes the lock of `folder`, waiting for at most `waitMs` (0: not at all). Check isHeld().
    FolderLock(const QString& folder, int waitMs);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool isHeld() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// Removes every unfinished copy (a ".part" file, with the files beside it) from `folder`; the
// caller holds its lock. Returns how many it removed.
int removeUnfinished(const QString& folder);

}  // namespace zachet::db::archive
