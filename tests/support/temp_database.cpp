/*
 * Creates the tables a test names, as SQLite files or, when ZACHET_TEST_DRIVER is postgresql, in a
 * new schema of the shared PgCluster, and points ZACHET_ENGINE_CONFIG at an ini file that leads to
 * them. exec() and column() reach the same tables directly, past the engine, and the helpers that
 * add rows are built on exec(). The environment variable is shared by the whole process, so the
 * destructor puts the earlier value back.
 */
#include "tests/support/temp_database.h"

#include "database/database_admin.h"
#include "database/storage/files/directory_storage.h"
#include "database/storage/server/pg_storage.h"
#include "database/tables.h"
#include "tests/support/pg_cluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <sqlite3.h>
#include <stdexcept>

namespace zachet::testing {

TempDatabase::TempDatabase(const QStringList& tables, bool defineAlias) {
    // qgetenv() gives an empty value both for an unset and for an empty variable; the flag tells
    // the destructor which it was.
    m_hadConfig = qEnvironmentVariableIsSet("ZACHET_ENGINE_CONFIG");
    m_previousConfig = qgetenv("ZACHET_ENGINE_CONFIG");
    QDir().mkpath(path());
    QString alias = QStringLiteral("[db]\ndriver=sqlite\npath=%1\n").arg(path());
    if (qEnvironmentVariable("ZACHET_TEST_DRIVER") == QLatin1String("postgresql")) {
        m_service = PgCluster::instance().newService();
        db::PgStorage storage(m_service, db::allTables());
        // The storage knows all definitions, but only the tables named in `tables` are created. A
        // name without a definition is passed over silently.
        for (const db::TableDefinition& def : db::allTables())
            if (tables.contains(def.fileName))
                storage.createTable(def.fileName, db::columnsOf(def), def.lookupFields);
        alias = QStringLiteral("[db]\ndriver=postgresql\nservice=%1\n").arg(m_service);
    } else {
        db::DirectoryStorage storage(path());
        for (const db::TableDefinition& def : db::allTables())
            if (tables.contains(def.fileName))
                storage.createTable(def.fileName, db::columnsOf(def), def.lookupFields);
    }
    QFile ini(configPath());
    // Without defineAlias the file is still made, but empty, so the variable below leads to a
    // configuration that has no [db] section.
    if (ini.open(QIODevice::WriteOnly)) {
        if (defineAlias) ini.write(alias.toUtf8());
        ini.close();
    }
    qputenv("ZACHET_ENGINE_CONFIG", configPath().toUtf8());
}

TempDatabase::~TempDatabase() {
    if (m_hadConfig)
        qputenv("ZACHET_ENGINE_CONFIG", m_previousConfig);
    else
        qunsetenv("ZACHET_ENGINE_CONFIG");
}

void TempDatabase::setUpServer() const {
    // Over the tables made above, which no set-up has given roles yet.
    db::Database::openService(m_service)->setUpServer(true);
}

// The login is made first because GRANT needs it, and `role` must exist by then too. GRANT runs
// through m_service, as the cluster's owner.
QString TempDatabase::loginService(const QString& login, const QString& role, bool useIt) {
    const QString service = PgCluster::instance().loginService(m_service, login);
    PgCluster::instance().exec(m_service, QStringLiteral("GRANT %1 TO %2").arg(role, login));
    if (useIt) useService(service);
    return service;
}

// Opening for writing empties the file, so this replaces the earlier [db] section. m_service stays
// as it was: exec() and column() go on working as the owner.
void TempDatabase::useService(const QString& service) {
    QFile ini(configPath());
    if (!ini.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + configPath().toStdString());
    ini.write(QStringLiteral("[db]\ndriver=postgresql\nservice=%1\n").arg(service).toUtf8());
}

namespace {

// Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database. The
// caller closes the handle.
sqlite3* openFile(const QString& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open " + file.toStdString());
    // Waits up to five seconds for a lock that another connection holds before reporting the
    // database as busy.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

}  // namespace

// Waits until no other process has an engine session on the server. In process 4242, a session
// whose name ends in " 4242" is its own and does not count. After 200 pauses of 25 ms, five
// seconds, it returns even if some are left.
void TempDatabase::settle() const {
    if (!onServer()) return;
    const QString others =
        QStringLiteral(
            "SELECT count(*) FROM pg_stat_activity WHERE application_name LIKE 'zachet %' "
            "AND application_name NOT LIKE '%% %1'")
            .arg(QCoreApplication::applicationPid());
    for (int i = 0;
         i < 200 && PgCluster::instance().column(m_service, others).value(0).toLongLong(); ++i)
        QThread::msleep(25);
}

void TempDatabase::exec(const QString& table, const QString& sql, Journal journal) const {
    if (onServer()) return PgCluster::instance().exec(m_service, sql);
    sqlite3* db = openFile(filePath(table));
    // In WAL mode these two settings keep the changes in the -wal file after the close, instead of
    // having them copied into the database. They must be set before `sql` runs, as its commit
    // could already start a checkpoint.
    if (journal == Journal::LeftBehind) {
        sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // `error` stays null on success. The text is copied before it is freed, and the file is closed
    // before anything is thrown.
    const std::string why = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error(why + " in: " + sql.toStdString());
}

// `table` picks the SQLite file and has no meaning on the server. SQL that cannot be prepared
// gives an empty list, as on the server.
QVariantList TempDatabase::column(const QString& table, const QString& sql) const {
    if (onServer()) return PgCluster::instance().column(m_service, sql);
    sqlite3* db = openFile(filePath(table));
    sqlite3_stmt* stmt = nullptr;
    QVariantList out;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // SQLite's types belong to the single value, not to the column, so the type is asked
            // for in each row.
            switch (sqlite3_column_type(stmt, 0)) {
                case SQLITE_NULL: out << QVariant(); break;
                case SQLITE_INTEGER: out << QVariant(qint64(sqlite3_column_int64(stmt, 0))); break;
                case SQLITE_FLOAT: out << QVariant(sqlite3_column_double(stmt, 0)); break;
                default:
                    out << QVariant(QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
            }
        }
    }
    // The statement goes first: sqlite3_close() refuses a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// No row and a NULL in the first row both give an invalid QVariant; use column() to tell them
// apart.
QVariant TempDatabase::scalar(const QString& table, const QString& sql) const {
    const QVariantList c = column(table, sql);
    return c.isEmpty() ? QVariant() : c.first();
}

namespace {

// A null string becomes NULL but an empty one becomes '', and quotes are doubled: it's becomes
// 'it''s'.
QString sqlText(const QString& s) {
    if (s.isNull()) return QStringLiteral("NULL");
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

}  // namespace

void TempDatabase::addQuestion(int nom, const QString& b1, const QString& b2,
                               const QString& b3) const {
    // The number is filled in first, so nom = 7 gives 'Ответ 7.1'. The three texts then go in
    // together, so a percent sign in one is not taken for the place of another.
    exec(QStringLiteral("que.db"),
         QStringLiteral("INSERT INTO que (Nom, Q, Ans1, B1, Ans2, B2, Ans3, B3) VALUES "
                        "(%1, 'Вопрос %1', 'Ответ %1.1', %2, 'Ответ %1.2', %3, 'Ответ %1.3', %4)")
             .arg(nom)
             .arg(sqlText(b1), sqlText(b2), sqlText(b3)));
}

void TempDatabase::addQuestions(int count, const QString& b1, const QString& b2,
                                const QString& b3) const {
    // All rows go in one exec(), thus one connection and one commit, which is much faster than
    // `count` calls of addQuestion(). The questions are numbered from 1; with a count of 0 the
    // transaction is empty.
    QString sql = QStringLiteral("BEGIN;");
    for (int n = 1; n <= count; ++n)
        sql += QStringLiteral(
                   "INSERT INTO que (Nom, Q, Ans1, B1, Ans2, B2, Ans3, B3) VALUES "
                   "(%1, 'Вопрос %1', 'Ответ %1.1', %2, 'Ответ %1.2', %3, 'Ответ %1.3', %4);")
                   .arg(n)
                   .arg(sqlText(b1), sqlText(b2), sqlText(b3));
    exec(QStringLiteral("que.db"), sql + QStringLiteral("COMMIT;"));
}

void TempDatabase::addGrade(double n, const QString& text, double grade) const {
    exec(QStringLiteral("Res.db"),
         QStringLiteral("INSERT INTO Res (Id, N, Data, Ocenka) VALUES (%1, %1, %2, %3)")
             .arg(n)
             .arg(sqlText(text))
             .arg(grade));
}

}  // namespace zachet::testing
