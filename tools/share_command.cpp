// share DIR GROUP: a database directory prepared for a lab whose Unix users share a group.

#include "database/database.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"
#include "tools/shared_directory.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zachet::admin {

namespace {

// A name is tried before a number, so a group actually called "1001" wins over the gid 1001. A
// number is taken even when the system has no name for it; groupName then prints the number.
gid_t groupOf(const QString& name) {
    if (const group* g = ::getgrnam(QFile::encodeName(name).constData())) return g->gr_gid;
    bool number = false;
    const uint gid = name.toUInt(&number);
    if (number) return gid_t(gid);
    fail(QStringLiteral("there is no group '%1' on this computer").arg(name));
}

// Gives `path` to the group `gid`, readable and writable by it (a folder searchable and setgid
// too); prints what it changed. Returns false, printing why, when the system refuses.
bool share(const QString& path, const QString& name, gid_t gid) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat looks at a link itself, while chown and chmod would follow it and change its target,
    // so links are left alone. A file that has gone since it was listed, such as a journal file
    // the engine removed, is no failure either.
    if (::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode)) return true;
    const bool folder = S_ISDIR(st.st_mode);
    // Bits are only added, never taken away: a file with 0640 becomes 0660, a folder with 0755
    // becomes 2775. The mask drops the file type that st_mode also carries.
    const mode_t wanted =
        (st.st_mode & 07777) | S_IRGRP | S_IWGRP | (folder ? (S_IXGRP | S_ISGID) : mode_t(0));
    QStringList changes;
    if (st.st_gid != gid) {
        // An owner of -1 tells chown to leave the owner as it is.
        if (::chown(native.constData(), uid_t(-1), gid) != 0) {
            err() << "  " << name << ": cannot give it to group " << groupName(gid) << ": "
                  << QString::fromLocal8Bit(std::strerror(errno)) << Qt::endl;
            return false;
        }
        changes << QStringLiteral("group %1 -> %2").arg(groupName(st.st_gid), groupName(gid));
    }
    // After the group: changing it may have cleared the setgid bit.
    struct stat now {};
    ::lstat(native.constData(), &now);
    // Compared with the mode as it is after chown. When nothing differs chmod is not called, so a
    // file that is already right passes even for a user who does not own it.
    if ((now.st_mode & 07777) != wanted) {
        if (::chmod(native.constData(), wanted) != 0) {
            err() << "  " << name
                  << ": cannot change its mode: " << QString::fromLocal8Bit(std::strerror(errno))
                  << Qt::endl;
            return false;
        }
    }
    // Compared with the mode from before chown, so a setgid bit that chown cleared and chmod put
    // back is not reported as a change.
    if ((st.st_mode & 07777) != wanted)
        changes << QStringLiteral("mode %1 -> %2").arg(modeText(st.st_mode), modeText(wanted));
    if (!changes.isEmpty())
        out() << "  " << name << ": " << changes.join(QStringLiteral(", ")) << Qt::endl;
    return true;
}

int runShare(const CommandLine& line) {
    const QStringList args = line.arguments();
    const gid_t gid = groupOf(args.at(1));
    // Read-only access is enough, since the database is used just to find the directory and its
    // files; the changes go through chown and chmod.
    const auto database = db::Database::openDirectory(args.at(0), db::Database::Access::ReadOnly);
    const QString dir = database->directory();
    out() << "Sharing " << dir << " with group " << groupName(gid) << ":" << Qt::endl;
    int refused = 0;
    // Each refusal adds 1 and the loop goes on, so the user sees every file that was refused, and
    // the others are already shared. Running it again with enough rights only has the rest to do.
    for (const QString& path : engineFiles(*database))
        refused +=
            !share(path, path == dir ? QStringLiteral(".") : QDir(dir).relativeFilePath(path), gid);
    if (refused > 0)
        fail(QStringLiteral("%1 files could not be given to group %2: run zachet-admin share as "
                            "root, or as the owner of the files while a member of the group")
                 .arg(refused)
                 .arg(groupName(gid)));
    out() << "Every member of group " << groupName(gid)
          << " can now use the tables; the files the programs make there take this group."
          << Qt::endl;
    return kExitOk;
}

}  // namespace

Command shareCommand() {
    return {QStringLiteral("share"),
            {QStringLiteral("share DIR GROUP")},
            QStringLiteral(
                "Prepare the database directory DIR for a lab whose Unix users share GROUP: the "
                "directory, each table, the files the engine keeps beside them (-wal, -shm, "
                "-lock) and the archive folder are given to GROUP and made readable and writable "
                "by it (the directory and the archive folder setgid, so that new files take "
                "GROUP), whoever made them. Prints what it changed. Run it as root or as the "
                "owner of the files."),
            {},
            2,
            2,
            runShare};
}

}  // namespace zachet::admin
