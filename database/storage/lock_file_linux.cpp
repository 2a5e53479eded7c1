#include "database/storage/lock_file.h"

#include "database/error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zachet::db {

namespace {

int setLockOfTheSystem(int fd, struct ::flock* request) {
    return ::fcntl(fd, F_OFD_SETLK, request);
}

LockFile::SetLockCall setLockCall = &setLockOfTheSystem;

// A request for one byte of the lock file.
struct flock request(short type, std::int64_t byte) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(byte);
    fl.l_len = 1;
    fl.l_pid = 0;  // required for OFD locks
    return fl;
}

}  // namespace

LockFile::SetLockCall LockFile::setSetLockCall(SetLockCall call) {
    return std::exchange(setLockCall, call ? call : &setLockOfTheSystem);
}

LockFile::LockFile(const QString& tablePath, const QString& tableName) : m_tableName(tableName) {
    const QByteArray path = QFile::encodeName(tablePath + QStringLiteral("-lock"));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0 && (errno == EACCES || errno == EROFS)) {
        m_readOnlyBecause = errno;
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);  // can still share the table
    }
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
    struct flock fl = request(type, byte);
    if (setLockCall(m_fd, &fl) == 0) return true;
    const int error = errno;
    if (error == EAGAIN || error == EACCES) return false;  // another holder has it
    fail(byte, error);
}

void LockFile::fail(std::int64_t byte, int error) const {
    QString why = QString::fromLocal8Bit(std::strerror(error));
    // An exclusive lock on a descriptor open only for reading fails with EBADF: say why the
    // file could not be opened for writing.
    if (error == EBADF && m_readOnlyBecause != 0)
        why = QStringLiteral("%1 (its lock file can only be read by this user)")
                  .arg(QString::fromLocal8Bit(std::strerror(m_readOnlyBecause)));
    if (byte == kTableByte)
        throwEngineError(QStringLiteral("Cannot lock table '%1': %2").arg(m_tableName, why));
    throwEngineError(
        QStringLiteral("Cannot lock row %1 of table '%2': %3").arg(byte - 1).arg(m_tableName, why));
}

bool LockFile::tryShared(std::int64_t byte) { return tryLock(F_RDLCK, byte); }

bool LockFile::tryExclusive(std::int64_t byte) { return tryLock(F_WRLCK, byte); }

void LockFile::unlock(std::int64_t byte) noexcept {
    struct flock fl = request(F_UNLCK, byte);
    (void)setLockCall(m_fd, &fl);  // a failure leaves the lock to be released with the file
}

}  // namespace zachet::db
