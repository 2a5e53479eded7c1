// The engine's configuration: its aliases.
//
// An alias names a database: for the embedded driver, a directory of table files. The file is
// an INI file, one section per alias:
//
//     [db]
//     driver=sqlite
//     path=/home/teacher/zachet-data
//
// or, for a classroom of many computers working against a PostgreSQL server, the name of a
// libpq service (pg_service.conf gives host, port, database, user and sslmode):
//
//     [db]
//     driver=postgresql
//     service=zachet
//
// A password never belongs here: libpq reads it from its password file (~/.pgpass, or the
// file $PGPASSFILE names), and an alias with a password entry is refused.
//
// It is looked up in this order: the file named by $ZACHET_ENGINE_CONFIG; else
// $XDG_CONFIG_HOME/zachet/engine.ini (default ~/.config/zachet/engine.ini) if it exists; else
// /etc/zachet/engine.ini. The programs only read it; the admin tool writes it.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace zachet::db {

struct AliasDefinition {
    QString name;
    QString driver;            // "sqlite"
    QString path;              // the directory
    QString service;           // "postgresql": the libpq service
    bool hasPassword = false;  // a password entry, which is refused
};

// What tells, without reading it, whether the configuration file is still the one read before:
// its path, identity, size and times. Equal stamps mean the same, unchanged file (or, both with
// `exists` false, still no file).
struct ConfigStamp {
    QString path;
    bool exists = false;
    qint64 device = 0, inode = 0, size = 0;
    qint64 modifiedNs = 0, changedNs = 0;  // since the epoch
    bool operator==(const ConfigStamp&) const = default;
};

class EngineConfig {
public:
    // The file that is read: the first of the lookup order that exists, or the user's file
    // (which need not exist) when none does, or the one $ZACHET_ENGINE_CONFIG names.
    static QString configFilePath();
    // The user's own file, where the admin tool writes ($ZACHET_ENGINE_CONFIG when set).
    static QString writableConfigFilePath();

    // The stamp of configFilePath() now: one stat() of the file.
    static ConfigStamp stamp();

    static QList<AliasDefinition> aliases();
    static std::optional<AliasDefinition> alias(const QString& name);  // case-insensitive
    // Writes (or replaces) the alias in writableConfigFilePath(), keeping the other aliases.
    static void setAlias(const QString& name, const QString& path,
                         const QString& driver = QStringLiteral("sqlite"));
    // Writes (or replaces) the alias as one for the PostgreSQL server of the libpq `service`.
    static void setServiceAlias(const QString& name, const QString& service);
};

}  // namespace zachet::db
