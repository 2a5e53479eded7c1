// The engine's configuration: its aliases.
//
// An alias names a database: for the embedded driver, a directory of table files. The file is
// an INI file, one section per alias:
//
//     [db]
//     driver=sqlite
//     path=/home/teacher/zachet-data
//
// It is looked up in this order: the file named by $ZACHET_ENGINE_CONFIG; else
// $XDG_CONFIG_HOME/zachet/engine.ini (default ~/.config/zachet/engine.ini) if it exists; else
// /etc/zachet/engine.ini. The programs only read it; the admin tool writes it.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace zachet::db {

struct AliasDefinition {
    QString name;
    QString driver;                     // "sqlite"
    QString path;                       // the directory
    QMap<QString, QString> parameters;  // every entry of the section, driver and path included
};

class EngineConfig {
public:
    // The file that is read: the first of the lookup order that exists, or the user's file
    // (which need not exist) when none does, or the one $ZACHET_ENGINE_CONFIG names.
    static QString configFilePath();
    // The user's own file, where the admin tool writes ($ZACHET_ENGINE_CONFIG when set).
    static QString writableConfigFilePath();

    static QList<AliasDefinition> aliases();
    static std::optional<AliasDefinition> alias(const QString& name);  // case-insensitive
    // Writes (or replaces) the alias in writableConfigFilePath(), keeping the other aliases.
    static void setAlias(const QString& name, const QString& path,
                         const QString& driver = QStringLiteral("sqlite"));
};

}  // namespace zachet::db
