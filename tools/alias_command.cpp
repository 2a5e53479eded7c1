// alias [NAME [DIR]]: the aliases of the engine's configuration. No argument lists the
// configuration file and every alias in it; NAME prints that alias's directory alone (for
// scripts); NAME DIR points the alias at the existing directory DIR (made absolute) in the
// user's configuration file.

#include "database/engine_config.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace zachet::admin {

namespace {

using db::EngineConfig;

// An alias is a section name of an INI file: keep to characters that need no quoting there.
void checkAliasName(const QString& name) {
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!valid.match(name).hasMatch())
        usageError(QStringLiteral("invalid alias name '%1' (letters, digits, '_' and '-' only)")
                       .arg(name));
}

const QString kService = QStringLiteral("service");

// What an alias names: its directory, or "service=NAME" for a server.
QString where(const db::AliasDefinition& a) {
    return a.service.isEmpty() ? a.path : QStringLiteral("service=") + a.service;
}

void listAliases() {
    const QString file = EngineConfig::configFilePath();
    out() << "Configuration file: " << file;
    if (!QFileInfo::exists(file)) out() << " (not created yet)";
    out() << Qt::endl;
    const QList<db::AliasDefinition> aliases = EngineConfig::aliases();
    if (aliases.isEmpty()) out() << "No aliases." << Qt::endl;
    for (const db::AliasDefinition& a : aliases)
        out() << a.name << '\t' << a.driver << '\t' << where(a) << Qt::endl;
}

// The directory's absolute, clean path; fails when it is not an existing directory.
QString existingDirectory(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) fail(QStringLiteral("directory '%1' does not exist").arg(path));
    if (!info.isDir()) fail(QStringLiteral("'%1' is not a directory").arg(path));
    return info.canonicalFilePath();
}

void setAlias(const QString& name, const QString& directory) {
    const QString path = existingDirectory(directory);
    EngineConfig::setAlias(name, path);
    out() << "Alias " << name << " -> " << path << " (in " << EngineConfig::writableConfigFilePath()
          << ')' << Qt::endl;
}

void setServiceAlias(const QString& name, const QString& service) {
    if (service.isEmpty() || service.contains(QLatin1Char('\n')))
        usageError(QStringLiteral("--service needs the name of a libpq service"));
    EngineConfig::setServiceAlias(name, service);
    out() << "Alias " << name << " -> PostgreSQL service " << service << " (in "
          << EngineConfig::writableConfigFilePath() << ')' << Qt::endl;
}

QString aliasDirectory(const QString& name) {
    const auto alias = EngineConfig::alias(name);
    if (!alias)
        fail(QStringLiteral("no alias '%1' in %2").arg(name, EngineConfig::configFilePath()));
    return where(*alias);
}

int runAlias(const CommandLine& line) {
    const QStringList args = line.arguments();
    switch (args.size()) {
        case 0: listAliases(); break;
        case 1:
            checkAliasName(args.at(0));
            if (line.isSet(kService))
                setServiceAlias(args.at(0), line.value(kService));
            else
                out() << aliasDirectory(args.at(0)) << Qt::endl;
            break;
        case 2:
            if (line.isSet(kService))
                usageError(QStringLiteral("an alias names a directory or a service, not both"));
            checkAliasName(args.at(0));
            setAlias(args.at(0), args.at(1));
            break;
    }
    return kExitOk;
}

}  // namespace

Command aliasCommand() {
    return {
        QStringLiteral("alias"),
        {QStringLiteral("alias"), QStringLiteral("alias NAME"), QStringLiteral("alias NAME DIR"),
         QStringLiteral("alias NAME --service SERVICE")},
        QStringLiteral("List the configuration file and its aliases; print what the alias NAME "
                       "names; point the alias NAME (the programs use db) at the existing "
                       "directory DIR; or at the PostgreSQL server of the libpq service SERVICE "
                       "(a classroom of many computers)."),
        {QCommandLineOption(kService, QStringLiteral("The libpq service of the server."),
                            QStringLiteral("SERVICE"))},
        0,
        2,
        runAlias};
}

}  // namespace zachet::admin
