// zachet-admin: the engine's set-up tool. It makes the three tables of a classroom's database
// directory (with demo content on request), checks them as the programs will open them, and
// keeps the engine's aliases. The programs themselves never create or change a table.

#include "database/error.h"
#include "database/tables.h"
#include "tools/admin_error.h"
#include "tools/alias_command.h"
#include "tools/console.h"
#include "tools/demo_data.h"
#include "tools/directory_session.h"
#include "tools/table_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <exception>

namespace zachet::admin {

namespace {

const char kHelp[] = R"(Usage: zachet-admin COMMAND [ARGUMENTS]

Sets up the database of the zachet programs (test and examiner): a directory holding the
question bank que.db, the results journal test.db and the grade scale Res.db, reached through
the alias db of the engine's configuration.

Commands:
  init DIR [--demo]   Create DIR if needed and the three empty tables in it. Refuses, changing
                      nothing, when any of the tables exists there already. With --demo, also
                      fill the question bank with 50 questions and the grade scale with a row
                      for every score from 0 to the highest.
  check [DIR]         Open each table of DIR (default: the directory of the alias db) as the
                      programs do and report whether it matches its field list, with its row
                      count. Exits with 1 when any table fails.
  alias               List the configuration file and its aliases.
  alias NAME          Print the directory of the alias NAME.
  alias NAME DIR      Point the alias NAME (the programs use db) at the existing directory DIR.
  --help              Show this text.

The configuration file is $ZACHET_ENGINE_CONFIG when set, else
${XDG_CONFIG_HOME:-~/.config}/zachet/engine.ini, else /etc/zachet/engine.ini for reading.
Errors are reported on one line of standard error; the exit code is 1 for a failure and 2 for
a wrong command line.
)";

const QString kDemoOption = QStringLiteral("--demo");

// Splits a command's arguments into options (--x) and positional arguments, refusing any
// option but those allowed.
QStringList positional(const QStringList& args, const QStringList& allowed, QStringList* options) {
    QStringList plain;
    for (const QString& a : args) {
        if (!a.startsWith(QLatin1Char('-'))) {
            plain.append(a);
        } else if (allowed.contains(a)) {
            options->append(a);
        } else {
            usageError(QStringLiteral("unknown option '%1'").arg(a));
        }
    }
    return plain;
}

int runInit(const QStringList& args) {
    QStringList options;
    const QStringList dirs = positional(args, {kDemoOption}, &options);
    if (dirs.size() != 1) usageError(QStringLiteral("init takes one directory"));
    if (!QDir().mkpath(dirs.at(0)))
        fail(QStringLiteral("cannot create directory '%1'").arg(dirs.at(0)));
    const DirectorySession session(dirs.at(0));
    createTables(session);
    out() << "Created the tables in " << session.directory() << Qt::endl;
    if (options.contains(kDemoOption)) fillDemo(session);
    return kExitOk;
}

int runCheck(const QStringList& args) {
    QStringList options;
    const QStringList dirs = positional(args, {}, &options);
    if (dirs.size() > 1) usageError(QStringLiteral("check takes at most one directory"));
    const DirectorySession session(dirs.isEmpty() ? aliasDirectory(QStringLiteral("db"))
                                                  : dirs.at(0));
    const int failed = checkTables(session);
    if (failed > 0)
        fail(QStringLiteral("%1 of %2 tables failed the check in '%3'")
                 .arg(failed)
                 .arg(db::allTables().size())
                 .arg(session.directory()));
    return kExitOk;
}

int run(const QStringList& args) {
    if (args.isEmpty()) usageError(QStringLiteral("no command given; see zachet-admin --help"));
    const QString command = args.at(0);
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        out() << kHelp << Qt::flush;
        return kExitOk;
    }
    if (command == QLatin1String("init")) return runInit(rest);
    if (command == QLatin1String("check")) return runCheck(rest);
    if (command == QLatin1String("alias")) return runAlias(rest);
    usageError(QStringLiteral("unknown command '%1'; see zachet-admin --help").arg(command));
}

int reportError(const QString& message, int exitCode) {
    out() << Qt::flush;
    QString line = message;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    err() << "zachet-admin: " << line << Qt::endl;
    return exitCode;
}

}  // namespace

}  // namespace zachet::admin

int main(int argc, char* argv[]) {
    using namespace zachet::admin;
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments().mid(1));
    } catch (const AdminError& e) {
        return reportError(e.message, e.exitCode);
    } catch (const zachet::db::DatabaseError& e) {
        return reportError(e.message(), kExitFailure);
    } catch (const std::exception& e) {
        return reportError(QString::fromLocal8Bit(e.what()), kExitFailure);
    }
}
