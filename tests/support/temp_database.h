// A database made for one test: a temporary directory with the three tables, and the alias
// `db` pointing at it through a temporary engine configuration ($ZACHET_ENGINE_CONFIG).
//
// With $ZACHET_TEST_DRIVER=postgresql the tables are made instead in a schema of their own on
// the tests' private PostgreSQL cluster (pg_cluster.h), and `db` is an alias of that server:
// the engine's tests that are not about files run unchanged against both drivers. exec() and
// column() then run their SQL on the server, where unquoted names fold to the server's lower
// case names, so the same portable statements serve both.
#pragma once

#include "database/field.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace zachet::testing {

class TempDatabase {
public:
    // Makes the directory and the configuration; `tables` are created empty (all three by
    // default). The alias `db` is defined unless `defineAlias` is false.
    explicit TempDatabase(const QStringList& tables = {QStringLiteral("que.db"),
                                                       QStringLiteral("test.db"),
                                                       QStringLiteral("Res.db")},
                          bool defineAlias = true);
    ~TempDatabase();

    bool isValid() const { return m_dir.isValid(); }
    // True when the tables live on the test server rather than in files.
    bool onServer() const { return !m_service.isEmpty(); }
    // The server's libpq service for this database (empty for files).
    const QString& service() const { return m_service; }
    QString path() const { return m_dir.path() + QStringLiteral("/data"); }
    QString filePath(const QString& table) const { return path() + QLatin1Char('/') + table; }
    QString configPath() const { return m_dir.path() + QStringLiteral("/engine.ini"); }

    // On a server: sets it up for a classroom as `zachet-admin server init` does (the roles,
    // functions and rights of database/storage/server/pg_server_setup.h).
    void setUpServer() const;
    // On a server: a login `login` (made when missing) in the role `role` (zachet_candidate or
    // zachet_examiner), and its service; the alias db then goes through it when `useIt`.
    QString loginService(const QString& login, const QString& role, bool useIt = true);
    // Points the alias db at the server's service `service`.
    void useService(const QString& service);

    // On a server, waits until the server has ended the sessions of every other program that
    // has ended (it notices a closed connection a moment after the process is gone, and only
    // then drops its locks); nothing to wait for with files.
    void settle() const;

    // What exec() leaves beside a file in WAL mode.
    enum class Journal {
        Checkpointed,  // nothing: the changes are in the file, the -wal is gone
        LeftBehind,    // the -wal holding the changes and the -shm, as a program killed after
                       // them leaves them
    };
    // Runs SQL directly on a table file (to set up odd cases and to read results back).
    void exec(const QString& table, const QString& sql,
              Journal journal = Journal::Checkpointed) const;
    // The first column of every row of `sql`.
    QVariantList column(const QString& table, const QString& sql) const;
    QVariant scalar(const QString& table, const QString& sql) const;

    // Question `nom` with texts made from the number and the given weights.
    void addQuestion(int nom, const QString& b1, const QString& b2, const QString& b3) const;
    void addQuestions(int count, const QString& b1 = QStringLiteral("1"),
                      const QString& b2 = QStringLiteral("2"),
                      const QString& b3 = QStringLiteral("3")) const;
    void addGrade(double n, const QString& text, double grade) const;

private:
    QTemporaryDir m_dir;
    QString m_service;
    QByteArray m_previousConfig;
    bool m_hadConfig = false;
};

}  // namespace zachet::testing
