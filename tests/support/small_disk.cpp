/*
 * Mounts a size-limited tmpfs over a directory, so that a test can really run out of space or meet
 * a read-only file system. A failed mount does not throw: the reason is kept, filling then
 * refuses, and read-only falls back to permission bits. The destructor undoes whichever of the two
 * was done.
 */
#include "tests/support/small_disk.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zachet::testing {

namespace {
QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }
}  // namespace

SmallDisk::SmallDisk(const QString& path, qint64 bytes) : m_path(path) {
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) == 0)
        m_mounted = true;
    else
        m_error = QStringLiteral("cannot mount a tmpfs on '%1' (%2)").arg(path, lastError());
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH lets the unmount succeed even while a file on the disk is still open.
    if (m_mounted) ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    if (m_permissionsTaken) ::chmod(QFile::encodeName(m_path).constData(), 0755);
}

bool SmallDisk::fill() {
    if (!m_mounted) {
        m_error += QStringLiteral("; a full disk needs the tmpfs, so this test needs root");
        return false;
    }
    const int fd = ::open(QFile::encodeName(m_path + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_error = QStringLiteral("cannot make the filler: %1").arg(lastError());
        return false;
    }
    const QByteArray block(4096, 'x');
    // A successful write, even a partial one, keeps the size; a failed one halves it: 4096, 2048,
    // down to 1, then 0 ends the loop.
    for (qint64 chunk = block.size(); chunk > 0;) {
        if (::write(fd, block.constData(), size_t(chunk)) < 0) chunk /= 2;  // to the last byte
    }
    ::close(fd);
    return true;
}

bool SmallDisk::makeReadOnly() {
    const QByteArray native = QFile::encodeName(m_path);
    if (m_mounted) {
        if (::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0)
            return true;
        m_error = QStringLiteral("cannot remount '%1' read-only (%2)").arg(m_path, lastError());
        return false;
    }
    // Returns before the chmod, leaving the constructor's mount error as the reason.
    if (::geteuid() == 0) return false;  // root writes whatever the permissions say
    m_permissionsTaken = ::chmod(native.constData(), 0555) == 0;
    if (!m_permissionsTaken) m_error += QStringLiteral("; chmod failed: %1").arg(lastError());
    return m_permissionsTaken;
}

}  // namespace zachet::testing
