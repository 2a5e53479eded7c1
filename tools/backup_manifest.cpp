/*
 * Makes a backup directory and later checks it against its own record. backupDatabase has each
 * table copied, then passes control to writeManifest, which counts and hashes the copies and
 * commits the JSON only after that. verifiedBackup goes the other way: it reads the JSON and
 * repeats the same count and hash through rowsOf and sha256Of. Failed checks end in fail(), which
 * must not return, because the code after a check uses what the check established.
 */
#include "tools/backup_manifest.h"

#include "database/database.h"
#include "tools/admin_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zachet::admin {

namespace {

// The file is streamed through the hash, so its size does not matter for memory. toHex() gives
// lower-case digits, and verifiedBackup compares the text exactly, so both sides have to come from
// here.
QString sha256Of(const QString& path) {
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        fail(QStringLiteral("cannot read '%1'").arg(path));
    return QString::fromLatin1(hash.result().toHex());
}

// The rows of `table` in the backup, read without writing to it; none when the file is no
// table the engine accepts.
std::optional<qint64> rowsOf(const db::Database& backup, const db::TableDefinition& table) {
    try {
        // Opening the view is the actual test of the file; the count is asked for only once that
        // has worked. Only a DatabaseError turns into "none", other exceptions pass through to the
        // caller.
        auto view = backup.view(table);
        view->open();
        view->close();
        return backup.rowCount(table.fileName);
    } catch (const db::DatabaseError&) {
        return std::nullopt;
    }
}

// The match is exact, so "QUE.DB" does not find "que.db". verifiedBackup relies on the null result
// to reject a manifest's file name before joining it to the directory's path.
const db::TableDefinition* tableOfFile(const QString& file) {
    for (const db::TableDefinition& t : db::allTables())
        if (t.fileName == file) return &t;
    return nullptr;
}

}  // namespace

void syncDirectory(const QString& directory) {
    const int fd =
        ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // Taken before close(), which may overwrite errno. After a successful sync the text is
    // meaningless and stays unused.
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
    if (!synced) fail(QStringLiteral("cannot sync directory '%1': %2").arg(directory, why));
}

std::unique_ptr<db::Database> openClassroomDirectory(const QString& dirOrAlias) {
    // A directory that exists wins over an alias of the same name; aliases are consulted only when
    // there is no such directory.
    if (!QFileInfo(dirOrAlias).isDir())
        if (const auto alias = db::EngineConfig::alias(dirOrAlias)) {
            if (alias->driver == QLatin1String("postgresql"))
                fail(QStringLiteral(
                         "alias '%1' is a database on the server of service '%2': backup and "
                         "restore are for a classroom directory. Copy the server's tables into a "
                         "directory with 'zachet-admin server export %2 DIR' and put them back "
                         "with 'zachet-admin server import DIR %2 --replace'; see "
                         "'zachet-admin --help'")
                         .arg(alias->name, alias->service));
            return db::Database::openDirectory(alias->path);
        }
    // Also reached by a name that is neither a directory nor an alias; it is then handed on as a
    // path.
    return db::Database::openDirectory(dirOrAlias);
}

BackupManifest writeManifest(const QString& directory, const QString& source,
                             const QStringList& keptAsTheyWere) {
    const auto backup = db::Database::openDirectory(directory, db::Database::Access::ReadOnly);
    BackupManifest manifest{QDateTime::currentDateTimeUtc(), source, {}};
    QJsonArray tables;
    for (const db::TableDefinition& t : db::allTables()) {
        const QString path = QDir(directory).filePath(t.fileName);
        // A table without a file gets no entry at all, which differs from an entry whose rows are
        // null.
        if (!QFileInfo::exists(path)) continue;
        // Braced initialisers run left to right: the engine has opened and closed the file before
        // it is hashed. A file kept as it was is not opened by the engine here, only hashed; one
        // that the engine rejects ends up without a count too.
        const BackupEntry entry{
            t.fileName, keptAsTheyWere.contains(t.fileName) ? std::nullopt : rowsOf(*backup, t),
            sha256Of(path)};
        // JSON numbers are doubles, which hold row counts exactly up to 2^53. A missing count is
        // written as null, the mark verifiedBackup looks for.
        tables.append(QJsonObject{
            {QStringLiteral("file"), entry.file},
            {QStringLiteral("rows"), entry.rows ? QJsonValue(double(*entry.rows)) : QJsonValue()},
            {QStringLiteral("sha256"), entry.sha256}});
        manifest.tables << entry;
    }
    const QJsonObject root{{QStringLiteral("created"), manifest.created.toString(Qt::ISODate)},
                           {QStringLiteral("source"), source},
                           {QStringLiteral("tables"), tables}};
    // QSaveFile writes to a temporary file and renames it in commit(), so a failed write leaves no
    // half manifest under the final name.
    QSaveFile file(QDir(directory).filePath(kManifestFile));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !file.commit())
        fail(QStringLiteral("cannot write the manifest of '%1': %2")
                 .arg(directory, file.errorString()));
    // The rename changes the directory, so the directory needs its own sync before the manifest's
    // name is sure to survive a power cut.
    syncDirectory(directory);
    return manifest;
}

BackupManifest backupDatabase(const db::Database& database, const QString& destination) {
    const QFileInfo dest(destination);
    // Remembered before mkpath, since afterwards the directory exists either way and the cleanup
    // must know whether it was there at the start.
    const bool existed = dest.exists();
    // Hidden entries count as content as well: a directory holding just a dot file is refused,
    // because the cleanup below would delete that file too.
    if (existed &&
        (!dest.isDir() ||
         !QDir(destination).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)))
        fail(QStringLiteral("'%1' exists and is not an empty directory; a backup goes into a "
                            "new one")
                 .arg(destination));
    if (!QDir().mkpath(destination))
        fail(QStringLiteral("cannot create directory '%1'").arg(destination));
    const QString path = QFileInfo(destination).absoluteFilePath();
    try {
        // Syncs the parent, which holds the new directory's name: for /srv/b1 that is /srv. It
        // stands inside the try so that a failure here also removes the directory.
        syncDirectory(QFileInfo(path).absolutePath());
        for (const db::TableDefinition& t : db::allTables())
            database.backupTable(t, QDir(path).filePath(t.fileName));
        return writeManifest(path, database.directory());
    } catch (...) {
        // Only the files a backup writes can be in there: the directory was empty.
        QDir(path).removeRecursively();
        // removeRecursively takes the directory itself away, so one that was there before is put
        // back empty.
        if (existed) QDir().mkdir(path);
        throw;
    }
}

BackupManifest verifiedBackup(const QString& directory) {
    QFile file(QDir(directory).filePath(kManifestFile));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("'%1' is no finished backup: it has no %2; nothing was restored")
                 .arg(directory, kManifestFile));
    QJsonParseError error;
    // Text that is no JSON object gives an empty object, and a missing or mistyped "tables" an
    // empty array, so one test for emptiness catches all of these.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
    const QJsonArray tables = root.value(QStringLiteral("tables")).toArray();
    if (error.error != QJsonParseError::NoError || tables.isEmpty())
        fail(QStringLiteral("the manifest of backup '%1' cannot be read; nothing was restored")
                 .arg(directory));
    BackupManifest manifest{
        QDateTime::fromString(root.value(QStringLiteral("created")).toString(), Qt::ISODate),
        root.value(QStringLiteral("source")).toString(),
        {}};
    const auto backup = db::Database::openDirectory(directory, db::Database::Access::ReadOnly);
    QStringList seen;
    for (const QJsonValue& value : tables) {
        const QJsonObject o = value.toObject();
        const QString name = o.value(QStringLiteral("file")).toString();
        // The lines after each call rely on this not coming back: they dereference `table` and
        // `found` without another test.
        const auto mismatch = [&](const QString& what) {
            fail(QStringLiteral("backup '%1' does not match its manifest: %2 %3; nothing was "
                                "restored")
                     .arg(directory, name, what));
        };
        const db::TableDefinition* table = tableOfFile(name);
        if (!table) mismatch(QStringLiteral("is no table of a classroom"));
        if (seen.contains(name)) mismatch(QStringLiteral("is listed twice"));
        seen << name;
        const QString path = QDir(directory).filePath(name);
        if (!QFileInfo(path).isFile()) mismatch(QStringLiteral("is missing"));
        // Only an explicit null means "kept". A missing or non-numeric count passes here and
        // becomes -1 below, which no real row count equals.
        const QJsonValue rows = o.value(QStringLiteral("rows"));
        if (rows.isNull())
            mismatch(QStringLiteral("was kept as it was, not backed up, and cannot be restored"));
        const QString sha256 = o.value(QStringLiteral("sha256")).toString();
        // Compared before the engine opens this table, so a damaged file is reported as changed
        // rather than as a table that cannot be opened.
        if (sha256Of(path) != sha256)
            mismatch(QStringLiteral("has changed since the backup (its SHA-256 differs)"));
        const std::optional<qint64> found = rowsOf(*backup, *table);
        if (!found) mismatch(QStringLiteral("is no %1").arg(db::tableTitle(*table)));
        if (*found != qint64(rows.toDouble(-1)))
            mismatch(QStringLiteral("has %1 rows instead of %2")
                         .arg(*found)
                         .arg(qint64(rows.toDouble(-1))));
        manifest.tables << BackupEntry{name, *found, sha256};
    }
    return manifest;
}

}  // namespace zachet::admin
