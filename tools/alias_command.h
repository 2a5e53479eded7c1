// `zachet-admin alias`: the aliases of the engine's configuration.
#pragma once

#include <QStringList>

namespace zachet::admin {

// No argument: lists the configuration file and every alias in it. NAME: prints that alias's
// directory alone (for scripts); fails when there is no such alias. NAME DIR: points the alias
// at the existing directory DIR (made absolute) in the user's configuration file.
int runAlias(const QStringList& args);

// The directory of the alias `name`; fails naming the configuration file when it is not set.
QString aliasDirectory(const QString& name);

}  // namespace zachet::admin
