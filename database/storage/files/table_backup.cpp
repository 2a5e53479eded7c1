// Backing a directory's tables up and putting them back.
//
// A backup is one SQLite file per table, written by SQLite's online backup API from a
// connection that reads the table as it stands at one moment, its -wal included, even while
// programs write it. The copy is then put in the rollback journal mode (DELETE): it has no -wal
// of its own and is whole as a single file, which can be copied, hashed and checked alone.
//
// A restore holds the tables exclusively (the lock on the table's byte that emptying takes,
// lock_file.h), so no view of any program has them open and none can open them meanwhile. Each
// table is first kept as it is (keepTable) and then, in restoreTables():
//
// 1. every backup file is copied beside its table under a hidden name (".test.db.restoring"),
//    synced, and read as the engine reads a table file (table_file_check.h): only a copy the
//    engine accepts goes on. Each table file that is there is copied too (".test.db.replaced"),
//    synced, to be put back should the restore fail later. A failure here removes the copies
//    made and changes no table;
// 2. only then is each table replaced: its -wal, -shm and -journal are moved beside the copy of
//    the replaced file (no journal of the old file may ever be replayed into the new one:
//    table_file_check.h says what that does), the restoring copy is renamed over it, and at the
//    end the directory is synced. When any of that fails, every table replaced so far is put
//    back, by renaming the copy of its old file over it and moving its journal back: a restore
//    that fails, at any step, leaves every table as it was. Only when putting back fails too
//    (a disk failing twice) does the message name the tables that were left replaced;
// 3. the copies of the replaced files and their journals are removed. A removal that fails
//    leaves a hidden file that the next restore removes; the restore itself is done.
//
// A crash at any moment leaves every table whole, the old file or the new one. Between the
// moving of a -wal and the rename, the old file stands without the changes its -wal held; the
// copy that keepTable made holds them (it was read through that -wal, or the -wal was kept with
// the file), which is why the tables are kept first.
//
// Programs that are running keep idle readers of a table open without holding its lock
// (DirectoryStorage's reader cache); such a reader sees the file replaced and opens the new one.
// Closing its connection to the old file leaves the new file's -wal and -shm alone, though they
// bear the names of the old one's: SQLite sees that its file has moved and neither checkpoints
// nor deletes them (tst_storage tries it).
//
// Files handed to open()/read() here are never open in SQLite in this process at that moment:
// closing another descriptor of a file would drop SQLite's locks on it (table_file_check.h).
// Every rename, removal and sync goes through FileCalls (file_calls.h), where the tests make
// each fail.

#include "database/error.h"
#include "database/storage/files/directory_storage.h"
#include "database/storage/files/file_calls.h"
#include "database/storage/files/lock_file.h"
#include "database/storage/files/side_files.h"
#include "database/storage/files/sqlite_db.h"
#include "database/storage/files/sqlite_file.h"
#include "database/storage/files/table_file_check.h"
#include "database/storage/files/table_file_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zachet::db {

namespace {

using table_file::beside;
using table_file::kJournalSuffixes;

[[noreturn]] void failSystem(const QString& tableName, const QString& what) {
    throwEngineError(QStringLiteral("Table '%1': %2: %3").arg(tableName, what, systemError()));
}

// fsync of a file or a directory; throws when it fails.
void syncOrFail(const QString& path, const QString& tableName) {
    if (!syncPath(path)) failSystem(tableName, QStringLiteral("cannot sync '%1'").arg(path));
}

bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= put;
    }
    return true;
}

// Copies the file `from` into the new file `to` and syncs it; on failure nothing is left of
// `to`.
void copyFile(const QString& from, const QString& to, const QString& tableName) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) failSystem(tableName, QStringLiteral("cannot read '%1'").arg(from));
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        failSystem(tableName, QStringLiteral("cannot write '%1'").arg(to));
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        ok = got >= 0 && writeAll(out, buffer, got);
        if (!ok || got == 0) break;
    }
    ok = ok && FileCalls::sync(out) == 0;
    const int saved = errno;
    ::close(in);
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        FileCalls::unlink(to);
        errno = saved;
        failSystem(tableName, QStringLiteral("cannot copy '%1' to '%2'").arg(from, to));
    }
}

void removeIfThere(const QString& path, const QString& tableName) {
    if (FileCalls::unlink(path) != 0 && errno != ENOENT)
        failSystem(tableName, QStringLiteral("cannot remove '%1'").arg(path));
}

void renameOrFail(const QString& from, const QString& to, const QString& tableName) {
    if (FileCalls::rename(from, to) != 0)
        failSystem(tableName, QStringLiteral("cannot rename '%1' to '%2'").arg(from, to));
}

// Writes the table read through `source` into the new file `destination`, in the rollback
// journal mode, synced; on failure nothing is left of it.
void writeCopy(sqlite3* source, const QString& tableName, const QString& destination) {
    if (QFileInfo::exists(destination))
        throwEngineError(QStringLiteral("Table '%1' is not backed up: '%2' exists already")
                             .arg(tableName, destination));
    SqliteDb copy;
    int rc = copy.open(QFile::encodeName(destination), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                 ? SQLITE_OK
                 : SQLITE_CANTOPEN;
    if (rc == SQLITE_OK) {
        if (sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source, "main")) {
            sqlite3_backup_step(backup, -1);
            rc = sqlite3_backup_finish(backup);
        } else {
            rc = sqlite3_errcode(copy.get());
        }
    }
    // The source's WAL mode came along in the header: the copy becomes one file, whole alone.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(copy.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    const QString why = copy.why();
    const bool full =
        copy.get() && ((rc & 0xff) == SQLITE_FULL || sqlite3_system_errno(copy.get()) == ENOSPC);
    if (copy.close() != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_ERROR;
    if (rc != SQLITE_OK) {
        QFile::remove(destination);
        for (const char* suffix : kJournalSuffixes) QFile::remove(beside(destination, suffix));
        throwEngineError(
            QStringLiteral("Table '%1' is not backed up into '%2': %3")
                .arg(tableName, destination, full ? QStringLiteral("the disk is full") : why));
    }
    syncOrFail(destination, tableName);
}

QString heldKey(const QString& tableName) { return tableName.toLower(); }

// The hold of holdTables(): one exclusive lock on each table's byte.
class DirectoryHold final : public TableHold {
public:
    explicit DirectoryHold(std::set<QString>* held) : m_held(held) {}
    ~DirectoryHold() override {
        for (const QString& key : m_keys) m_held->erase(key);
    }
    void add(const QString& key, std::unique_ptr<LockFile> lock) {
        m_keys << key;
        m_held->insert(key);
        m_locks.push_back(std::move(lock));
    }

private:
    std::set<QString>* m_held;
    QStringList m_keys;
    std::vector<std::unique_ptr<LockFile>> m_locks;
};

// One table of a restore: the copy of the backup's table beside it, the copy of the file it
// replaces, and how far the replacing went (the header's steps).
struct Replacement {
    QString tableName;
    QString path;          // the table's file, there or not yet
    QString copy;          // the backup's table, until it is renamed over `path`
    QString replaced;      // a copy of the file at `path`, to put back, and where its journal goes
    bool hadFile = false;  // there was a file at `path` (and so a copy at `replaced`)
    QStringList journalsMoved;  // the suffixes of the journal files moved beside `replaced`
    bool renamed = false;       // `copy` is now at `path`

    // Removes the files this restore made, once it is over: the copy of the backup's table,
    // and the copy of the replaced file with the journal moved beside it unless they are all
    // that is left of the old table (a restore that could not put it back). What fails to go
    // is left, hidden, for the next restore to remove.
    void removeCopies() const {
        FileCalls::unlink(copy);
        if (hadFile && !renamed && journalsMoved.isEmpty()) FileCalls::unlink(replaced);
    }
    // The copy of the replaced file and its journal, once every table is replaced.
    void removeReplaced() const {
        if (hadFile) FileCalls::unlink(replaced);
        for (const char* suffix : kJournalSuffixes) FileCalls::unlink(beside(replaced, suffix));
    }
    // Step 2 for this table.
    void replace() {
        for (const char* suffix : kJournalSuffixes) {
            if (!QFileInfo::exists(beside(path, suffix))) continue;
            renameOrFail(beside(path, suffix), beside(replaced, suffix), tableName);
            journalsMoved << QLatin1String(suffix);
        }
        renameOrFail(copy, path, tableName);
        renamed = true;
    }
    // Undoes replace() as far as it went; throws when that fails.
    void putBack() {
        if (renamed) {
            if (hadFile)
                renameOrFail(replaced, path, tableName);
            else
                removeIfThere(path, tableName);
            renamed = false;
        }
        while (!journalsMoved.isEmpty()) {
            const QByteArray suffix = journalsMoved.last().toLatin1();
            renameOrFail(beside(replaced, suffix.constData()), beside(path, suffix.constData()),
                         tableName);
            journalsMoved.removeLast();
        }
    }
};

QStringList namesOf(const QList<Replacement>& replacements, bool renamed) {
    QStringList names;
    for (const Replacement& r : replacements)
        if (r.renamed == renamed) names << r.tableName;
    return names;
}

}  // namespace

std::unique_ptr<TableHold> DirectoryStorage::holdTables(const QStringList& tableNames) {
    const auto refuse = [this](const QString& name) {
        throwEngineError(QStringLiteral("Table '%1' is open in another program; close every "
                                        "program that uses directory '%2' first")
                             .arg(name, m_directory));
    };
    for (const QString& name : tableNames) checkWritable(name);
    // Looked at first without making a lock file, so that a refusal leaves no file behind.
    for (const QString& name : tableNames)
        if (tableHeldOpen(existingOrNewPath(name))) refuse(name);
    auto hold = std::make_unique<DirectoryHold>(&m_held);
    for (const QString& name : tableNames) {
        auto lock = std::make_unique<LockFile>(existingOrNewPath(name), name);
        if (!lock->tryExclusive(LockFile::kTableByte)) refuse(name);
        hold->add(heldKey(name), std::move(lock));
    }
    return hold;
}

void DirectoryStorage::checkHeld(const QString& tableName, const QString& what) const {
    checkWritable(tableName);
    if (m_held.count(heldKey(tableName)) == 0)
        throwEngineError(QStringLiteral("Table '%1' is not %2: it is not held exclusively")
                             .arg(tableName, what));
}

void DirectoryStorage::backupTable(const QString& tableName, const QString& destination) {
    const QString path = resolve(tableName);
    const bool held = m_held.count(heldKey(tableName)) > 0;
    SqliteFile source(path, tableName, definitionOf(tableName),
                      held ? FileAccess::WriteExclusively : access());
    if (!source.notAccepted().isEmpty())
        throwEngineError(
            QStringLiteral("Table '%1' is not backed up: %2").arg(tableName, source.notAccepted()));
    writeCopy(source.db(), tableName, destination);
}

KeptAs DirectoryStorage::keepTable(const QString& tableName, const QString& directory) {
    checkHeld(tableName, QStringLiteral("kept"));
    m_readers.clear();  // no connection of ours stays on a file that is copied below
    const QString path = existingOrNewPath(tableName);
    if (!QFileInfo::exists(path)) return KeptAs::Nothing;
    const QString target = QDir(directory).filePath(tableName);
    bool accepted = false;
    try {
        accepted =
            checkTableFile(path, tableName, definitionOf(tableName), true).notAccepted.isEmpty();
    } catch (const DatabaseError&) {
        // refused: a damaged file, a journal beside it that the engine refuses, ...
    }
    const KeptAs kept = accepted ? KeptAs::Copy : KeptAs::AsItWas;
    if (accepted) {
        backupTable(tableName, target);
    } else {
        // Kept byte for byte, with its journal files: nothing of it is read as a table.
        copyFile(path, target, tableName);
        for (const char* suffix : kJournalSuffixes)
            if (QFileInfo::exists(beside(path, suffix)))
                copyFile(beside(path, suffix), beside(target, suffix), tableName);
    }
    syncOrFail(directory, tableName);
    return kept;
}

void DirectoryStorage::restoreTables(const QStringList& tableNames,
                                     const QString& backupDirectory) {
    for (const QString& name : tableNames) checkHeld(name, QStringLiteral("restored"));
    m_readers.clear();
    const QString unchanged =
        QStringLiteral("; no table of directory '%1' was replaced").arg(m_directory);
    QList<Replacement> replacements;
    const auto removeCopies = [&replacements] {
        for (const Replacement& r : replacements) r.removeCopies();
    };
    // 1. Every copy made, synced and accepted before any table is touched.
    try {
        for (const QString& name : tableNames) {
            Replacement r;
            r.tableName = name;
            r.path = existingOrNewPath(name);
            const auto hidden = [&](const char* what) {
                return QDir(m_directory)
                    .filePath(QLatin1Char('.') + QFileInfo(r.path).fileName() + QLatin1Char('.') +
                              QLatin1String(what));
            };
            r.copy = hidden("restoring");
            r.replaced = hidden("replaced");
            r.hadFile = QFileInfo::exists(r.path);
            // What a restore that died half way left.
            removeIfThere(r.copy, name);
            removeIfThere(r.replaced, name);
            for (const char* suffix : kJournalSuffixes)
                removeIfThere(beside(r.replaced, suffix), name);
            replacements << r;
            copyFile(QDir(backupDirectory).filePath(name), r.copy, name);
            if (r.hadFile) takeTableOwnership(r.copy, r.path);  // side_files.h
            const QString why = checkTableFile(r.copy, name, definitionOf(name)).notAccepted;
            if (!why.isEmpty())
                throwEngineError(
                    QStringLiteral("Table '%1' in '%2': %3").arg(name, backupDirectory, why));
            if (r.hadFile) copyFile(r.path, r.replaced, name);
        }
    } catch (const DatabaseError& e) {
        removeCopies();
        throwEngineError(e.message() + unchanged);
    }
    // 2. Each table replaced by its copy, its old journal moved aside first; all put back when
    // anything fails.
    try {
        for (Replacement& r : replacements) r.replace();
        syncOrFail(m_directory, namesOf(replacements, true).join(QStringLiteral(", ")));
    } catch (const DatabaseError& e) {
        QString outcome = unchanged;
        try {
            for (auto r = replacements.rbegin(); r != replacements.rend(); ++r) r->putBack();
            syncPath(m_directory);
        } catch (const DatabaseError& again) {
            outcome =
                QStringLiteral(
                    "; putting the tables back failed as well (%1): replaced: "
                    "%2; as they were: %3")
                    .arg(again.message(), namesOf(replacements, true).join(QStringLiteral(", ")),
                         namesOf(replacements, false).join(QStringLiteral(", ")));
        }
        removeCopies();
        throwEngineError(e.message() + outcome);
    }
    // 3. Done: the copies of what was replaced go.
    for (const Replacement& r : replacements) r.removeReplaced();
}

}  // namespace zachet::db
