// server init|logins|grant|import|export: a classroom of many computers on a PostgreSQL server.
//
//   server init SERVICE [--upgrade]            the three tables, the roles and the functions
//                                              (database/storage/server/pg_server_setup.h)
//   server logins SERVICE COUNT DIR            one login per lab computer (server_logins.cpp)
//   server grant SERVICE candidate|examiner LOGIN
//   server import DIR SERVICE [--replace]      a directory's tables onto the server, Ids kept
//   server export SERVICE DIR                  the server's tables into a new directory
//
// SERVICE is a libpq service name (pg_service.conf); the password, if the server wants one,
// comes from libpq's password file, never from the command line.

#include "database/database.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"
#include "tools/server_logins.h"
#include "tools/table_setup.h"

#include <QDir>

namespace zachet::admin {

namespace {

// Each name is used twice, where the option is defined and where runServer asks isSet for it, so
// both places must go through these constants.
const QString kReplace = QStringLiteral("replace");
const QString kUpgrade = QStringLiteral("upgrade");

// setUpServer does the work and reports it in three lists: what it changed, the steps this login
// may not do, and the SQL for those steps. The tables are checked afterwards in any case.
int serverInit(const QString& service, bool upgrade) {
    const auto server = db::Database::openService(service);
    const db::Database::ServerReport report = server->setUpServer(upgrade);
    for (const QString& change : report.changed) out() << "  " << change << Qt::endl;
    if (report.changed.isEmpty()) out() << "  nothing needed changing" << Qt::endl;
    out() << "The tables que, test and res and the roles zachet_candidate and zachet_examiner "
             "are ready on "
          << server->description() << Qt::endl;
    if (!report.others.isEmpty()) {
        out() << "This login may not do the rest; a superuser of the server (or the database's "
                 "owner) must, once, for example with 'sudo -u postgres psql -d DATABASE':"
              << Qt::endl;
        for (const QString& step : report.others) out() << "  - " << step << Qt::endl;
        // The statements come without a semicolon; one is added to each so that the lines can be
        // pasted into psql.
        for (const QString& sql : report.statements) out() << "    " << sql << ';' << Qt::endl;
    }
    // The exit code depends on the table check alone. Steps left to a superuser are printed but do
    // not by themselves make the command fail.
    return checkTables(*server) > 0 ? kExitFailure : kExitOk;
}

// The role word is checked before the service is opened, so a misspelt role is refused without a
// connection. The last branch leaves the variable unset, which is sound only because usageError
// does not return.
int serverGrant(const QString& service, const QString& role, const QString& login) {
    db::Database::Role which;
    if (role == QLatin1String("candidate"))
        which = db::Database::Role::Candidate;
    else if (role == QLatin1String("examiner"))
        which = db::Database::Role::Examiner;
    else
        usageError(QStringLiteral("the role is candidate or examiner, not '%1'").arg(role));
    db::Database::openService(service)->grantRole(which, login);
    out() << "Login " << login << " now has the rights of zachet_" << role << Qt::endl;
    return kExitOk;
}

// Copies every table of `from` into `to`, after checking all of them, so that a refusal
// changes nothing. Tables missing in `to` are made.
void copyTables(db::Database& from, db::Database& to, bool replace) {
    // Filled in the order of db::allTables(), one entry for each table; the second loop finds a
    // table's rows by the same index. Every table is in memory before the first write.
    QList<QList<QVariantList>> rows;
    for (const db::TableDefinition& t : db::allTables()) {
        rows << from.readRows(t);
        out() << t.fileName << ": " << rows.constLast().size() << " rows read from "
              << from.description() << Qt::endl;
        // A table that exists with 0 rows is accepted without --replace. As this runs for all
        // tables before any is written, rows in the third table stop the copy while the first two
        // are still untouched. The row count is asked only of a table that was found.
        if (to.findTable(t.fileName) && to.rowCount(t.fileName) > 0 && !replace)
            fail(QStringLiteral("table %1 of %2 already holds rows; nothing was copied (--replace "
                                "replaces them)")
                     .arg(t.fileName, to.description()));
    }
    // The second pass writes. A missing table is created first, because replaceRows needs one to
    // fill; for a new or empty table replacing simply means inserting.
    for (int i = 0; i < db::allTables().size(); ++i) {
        const db::TableDefinition& t = db::allTables().at(i);
        if (!to.findTable(t.fileName)) to.createTable(t);
        to.replaceRows(t, rows.at(i));
        out() << t.fileName << ": " << rows.at(i).size() << " rows written to " << to.description()
              << Qt::endl;
    }
}

// Both ends are opened before copyTables starts, so a wrong directory or service name stops the
// import before any row is read.
int serverImport(const QString& dir, const QString& service, bool replace) {
    const auto from = db::Database::openDirectory(dir);
    const auto to = db::Database::openService(service);
    copyTables(*from, *to, replace);
    return kExitOk;
}

int serverExport(const QString& service, const QString& dir) {
    // mkpath also makes missing parent folders and succeeds when the directory is already there,
    // so an existing directory without tables can be used.
    if (!QDir().mkpath(dir)) fail(QStringLiteral("cannot create directory '%1'").arg(dir));
    const auto from = db::Database::openService(service);
    const auto to = db::Database::openDirectory(dir);
    // Stricter than the check in copyTables, which would accept an existing table with no rows:
    // here any table file already present refuses the export. That is why copyTables can then be
    // called without replace and creates each table itself.
    for (const db::TableDefinition& t : db::allTables())
        if (const auto file = to->findTable(t.fileName))
            fail(QStringLiteral("table %1 already exists (%2); nothing was exported")
                     .arg(t.fileName, *file));
    copyTables(*from, *to, false);
    return kExitOk;
}

// Picks the subcommand by the first argument and checks its argument count before reading further
// positions, since the command as a whole accepts from 2 to 4 arguments.
int runServer(const CommandLine& line) {
    const QStringList a = line.arguments();
    const QString what = a.at(0);
    // The count includes the subcommand's own name, which the message leaves out: import expects 3
    // and the user reads "takes 2 arguments". Without this check a.at(2) could run past the end of
    // the list.
    const auto expect = [&](int count) {
        if (a.size() != count)
            usageError(QStringLiteral("server %1 takes %2 arguments").arg(what).arg(count - 1));
    };
    if (what == QLatin1String("init")) {
        expect(2);
        return serverInit(a.at(1), line.isSet(kUpgrade));
    }
    if (what == QLatin1String("logins")) {
        expect(4);
        // Gets the whole command line, not single arguments, because it reads its own options
        // (--reset, --host, --root-cert) as well.
        return serverLogins(line);
    }
    if (what == QLatin1String("grant")) {
        expect(4);
        return serverGrant(a.at(1), a.at(2), a.at(3));
    }
    if (what == QLatin1String("import")) {
        expect(3);
        return serverImport(a.at(1), a.at(2), line.isSet(kReplace));
    }
    if (what == QLatin1String("export")) {
        expect(3);
        return serverExport(a.at(1), a.at(2));
    }
    // usageError does not return, so no exit code follows here.
    usageError(QStringLiteral("unknown server command '%1'; see zachet-admin --help").arg(what));
}

}  // namespace

// The subcommands share one option list, so the help text of each option begins with the
// subcommand it belongs to. The 2 and 4 at the end span what runServer expects, from "init
// SERVICE" to "logins SERVICE COUNT DIR".
Command serverCommand() {
    QList<QCommandLineOption> options{
        QCommandLineOption(kReplace, QStringLiteral("import: replace the rows the server holds.")),
        QCommandLineOption(kUpgrade, QStringLiteral("init: bring a server set up by an earlier "
                                                    "version to this one, keeping every row."))};
    options << serverLoginsOptions();
    return {QStringLiteral("server"),
            {QStringLiteral("server init SERVICE [--upgrade]"),
             QStringLiteral("server logins SERVICE COUNT DIR [--reset pcNN] [--host HOST] "
                            "[--root-cert FILE]"),
             QStringLiteral("server grant SERVICE candidate|examiner LOGIN"),
             QStringLiteral("server import DIR SERVICE [--replace]"),
             QStringLiteral("server export SERVICE DIR")},
            QStringLiteral(
                "A classroom of many computers on the PostgreSQL server of the libpq service "
                "SERVICE (pg_service.conf; a password only in ~/.pgpass; over the network only "
                "with sslmode=verify-full). init makes the tables que, test and res, the roles "
                "zachet_candidate and zachet_examiner and the functions through which a "
                "candidate's computer works, says what it changed, and prints what a superuser "
                "must run when this login may not; --upgrade does so for a server set up by an "
                "earlier version. logins makes COUNT logins for the lab's computers, one each, "
                "and writes DIR/pc01 ... with each computer's pgpass and pg_service.conf; run "
                "again it adds the missing ones, and --reset pcNN gives one a new password. "
                "grant gives an existing login one of the roles; import copies the tables of DIR "
                "onto the server with their Ids, refusing when the server's tables hold rows "
                "(unless --replace); export writes the server's tables into DIR."),
            options,
            2,
            4,
            runServer};
}

}  // namespace zachet::admin
