/*
 * Lists the files a database directory consists of and reports which of them the directory's group
 * could not use. sharingProblems takes the group of the directory itself as the one every path
 * from engineFiles must have, and words its findings with groupName and modeText. Nothing here
 * changes a file.
 */
#include "tools/shared_directory.h"

#include "database/archives.h"
#include "database/database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <grp.h>
#include <sys/stat.h>

namespace zachet::admin {

namespace {

// What a member of the group needs of a file or folder: to read and write it, a folder to
// search it too.
mode_t neededBits(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? (S_IRGRP | S_IWGRP | S_IXGRP) : (S_IRGRP | S_IWGRP);
}

}  // namespace

QString groupName(gid_t gid) {
    // getgrgid returns a buffer that the next call may overwrite, so the name is copied out at
    // once.
    const group* g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

QString modeText(mode_t mode) {
    // Four octal digits, padded with zeros: 0100664 with its file type gives "0664".
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

QStringList engineFiles(const db::Database& database) {
    QStringList files{database.directory()};
    for (const db::TableDefinition& t : db::allTables()) {
        const auto file = database.findTable(t.fileName);
        if (!file) continue;
        files << *file << db::filesBeside(*file);
    }
    const QString archive = db::archive::folderOf(database.directory());
    if (QFileInfo(archive).isDir()) {
        files << archive;
        // Hidden and system entries are included, at every depth, so that no file in the archive
        // folder is passed over.
        QDirIterator it(archive,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
    }
    return files;
}

QStringList sharingProblems(const db::Database& database, QString* group) {
    struct stat dir {};
    // Either bit, group-writable or setgid, counts as shared. On this early return *group is not
    // set.
    if (database.directory().isEmpty() ||
        ::stat(QFile::encodeName(database.directory()).constData(), &dir) != 0 ||
        !(dir.st_mode & (S_IWGRP | S_ISGID)))
        return {};
    *group = groupName(dir.st_gid);
    QStringList problems;
    for (const QString& path : engineFiles(database)) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
        const QString name = path == database.directory()
                                 ? QStringLiteral("the directory")
                                 : QDir(database.directory()).relativeFilePath(path);
        const QString now =
            QStringLiteral("group %1, mode %2").arg(groupName(st.st_gid), modeText(st.st_mode));
        // At most one line for each file: the mode is looked at only when the group is right.
        if (st.st_gid != dir.st_gid)
            problems << QStringLiteral("%1 (%2) is not in group %3").arg(name, now, *group);
        else if ((st.st_mode & neededBits(st)) != neededBits(st))
            problems << QStringLiteral("%1 (%2) cannot be written by the group").arg(name, now);
    }
    return problems;
}

}  // namespace zachet::admin
