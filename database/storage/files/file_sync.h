// Making a written file, or a new name in a directory, survive a power cut.
#pragma once

#include "database/engine_private.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zachet::db {

// The text of errno.
inline QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// fsync of a file or a directory; false with errno set when it fails.
inline bool syncPath(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

}  // namespace zachet::db
