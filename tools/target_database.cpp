/*
 * Turns the --alias and --dir options into an open database that the caller owns. Commands list
 * targetOptions() among their options and pass the parsed line to openTarget().
 */
#include "tools/target_database.h"

#include "tools/admin_error.h"

namespace zachet::admin {

namespace {
const QString kAlias = QStringLiteral("alias");
const QString kDir = QStringLiteral("dir");
}  // namespace

QList<QCommandLineOption> targetOptions() {
    return {QCommandLineOption(kAlias, QStringLiteral("Work on the alias NAME (default: db)."),
                               QStringLiteral("NAME")),
            QCommandLineOption(kDir, QStringLiteral("Work on the database directory DIR."),
                               QStringLiteral("DIR"))};
}

std::unique_ptr<db::Database> openTarget(const CommandLine& line) {
    // Without this check --dir would win and the alias would be silently ignored.
    if (line.isSet(kAlias) && line.isSet(kDir))
        usageError(QStringLiteral("--alias and --dir cannot be given together"));
    if (line.isSet(kDir)) return db::Database::openDirectory(line.value(kDir));
    return db::Database::openAlias(line.isSet(kAlias) ? line.value(kAlias) : QStringLiteral("db"));
}

}  // namespace zachet::admin
