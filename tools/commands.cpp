/*
 * Each factory runs once, on the first call to commands(); the list is constant from then on and
 * lives until the program ends, so references to its entries stay valid.
 */
#include "tools/commands.h"

namespace zachet::admin {

const QList<Command>& commands() {
    static const QList<Command> all{
        initCommand(),
        checkCommand(),
        shareCommand(),
        backupCommand(),
        restoreCommand(),
        aliasCommand(),
        serverCommand(),
        paradoxDumpCommand(),
        importParadoxCommand(),
        exportResultsCommand(),
        archivesCommand(),
        restoreResultsCommand(),
        exportQuestionsCommand(),
        importQuestionsCommand(),
        questionStatsCommand(),
    };
    return all;
}

}  // namespace zachet::admin
