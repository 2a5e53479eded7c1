// server init|grant|import|export: a classroom of many computers on a PostgreSQL server.
//
//   server init SERVICE                        the three tables and the two roles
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
#include "tools/table_setup.h"

#include <QDir>

namespace zachet::admin {

namespace {

const QString kReplace = QStringLiteral("replace");

int serverInit(const QString& service) {
    const auto server = db::Database::openService(service);
    server->setUpServer();
    out() << "The tables que, test and res and the roles zachet_candidate and zachet_examiner "
             "are ready on "
          << server->description() << Qt::endl;
    return checkTables(*server) > 0 ? kExitFailure : kExitOk;
}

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
    QList<QList<QVariantList>> rows;
    for (const db::TableDefinition& t : db::allTables()) {
        rows << from.readRows(t);
        out() << t.fileName << ": " << rows.constLast().size() << " rows read from "
              << from.description() << Qt::endl;
        if (to.findTable(t.fileName) && to.rowCount(t.fileName) > 0 && !replace)
            fail(QStringLiteral("table %1 of %2 already holds rows; nothing was copied (--replace "
                                "replaces them)")
                     .arg(t.fileName, to.description()));
    }
    for (int i = 0; i < db::allTables().size(); ++i) {
        const db::TableDefinition& t = db::allTables().at(i);
        if (!to.findTable(t.fileName)) to.createTable(t);
        to.replaceRows(t, rows.at(i));
        out() << t.fileName << ": " << rows.at(i).size() << " rows written to " << to.description()
              << Qt::endl;
    }
}

int serverImport(const QString& dir, const QString& service, bool replace) {
    const auto from = db::Database::openDirectory(dir);
    const auto to = db::Database::openService(service);
    copyTables(*from, *to, replace);
    return kExitOk;
}

int serverExport(const QString& service, const QString& dir) {
    if (!QDir().mkpath(dir)) fail(QStringLiteral("cannot create directory '%1'").arg(dir));
    const auto from = db::Database::openService(service);
    const auto to = db::Database::openDirectory(dir);
    for (const db::TableDefinition& t : db::allTables())
        if (const auto file = to->findTable(t.fileName))
            fail(QStringLiteral("table %1 already exists (%2); nothing was exported")
                     .arg(t.fileName, *file));
    copyTables(*from, *to, false);
    return kExitOk;
}

int runServer(const CommandLine& line) {
    const QStringList a = line.arguments();
    const QString what = a.at(0);
    const auto expect = [&](int count) {
        if (a.size() != count)
            usageError(QStringLiteral("server %1 takes %2 arguments").arg(what).arg(count - 1));
    };
    if (what == QLatin1String("init")) {
        expect(2);
        return serverInit(a.at(1));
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
    usageError(QStringLiteral("unknown server command '%1'; see zachet-admin --help").arg(what));
}

}  // namespace

Command serverCommand() {
    return {QStringLiteral("server"),
            {QStringLiteral("server init SERVICE"),
             QStringLiteral("server grant SERVICE candidate|examiner LOGIN"),
             QStringLiteral("server import DIR SERVICE [--replace]"),
             QStringLiteral("server export SERVICE DIR")},
            QStringLiteral(
                "A classroom of many computers on the PostgreSQL server of the libpq service "
                "SERVICE (pg_service.conf; a password only in ~/.pgpass). init makes the tables "
                "que, test and res and the roles zachet_candidate and zachet_examiner; grant "
                "gives an existing login one of them; import copies the tables of DIR onto the "
                "server with their Ids, refusing when the server's tables hold rows (unless "
                "--replace); export writes the server's tables into DIR."),
            {QCommandLineOption(kReplace, QStringLiteral("Replace the rows the server holds."))},
            2,
            4,
            runServer};
}

}  // namespace zachet::admin
