// The directory storage: what a name may reach, what an alias must name, and files that are
// not good tables, which are reported and never changed.
#include "database/database.h"
#include "database/engine_config.h"
#include "database/storage/directory_storage.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_database.h"

#include <QCryptographicHash>
#include <QtTest>
#include <memory>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::TempDatabase;

namespace {

QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void openJournal(const QString& name = QStringLiteral("test.db")) {
    Table t;
    t.setObjectName(QStringLiteral("Table1"));
    t.setDatabaseName(QStringLiteral("db"));
    t.setTableName(name);
    t.open();
}

}  // namespace

class StorageTest : public QObject {
    Q_OBJECT
private slots:
    void badFilesAreReportedAndLeftAlone_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not a database") << QByteArray("Фамилия;Имя\nИванов;Иван\n").repeated(50)
                                        << "damaged or not a table file";
        QTest::newRow("empty file") << QByteArray() << "holds no table";
        QTest::newRow("truncated") << QByteArray("truncate") << "damaged or not a table file";
        QTest::newRow("no table") << QByteArray("no table") << "holds no table";
    }
    void badFilesAreReportedAndLeftAlone() {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        TempDatabase db;
        const QString path = db.filePath(QStringLiteral("test.db"));
        if (content == "truncate") {
            db.exec(
                QStringLiteral("test.db"),
                QStringLiteral(
                    "PRAGMA journal_mode=DELETE; CREATE TABLE pad (x TEXT);"
                    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < 2000)"
                    " INSERT INTO pad SELECT hex(randomblob(100)) FROM c;"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(f.size() / 2));
        } else if (content == "no table") {
            QFile::remove(path);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            db.exec(QStringLiteral("test.db"),
                    QStringLiteral("PRAGMA user_version = 7"));  // a database, no table
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        const QByteArray before = digest(path);
        const QString message = errorOf([] { openJournal(); });
        QVERIFY2(message.contains(expected) && message.contains(QStringLiteral("test.db")),
                 qPrintable(message));
        QCOMPARE(digest(path), before);
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        // Emptying such a file is refused as well, and changes nothing.
        Table t;
        t.setDatabaseName(QStringLiteral("db"));
        t.setTableName(QStringLiteral("test.db"));
        QVERIFY(errorOf([&] { t.emptyTable(); }) != QStringLiteral("<no error>"));
        QCOMPARE(digest(path), before);
    }

    void namesStayInsideTheDirectory_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("parent") << "../outside.db"
                                << "Invalid table name";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "Invalid table name";
        QTest::newRow("dot dot") << ".."
                                 << "Invalid table name";
        QTest::newRow("backslash") << "..\\outside.db"
                                   << "Invalid table name";
        QTest::newRow("link out") << "link.db"
                                  << "leads outside";
        QTest::newRow("missing") << "nope.db"
                                 << "Table 'nope.db' not found in directory";
    }
    void namesStayInsideTheDirectory() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        TempDatabase db;
        // A real table outside the database directory, and a link to it inside.
        DirectoryStorage(QFileInfo(db.path()).path())
            .createTable(QStringLiteral("outside.db"), {ColumnInfo{"Fam", FieldType::Text, 25}});
        QFile::link(QFileInfo(db.path()).path() + QStringLiteral("/outside.db"),
                    db.filePath(QStringLiteral("link.db")));
        const QString message = errorOf([&] { openJournal(name); });
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    void aliasProblemsNameWhatIsMissing_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no alias") << ""
                                  << "Alias 'db' is not defined";
        QTest::newRow("no directory") << "[db]\ndriver=sqlite\npath=/nonexistent/zachet\n"
                                      << "Directory '/nonexistent/zachet' of alias 'db' not found";
        QTest::newRow("empty path") << "[db]\ndriver=sqlite\npath=\n"
                                    << "names no directory";
        QTest::newRow("other driver") << "[db]\ndriver=paradox\npath=/tmp\n"
                                      << "driver 'paradox'";
    }
    void aliasProblemsNameWhatIsMissing() {
        QFETCH(QString, config);
        QFETCH(QString, expected);
        TempDatabase db({}, false);
        QFile ini(db.configPath());
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(config.toUtf8());
        ini.close();
        Connection c;
        c.setAliasName(QStringLiteral("db"));
        c.setDatabaseName(QStringLiteral("db"));
        const QString message = errorOf([&] { c.open(); });
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY(!c.isConnected());
    }

    void connectionServesItsViews() {
        TempDatabase db;
        // A connection under another database name reaches the alias's directory...
        Connection c;
        c.setAliasName(QStringLiteral("db"));
        c.setDatabaseName(QStringLiteral("classroom"));
        c.open();
        Table t;
        t.setDatabaseName(QStringLiteral("classroom"));
        t.setTableName(QStringLiteral("test.db"));
        t.open();
        QVERIFY(t.isActive());
        t.close();
        c.close();
        QVERIFY(errorOf([&] {
                    t.open();
                }).contains(QStringLiteral("Alias 'classroom' is not defined")));
    }

    void anAliasResolvesOncePerProgram() {
        TempDatabase other;  // another classroom, made first
        other.addQuestions(1);
        TempDatabase db;  // its configuration is the one in use
        db.addQuestions(3);
        const auto writeConfig = [&db](const QString& text) {
            QFile ini(db.configPath());
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(text.toUtf8());
        };
        const auto questions = [] {
            Table t;
            t.setDatabaseName(QStringLiteral("db"));
            t.setTableName(QStringLiteral("que.db"));
            t.open();
            int n = 0;
            for (; !t.eof(); t.next()) ++n;
            return n;
        };
        const std::shared_ptr<Storage> first = Connection::storageFor(QStringLiteral("db"));
        QCOMPARE(questions(), 3);
        QCOMPARE(Connection::storageFor(QStringLiteral("DB")), first);
        // The file written again, with the alias as it was: the storage stays.
        writeConfig(
            QStringLiteral("[other]\npath=/tmp\n\n[db]\ndriver=sqlite\npath=%1\n").arg(db.path()));
        QCOMPARE(Connection::storageFor(QStringLiteral("db")), first);
        // The alias pointed at another directory: the next view opens there.
        writeConfig(QStringLiteral("[db]\ndriver=sqlite\npath=%1\n").arg(other.path()));
        QCOMPARE(questions(), 1);
        QVERIFY(Connection::storageFor(QStringLiteral("db")) != first);
        // The alias gone: refused, and nothing of the old resolution is used.
        writeConfig(QString());
        QVERIFY(
            errorOf([&] { questions(); }).contains(QStringLiteral("Alias 'db' is not defined")));
    }

    void createRefusesToOverwrite() {
        TempDatabase db;
        db.addQuestions(2);
        const QByteArray before = digest(db.filePath(QStringLiteral("que.db")));
        DirectoryStorage storage(db.path());
        const QString message = errorOf([&] {
            storage.createTable(QStringLiteral("QUE.DB"), {ColumnInfo{"x", FieldType::Memo, 0}});
        });
        QVERIFY2(message.contains(QStringLiteral("already exists")), qPrintable(message));
        QCOMPARE(digest(db.filePath(QStringLiteral("que.db"))), before);
        QCOMPARE(storage.rowCount(QStringLiteral("que.db")), 2);
    }

    void aliasConfigurationRoundTrip() {
        TempDatabase db({}, false);
        EngineConfig::setAlias(QStringLiteral("db"), QStringLiteral("/srv/класс 7"));
        EngineConfig::setAlias(QStringLiteral("other"), QStringLiteral("/srv/x"));
        EngineConfig::setAlias(QStringLiteral("DB"), QStringLiteral("/srv/класс 8"));
        const auto aliases = EngineConfig::aliases();
        QCOMPARE(aliases.size(), 2);
        QCOMPARE(EngineConfig::alias(QStringLiteral("db"))->path, QStringLiteral("/srv/класс 8"));
    }
};

QTEST_GUILESS_MAIN(StorageTest)
#include "tst_storage.moc"
