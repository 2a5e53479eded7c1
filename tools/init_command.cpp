// init DIR [--demo]: a new classroom directory with the three empty tables.

#include "database/database.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"
#include "tools/demo_data.h"
#include "tools/table_setup.h"

#include <QDir>

namespace zachet::admin {

namespace {

const QString kDemo = QStringLiteral("demo");

// Any step that fails leaves by an exception, so the success message and the demo content are
// reached only after createTables has returned.
int runInit(const CommandLine& line) {
    const QString dir = line.arguments().at(0);
    // mkpath makes missing parent directories too, and it also succeeds when the directory is
    // already there. An existing directory therefore goes on to createTables, where the refusal
    // over existing tables belongs.
    if (!QDir().mkpath(dir)) fail(QStringLiteral("cannot create directory '%1'").arg(dir));
    const auto database = db::Database::openDirectory(dir);
    createTables(*database);
    out() << "Created the tables in " << database->directory() << Qt::endl;
    // Comes last because the demo rows need the tables to exist. Without --demo the tables stay
    // empty.
    if (line.isSet(kDemo)) fillDemo(*database);
    return kExitOk;
}

}  // namespace

Command initCommand() {
    return {QStringLiteral("init"),
            {QStringLiteral("init DIR [--demo]")},
            QStringLiteral("Create DIR if needed and the three empty tables in it. Refuses, "
                           "changing nothing, when any of the tables exists there already. With "
                           "--demo, also fill the question bank with 50 questions and the grade "
                           "scale with a row for every score from 0 to the highest."),
            {QCommandLineOption(kDemo, QStringLiteral("Fill in the demo content."))},
            1,
            1,
            runInit};
}

}  // namespace zachet::admin
