/*
 * Gives files beside a table the table file's group and permissions, and creates missing ones so
 * that they carry these from the moment their name exists. makeBeside prepares a temporary file,
 * passes its descriptor to takeTableOwnership and only then links it to the final name. Failures
 * are ignored on purpose, since the caller can still go on with whatever file is there.
 */
#include "database/storage/files/side_files.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zachet::db {

void takeTableOwnership(const QString& path, const struct ::stat& table, int fd) {
    const QByteArray native = QFile::encodeName(path);
    struct stat now {};
    if ((fd >= 0 ? ::fstat(fd, &now) : ::stat(native.constData(), &now)) != 0) return;
    const bool root = ::geteuid() == 0;
    // An owner of -1 tells chown to leave the owner as it is, which is what a process without root
    // rights needs.
    const uid_t owner = root ? table.st_uid : uid_t(-1);
    if ((root && now.st_uid != table.st_uid) || now.st_gid != table.st_gid)
        (void)(fd >= 0 ? ::fchown(fd, owner, table.st_gid)
                       : ::chown(native.constData(), owner, table.st_gid));
    mode_t mode = table.st_mode & 0666;
    // For a table of mode 0660, the read bits 0440 shifted by two give 0110, so the folder gets
    // 0770.
    if (S_ISDIR(now.st_mode)) {
        // A folder's search bits go with its read bits; the setgid bit it was made with stays.
        mode |= (mode & 0444) >> 2;
        mode |= now.st_mode & S_ISGID;
    }
    // Changing the group may have cleared the setgid bit: set the mode after it.
    if ((now.st_mode & 07777) != mode || now.st_gid != table.st_gid)
        (void)(fd >= 0 ? ::fchmod(fd, mode) : ::chmod(native.constData(), mode));
}

void takeTableOwnership(const QString& path, const QString& tablePath, int fd) {
    struct stat table {};
    if (::stat(QFile::encodeName(tablePath).constData(), &table) == 0)
        takeTableOwnership(path, table, fd);
}

void makeBeside(const QString& tablePath, const char* suffix) {
    const QByteArray target = QFile::encodeName(tablePath + QLatin1String(suffix));
    struct stat table {
    }, there{};
    if (::lstat(target.constData(), &there) == 0 ||
        ::stat(QFile::encodeName(tablePath).constData(), &table) != 0)
        return;
    // The temporary name is in the table's own directory because a hard link cannot cross file
    // systems.
    QByteArray temporary = QFile::encodeName(
        QFileInfo(tablePath).absolutePath() + QStringLiteral("/.") +
        QFileInfo(tablePath).fileName() + QLatin1String(suffix) + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    takeTableOwnership(QFile::decodeName(temporary), table, fd);
    ::close(fd);
    (void)::link(temporary.constData(), target.constData());  // fails when one came meanwhile
    ::unlink(temporary.constData());
}

}  // namespace zachet::db
