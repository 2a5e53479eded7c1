// The admin tool's commands, in the order `--help` lists them. Each is defined in its own
// tools/<name>_command.cpp.
#pragma once

#include "tools/command.h"

namespace zachet::admin {

Command initCommand();
Command checkCommand();
Command shareCommand();
Command backupCommand();
Command restoreCommand();
Command aliasCommand();
Command paradoxDumpCommand();
Command importParadoxCommand();
Command serverCommand();
Command exportResultsCommand();
Command archivesCommand();
Command restoreResultsCommand();
Command exportQuestionsCommand();
Command importQuestionsCommand();
Command questionStatsCommand();

const QList<Command>& commands();

}  // namespace zachet::admin
