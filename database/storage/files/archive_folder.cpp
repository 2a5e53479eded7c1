/*
 * Takes an advisory lock on a folder by polling its descriptor until a deadline, and deletes the
 * partial copies there, which relies on the caller already holding that lock.
 */
#include "database/storage/files/archive_folder.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zachet::db::archive {

FolderLock::FolderLock(const QString& folder, int waitMs) {
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        // The deadline is checked after an attempt, so a wait of 0 still tries once; an error
        // other than a lock held elsewhere gives up immediately.
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return;
        QThread::msleep(5);
    }
}

FolderLock::~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);  // releases the lock
}

int removeUnfinished(const QString& folder) {
    const QDir dir(folder);
    int removed = 0;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // "test-0012-20261222-113005.db.part", and its "-lock", "-wal", ... beside it
        if (name.endsWith(QLatin1String(".part")))
            removed += QFile::remove(dir.filePath(name));
        else if (name.contains(QLatin1String(".part-")))
            QFile::remove(dir.filePath(name));
    }
    return removed;
}

}  // namespace zachet::db::archive
