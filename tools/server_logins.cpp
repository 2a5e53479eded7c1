// server logins SERVICE COUNT DIR [--reset pcNN] [--host HOST] [--root-cert FILE]
//
// Makes COUNT logins for the lab's computers, each a member of zachet_candidate with its own
// password and a connection limit of 2, named after the classroom's database
// ("zachet_pc01"), and writes one folder per computer, DIR/pc01/ ... (two digits, more past
// 99), ready to copy onto it:
//
//   pgpass            host:port:dbname:login:password, the computer's ~/.pgpass (mode 0600)
//   pg_service.conf   the service SERVICE for that login, with sslmode=verify-full
//
// Run again, it makes the missing ones and leaves the others and their passwords alone;
// --reset pc07 gives that computer's login a new password. DIR holds the passwords in the
// clear (libpq has them nowhere else): it and its folders are for their owner alone, and are
// best deleted once copied.

#include "tools/server_logins.h"

#include "database/database.h"
#include "tools/admin_error.h"
#include "tools/console.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <set>

namespace zachet::admin {

namespace {

const QString kReset = QStringLiteral("reset");
const QString kHost = QStringLiteral("host");
const QString kRootCert = QStringLiteral("root-cert");

constexpr int kPasswordLength = 24;  // of 62 letters and digits: 142 bits
constexpr int kMostComputers = 9999;
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString computerName(int n) { return QStringLiteral("pc%1").arg(n, 2, 10, QLatin1Char('0')); }

// The computer `name` ("pc07", "pc7") names, or 0.
int computerNumber(const QString& name) {
    static const QRegularExpression form(QStringLiteral("^pc0*([1-9][0-9]*)$"));
    const QRegularExpressionMatch m = form.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString newPassword() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString password;
    for (int i = 0; i < kPasswordLength; ++i)
        password += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(62)]);
    return password;
}

// A field of a password file line: ':' and '\' escaped.
QString passFileField(QString text) {
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char(':'), QStringLiteral("\\:"));
}

// What every computer's service holds but its login.
struct LabService {
    QString name, host, port, dbname, sslmode, sslrootcert, options;
};

LabService labService(db::Database& server, const QString& service, const CommandLine& line) {
    const db::Database::ServerAddress a = server.serverAddress();
    LabService lab{service,   line.value(kHost),     a.port,   a.dbname,
                   a.sslmode, line.value(kRootCert), a.options};
    if (lab.host.isEmpty() && a.overNetwork) lab.host = a.host;
    if (lab.host.isEmpty())
        usageError(QStringLiteral("service %1 reaches the server through a socket of this "
                                  "computer: give the name by which the lab's computers reach "
                                  "it with --host")
                       .arg(service));
    if (lab.sslrootcert.isEmpty()) lab.sslrootcert = a.sslrootcert;
    if (lab.sslrootcert.isEmpty())
        usageError(
            QStringLiteral("give the path of the server's root certificate on the lab's "
                           "computers with --root-cert"));
    if (lab.port.isEmpty()) lab.port = QStringLiteral("5432");
    if (lab.dbname.isEmpty()) lab.dbname = a.database;
    if (lab.sslmode != QLatin1String("verify-ca")) lab.sslmode = QStringLiteral("verify-full");
    return lab;
}

void writeFile(const QString& path, const QString& text, QFileDevice::Permissions permissions) {
    QFile file(path);
    // Made empty, then given its mode, then filled: the text is never in a file others may read.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !file.setPermissions(permissions) || file.write(text.toUtf8()) < 0 || !file.flush())
        fail(QStringLiteral("cannot write '%1': %2").arg(path, file.errorString()));
}

void writeComputer(const QString& folder, const LabService& lab, const QString& computer,
                   const QString& login, const QString& password) {
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner))
        fail(QStringLiteral("cannot make the folder '%1'").arg(folder));
    writeFile(QDir(folder).filePath(QStringLiteral("pgpass")),
              QStringList{passFileField(lab.host), passFileField(lab.port),
                          passFileField(lab.dbname), passFileField(login), passFileField(password)}
                      .join(QLatin1Char(':')) +
                  QLatin1Char('\n'),
              kOwnerOnly);
    QString service = QStringLiteral(
                          "# The service of the lab computer %1 (zachet-admin server logins): "
                          "its pg_service.conf\n# (/etc/postgresql-common/pg_service.conf or "
                          "~/.pg_service.conf); pgpass is the candidates'\n# ~/.pgpass, mode "
                          "0600.\n[%2]\nhost=%3\nport=%4\ndbname=%5\nuser=%6\nsslmode=%7\n"
                          "sslrootcert=%8\n")
                          .arg(computer, lab.name, lab.host, lab.port, lab.dbname, login,
                               lab.sslmode, lab.sslrootcert);
    if (!lab.options.isEmpty()) service += QStringLiteral("options=%1\n").arg(lab.options);
    writeFile(QDir(folder).filePath(QStringLiteral("pg_service.conf")), service,
              kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

}  // namespace

QList<QCommandLineOption> serverLoginsOptions() {
    return {QCommandLineOption(kReset,
                               QStringLiteral("logins: give computer NAME (pc07) a new password."),
                               QStringLiteral("NAME")),
            QCommandLineOption(kHost,
                               QStringLiteral("logins: the server's name as the lab's computers "
                                              "reach it (default: the service's host)."),
                               QStringLiteral("HOST")),
            QCommandLineOption(kRootCert,
                               QStringLiteral("logins: the path of the server's root certificate "
                                              "on the lab's computers (default: the service's "
                                              "sslrootcert)."),
                               QStringLiteral("FILE"))};
}

int serverLogins(const CommandLine& line) {
    const QStringList a = line.arguments();
    const QString service = a.at(1), dir = a.at(3);
    bool ok = false;
    const int count = a.at(2).toInt(&ok);
    if (!ok || count < 1 || count > kMostComputers)
        usageError(QStringLiteral("the number of computers is 1 to %1, not '%2'")
                       .arg(kMostComputers)
                       .arg(a.at(2)));
    std::set<int> resets;
    for (const QString& name : line.values(kReset)) {
        const int n = computerNumber(name);
        if (n < 1 || n > count)
            usageError(QStringLiteral("--reset names a computer pc01 to %1, not '%2'")
                           .arg(computerName(count), name));
        resets.insert(n);
    }
    const auto server = db::Database::openService(service);
    const LabService lab = labService(*server, service, line);
    const db::Database::ServerAddress address = server->serverAddress();
    // Logins are the server's, shared by its databases: named after the classroom's one.
    QString prefix = address.database;
    if (address.schema != QLatin1String("public")) prefix += QLatin1Char('_') + address.schema;
    if (!QDir().mkpath(dir) || !QFile::setPermissions(dir, kOwnerOnly | QFileDevice::ExeOwner))
        fail(QStringLiteral("cannot make the folder '%1'").arg(dir));
    int made = 0, kept = 0;
    for (int n = 1; n <= count; ++n) {
        const QString computer = computerName(n);
        const QString login = prefix + QStringLiteral("_") + computer;
        const QString folder = QDir(dir).filePath(computer);
        const QString password = newPassword();
        const auto change = server->makeComputerLogin(login, password, resets.count(n) > 0);
        if (change == db::Database::LoginChange::Kept) {
            ++kept;
            if (!QFile::exists(QDir(folder).filePath(QStringLiteral("pgpass"))))
                out() << computer << ": the login " << login << " is there, but its password is "
                      << "not in " << folder << " (--reset " << computer << " gives it a new one)"
                      << Qt::endl;
            continue;
        }
        writeComputer(folder, lab, computer, login, password);
        ++made;
        out() << computer << ": "
              << (change == db::Database::LoginChange::Made ? "made the login "
                                                            : "a new password for the login ")
              << login << " (" << folder << ")" << Qt::endl;
    }
    out() << made << " logins made or given a new password, " << kept << " kept, on "
          << server->description() << Qt::endl;
    return kExitOk;
}

}  // namespace zachet::admin
