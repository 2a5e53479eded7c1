// A backup directory: one table file per table, whole by itself, and its manifest.
//
// manifest.json records when the backup was made, from which directory, and for each table
// file its row count and SHA-256, so that a restore can tell a sound backup from a damaged,
// altered or unfinished one before it replaces anything:
//
//   {"created": "2026-12-22T11:40:00Z", "source": "/srv/zachet/room-12",
//    "tables": [{"file": "que.db", "rows": 50, "sha256": "9f86d0..."}, ...]}
//
// The manifest is written last: a directory without one is no finished backup. A table that a
// restore kept as it was (a file the engine does not accept, copied with its journal files) has
// "rows": null, and no restore takes it.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace zachet::db {
class Database;
}

namespace zachet::admin {

struct BackupEntry {
    QString file;
    std::optional<qint64> rows;  // none: kept as it was, not restorable
    QString sha256;              // lower-case hex
};

struct BackupManifest {
    QDateTime created;
    QString source;
    QList<BackupEntry> tables;
};

inline const QString kManifestFile = QStringLiteral("manifest.json");

// The classroom directory that a backup or restore works on: `dirOrAlias` is a directory, or
// the name of an alias of the engine configuration that names one. An alias of a server is
// refused, pointing to the server's own export and import.
std::unique_ptr<db::Database> openClassroomDirectory(const QString& dirOrAlias);

// Backs the three tables of `database` up into `destination`, which must not exist or be an
// empty directory. On failure nothing of the backup is left.
BackupManifest backupDatabase(const db::Database& database, const QString& destination);

// Writes the manifest of the table files in `directory` (their rows counted as the engine reads
// them, without writing to them; none for the files in `keptAsTheyWere`), synced and renamed
// into place, and syncs the directory.
BackupManifest writeManifest(const QString& directory, const QString& source,
                             const QStringList& keptAsTheyWere = {});

// The manifest of the backup in `directory`, checked against its files: each table it lists is
// there, with its SHA-256 and its row count, and holds the table of its name. Fails naming the
// file that does not match.
BackupManifest verifiedBackup(const QString& directory);

// fsync of a directory; fails saying so.
void syncDirectory(const QString& directory);

}  // namespace zachet::admin
