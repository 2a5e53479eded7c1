#include "database/storage/lock_file.h"

#include "database/error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zachet::db {

LockFile::LockFile(const QString& tablePath, const QString& tableName) {
    const QByteArray path = QFile::encodeName(tablePath + QStringLiteral("-lock"));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0 && (errno == EACCES || errno == EROFS))
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);  // can still share the table
    if (m_fd < 0)
        throwEngineError(QStringLiteral("Cannot open the lock file of table '%1': %2")
                             .arg(tableName, QString::fromLocal8Bit(std::strerror(errno))));
    // Give the lock file the table's own permissions, so that every user who may write the
    // table may also lock it (as SQLite does with its journal files).
    struct stat table {
    }, lock{};
    if (::stat(QFile::encodeName(tablePath).constData(), &table) == 0 &&
        ::fstat(m_fd, &lock) == 0 && lock.st_uid == ::geteuid() &&
        (lock.st_mode & 0777) != (table.st_mode & 0777))
        (void)::fchmod(m_fd, table.st_mode & 0777);
}

LockFile::~LockFile() {
    if (m_fd >= 0) ::close(m_fd);  // releases every lock of this description
}

bool LockFile::tryLock(short type, std::int64_t byte) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(byte);
    fl.l_len = 1;
    fl.l_pid = 0;  // required for OFD locks
    if (::fcntl(m_fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EAGAIN || errno == EACCES || errno == EBADF) return false;
    return false;
}

bool LockFile::tryShared(std::int64_t byte) { return tryLock(F_RDLCK, byte); }

bool LockFile::tryExclusive(std::int64_t byte) { return tryLock(F_WRLCK, byte); }

void LockFile::unlock(std::int64_t byte) { tryLock(F_UNLCK, byte); }

}  // namespace zachet::db
