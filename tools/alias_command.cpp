#include "tools/alias_command.h"

#include "database/engine_config.h"
#include "tools/admin_error.h"
#include "tools/console.h"
#include "tools/directory_session.h"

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

void listAliases() {
    const QString file = EngineConfig::configFilePath();
    out() << "Configuration file: " << file;
    if (!QFileInfo::exists(file)) out() << " (not created yet)";
    out() << Qt::endl;
    const QList<db::AliasDefinition> aliases = EngineConfig::aliases();
    if (aliases.isEmpty()) out() << "No aliases." << Qt::endl;
    for (const db::AliasDefinition& a : aliases)
        out() << a.name << '\t' << a.driver << '\t' << a.path << Qt::endl;
}

void setAlias(const QString& name, const QString& directory) {
    const QString path = existingDirectory(directory);
    EngineConfig::setAlias(name, path);
    out() << "Alias " << name << " -> " << path << " (in " << EngineConfig::writableConfigFilePath()
          << ')' << Qt::endl;
}

}  // namespace

QString aliasDirectory(const QString& name) {
    const auto alias = EngineConfig::alias(name);
    if (!alias)
        fail(QStringLiteral("no alias '%1' in %2").arg(name, EngineConfig::configFilePath()));
    return alias->path;
}

int runAlias(const QStringList& args) {
    switch (args.size()) {
        case 0: listAliases(); break;
        case 1:
            checkAliasName(args.at(0));
            out() << aliasDirectory(args.at(0)) << Qt::endl;
            break;
        case 2:
            checkAliasName(args.at(0));
            setAlias(args.at(0), args.at(1));
            break;
        default: usageError(QStringLiteral("alias takes at most a name and a directory"));
    }
    return kExitOk;
}

}  // namespace zachet::admin
