/*
 * Finds the INI file that lists the aliases, reads the aliases from it and rewrites them one at a
 * time. No result is kept here: each call works out the path again, so a changed environment
 * variable or a newly created file counts from the next call, and stamp() lets a caller that keeps
 * the aliases notice such a change. Reading can fall back to the system file, but writing never
 * goes there unless the environment variable names it. The first alias written to the user's own
 * file therefore hides the system file with all its aliases.
 */
#include "database/engine_config.h"

#include "database/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <sys/stat.h>

namespace zachet::db {

namespace {

// $XDG_CONFIG_HOME/zachet/engine.ini, by default ~/.config/zachet/engine.ini. The generic
// location, not ConfigLocation, which would add each program's own name and so give the two
// programs and the admin tool three different files.
QString userConfigFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/zachet/engine.ini");
}

const QString kSystemConfigFile = QStringLiteral("/etc/zachet/engine.ini");

}  // namespace

QString EngineConfig::configFilePath() {
    const QString named = qEnvironmentVariable("ZACHET_ENGINE_CONFIG");
    if (!named.isEmpty()) return named;
    const QString user = userConfigFile();
    if (QFileInfo::exists(user)) return user;
    if (QFileInfo::exists(kSystemConfigFile)) return kSystemConfigFile;
    return user;
}

QString EngineConfig::writableConfigFilePath() {
    const QString named = qEnvironmentVariable("ZACHET_ENGINE_CONFIG");
    return named.isEmpty() ? userConfigFile() : named;
}

ConfigStamp EngineConfig::stamp() {
    ConfigStamp stamp;
    stamp.path = configFilePath();
    struct stat st {};
    // A failed stat(), whatever its cause, returns a stamp with only the path set and exists
    // false.
    if (::stat(QFile::encodeName(stamp.path).constData(), &st) != 0) return stamp;
    const auto ns = [](const struct timespec& t) {
        // The cast comes before the multiplication so that the product is 64 bits wide: 2 s and 5
        // ns give 2000000005.
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    stamp.exists = true;
    stamp.device = qint64(st.st_dev);
    stamp.inode = qint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = ns(st.st_mtim);
    // The change time moves even when a program sets the modification time back to its old value.
    stamp.changedNs = ns(st.st_ctim);
    return stamp;
}

QList<AliasDefinition> EngineConfig::aliases() {
    QList<AliasDefinition> result;
    const QString path = configFilePath();
    // A missing file means no aliases, not an error.
    if (!QFileInfo::exists(path)) return result;
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() == QSettings::FormatError)
        throwEngineError(
            QStringLiteral("The engine configuration '%1' is not a valid INI file").arg(path));
    for (const QString& group : ini.childGroups()) {
        ini.beginGroup(group);
        AliasDefinition def;
        def.name = group;
        def.driver = ini.value(QStringLiteral("driver")).toString();
        def.path = ini.value(QStringLiteral("path")).toString();
        def.service = ini.value(QStringLiteral("service")).toString();
        // Only the presence of the entry is noted, so the password itself never enters the
        // definition.
        def.hasPassword = ini.contains(QStringLiteral("password"));
        ini.endGroup();
        result << def;
    }
    return result;
}

std::optional<AliasDefinition> EngineConfig::alias(const QString& name) {
    for (const AliasDefinition& def : aliases())
        if (def.name.compare(name, Qt::CaseInsensitive) == 0) return def;
    return std::nullopt;
}

namespace {

// Writes the alias `name` with exactly `entries`, replacing what it had (also under another
// letter case) and keeping the other aliases.
void writeAlias(const QString& name, const QList<std::pair<QString, QString>>& entries) {
    // QSettings takes a slash as a group separator: "a/b" would become group b inside a, and
    // aliases() would list only "a". Brackets delimit the section header.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')))
        throwEngineError(QStringLiteral("Invalid alias name '%1'").arg(name));
    const QString file = EngineConfig::writableConfigFilePath();
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        throwEngineError(
            QStringLiteral("Cannot create the directory of the engine configuration '%1'")
                .arg(file));
    QSettings ini(file, QSettings::IniFormat);
    // Removing the whole group first keeps entries of the old alias from surviving, such as a path
    // when the alias now names a service. Writing "db" also removes "DB".
    for (const QString& group : ini.childGroups())
        if (group.compare(name, Qt::CaseInsensitive) == 0) ini.remove(group);
    ini.beginGroup(name);
    for (const auto& [key, value] : entries) ini.setValue(key, value);
    ini.endGroup();
    // Forces the write now, so that status() below can report its failure; otherwise it could
    // happen as late as the destructor, after this function's check.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throwEngineError(QStringLiteral("Cannot write the engine configuration '%1'").arg(file));
}

}  // namespace

void EngineConfig::setAlias(const QString& name, const QString& path, const QString& driver) {
    writeAlias(name, {{QStringLiteral("driver"), driver}, {QStringLiteral("path"), path}});
}

void EngineConfig::setServiceAlias(const QString& name, const QString& service) {
    writeAlias(name, {{QStringLiteral("driver"), QStringLiteral("postgresql")},
                      {QStringLiteral("service"), service}});
}

}  // namespace zachet::db
