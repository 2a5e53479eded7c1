// A server alias on a computer without the PostgreSQL client library: ZACHET_LIBPQ names a
// library that is not there (or is no libpq), as on a computer where the package libpq5 is not
// installed. Opening the server is refused with a message that names the package, from the
// engine and from the admin tool alike, and once the library is there the next try loads it.
//
// The library is loaded once per program and kept: the slot that loads it comes last.
#include "database/database.h"
#include "tests/support/error_of.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::TempDatabase;

namespace {

// Points the alias db of `database` at a server of the service `service`.
void defineServerAlias(const TempDatabase& database, const QString& service) {
    QFile ini(database.configPath());
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[db]\ndriver=postgresql\nservice=%1\n").arg(service).toUtf8());
}

}  // namespace

class TestServerLibrary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // libpq reads no service file of this computer's.
        QVERIFY(m_home.isValid());
        qputenv("PGSERVICEFILE", QFile::encodeName(m_home.filePath(QStringLiteral("none.conf"))));
        qputenv("PGSYSCONFDIR", QFile::encodeName(m_home.path()));
    }
    void cleanup() { qunsetenv("ZACHET_LIBPQ"); }

    void aMissingLibraryNamesThePackage_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("throughAlias");
        QTest::newRow("not installed, a service") << "/nonexistent/libpq.so.5"
                                                  << "No such file or directory" << false;
        QTest::newRow("not installed, an alias") << "/nonexistent/libpq.so.5"
                                                 << "No such file or directory" << true;
        QTest::newRow("another library") << "libsqlite3.so.0"
                                         << "PQclear" << false;
    }

    void aMissingLibraryNamesThePackage() {
        QFETCH(QString, library);
        QFETCH(QString, reason);
        QFETCH(bool, throughAlias);
        TempDatabase database(QStringList{});
        defineServerAlias(database, QStringLiteral("zachet"));
        qputenv("ZACHET_LIBPQ", QFile::encodeName(library));
        const QString message = errorOf([&] {
            if (throughAlias) {
                Table journal;
                journal.setDatabaseName(QStringLiteral("db"));
                journal.setTableName(QStringLiteral("test.db"));
                journal.open();
            } else {
                Database::openService(QStringLiteral("zachet"));
            }
        });
        QVERIFY2(
            message.startsWith(
                QStringLiteral("The PostgreSQL client library %1 cannot be loaded (").arg(library)),
            qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral("install the package libpq5")),
                 qPrintable(message));
    }

    // The teacher's first command after pointing the alias at the server.
    void theAdminToolSaysSoToo() {
        TempDatabase database(QStringList{});
        defineServerAlias(database, QStringLiteral("zachet"));
        qputenv("ZACHET_LIBPQ", "/nonexistent/libpq.so.5");
        const auto run = zachet::testing::runProgram(
            database, QStringLiteral(ZACHET_ADMIN_EXECUTABLE), {QStringLiteral("check")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("install the package libpq5")),
                 qPrintable(run.err));
    }

    // After the failures above, the library ZACHET_LIBPQ names is loaded at the next try: the
    // refusal is the server's own, a service that is not defined.
    void theNamedLibraryIsLoadedAtTheNextTry() {
        qputenv("ZACHET_LIBPQ", ZACHET_LIBPQ_PATH);
        const QString message =
            errorOf([] { Database::openService(QStringLiteral("no-such-service")); });
        QVERIFY2(message.startsWith(QStringLiteral(
                     "Cannot connect to the database server of service 'no-such-service'")),
                 qPrintable(message));
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestServerLibrary)
#include "tst_server_library.moc"
