// A directory on a file system of its own, for the tests of a full disk and of a directory
// that cannot be written: a small tmpfs mounted on it for one test (the tests run as root;
// mounting is what lets root meet a full disk or a read-only directory at all).
//
// Without the right to mount (not root), a read-only directory falls back to taking the write
// permission away, which shows the same fault to a user who is not root; a full disk has no
// such fallback, and ready() is false with the reason in error().
#pragma once

#include <QString>

namespace zachet::testing {

class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` on the existing, empty directory `path`.
    SmallDisk(const QString& path, qint64 bytes);
    ~SmallDisk();  // unmounts, or gives the write permission back
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    const QString& error() const { return m_error; }

    // Fills the disk with a file of its own, to the last byte; false (error() says why) when
    // the disk is not mounted.
    bool fill();
    // Makes the directory read-only for this user: remounted read-only, or (not mounted) its
    // write permission taken away. False with error() when neither is possible.
    bool makeReadOnly();

private:
    QString m_path;
    QString m_error;
    bool m_mounted = false;
    bool m_permissionsTaken = false;
};

}  // namespace zachet::testing
