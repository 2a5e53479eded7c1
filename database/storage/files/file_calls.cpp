/*
 * Routes renames, removals and syncs through three process-wide function pointers that start as
 * the system's calls. syncPath() goes through FileCalls::sync() too, so a replaced sync call also
 * decides its result.
 */
#include "database/storage/files/file_calls.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace zachet::db {

namespace {

FileCalls::Rename renameCall = &::rename;
FileCalls::Unlink unlinkCall = &::unlink;
FileCalls::Sync syncCall = &::fsync;

}  // namespace

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

int FileCalls::rename(const QString& from, const QString& to) {
    // The encoded names are temporaries that live until the call returns, so the callee must not
    // keep the pointers.
    return renameCall(QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
}

int FileCalls::unlink(const QString& path) {
    return unlinkCall(QFile::encodeName(path).constData());
}

int FileCalls::sync(int fd) { return syncCall(fd); }

FileCalls::Rename FileCalls::setRenameCall(Rename call) {
    // The pointer is never left null, so rename() calls it unchecked; passing the returned value
    // back restores the earlier call.
    return std::exchange(renameCall, call ? call : &::rename);
}

FileCalls::Unlink FileCalls::setUnlinkCall(Unlink call) {
    return std::exchange(unlinkCall, call ? call : &::unlink);
}

FileCalls::Sync FileCalls::setSyncCall(Sync call) {
    return std::exchange(syncCall, call ? call : &::fsync);
}

bool syncPath(const QString& path) {
    // A directory can only be opened read-only, and fsync needs no write access.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = FileCalls::sync(fd) == 0;
    // close() may overwrite errno, which callers read through systemError() after a failed sync.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

}  // namespace zachet::db
