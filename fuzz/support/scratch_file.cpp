/*
 * Makes a temporary directory on construction, then rewrites one file in it for each input and
 * stamps it with a later time than the write before; a failed open, write or stamp aborts the
 * process.
 */
#include "fuzz/support/scratch_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace zachet::fuzz {
namespace {

QString scratchRoot() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

[[noreturn]] void fail(const char* what, const QString& path) {
    std::fprintf(stderr, "fuzz: %s %s\n", what, qPrintable(path));
    std::abort();
}

}  // namespace

// m_dir is declared before m_path, so the directory exists by the time the path is built inside
// it.
ScratchFile::ScratchFile(const QString& name)
    : m_dir(scratchRoot() + QStringLiteral("/zachet-fuzz-XXXXXX")), m_path(m_dir.filePath(name)) {
    if (!m_dir.isValid()) fail("no scratch directory in", scratchRoot());
}

void ScratchFile::write(const QByteArray& bytes) {
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write", m_path);
    // Closing flushes the buffered bytes; done after the stamp, it would move the modification
    // time again.
    file.close();
    // Whole seconds from 2001 on, one more for each write.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {978307200 + ++m_writes, 0}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(m_path).constData(), times, 0) != 0)
        fail("cannot set the time of", m_path);
}

}  // namespace zachet::fuzz
