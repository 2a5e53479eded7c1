// The directory storage: what a name may reach, what an alias must name, and files that are
// not good tables, which are reported and never changed.
#include "database/database.h"
#include "database/engine_config.h"
#include "database/storage/engines.h"
#include "database/storage/files/directory_storage.h"
#include "tests/support/error_of.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_database.h"
#include "tests/support/views.h"

#include <QCryptographicHash>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::SmallDisk;
using zachet::testing::tableView;
using zachet::testing::TempDatabase;

namespace {

// A file that cannot be opened gives an empty array, while a file of no bytes gives a 32-byte
// digest, so a file that vanishes between two calls shows up as a change.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Spoils the journal's file `path` of `db`, as a table's data column.
using SpoilFile = std::function<void(const TempDatabase& db, const QString& path)>;

// Puts `content` in place of the file.
SpoilFile writeBytes(const QByteArray& content) {
    // The content is captured by value because the function is kept in a test row and runs long
    // after writeBytes has returned.
    return [content](const TempDatabase&, const QString& path) {
        QFile f(path);
        // On failure QVERIFY marks the test as failed and returns from this lambda only, so the
        // test that called it has to ask whether it may go on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    };
}

// An error from open() is not caught here. It travels up to the errorOf around the call, which
// turns it into the text the tests compare.
void openJournal(const QString& name = QStringLiteral("test.db")) {
    auto t = tableView(name, QStringLiteral("Table1"));
    t->open();
}

}  // namespace

// QTest::addColumn and QFETCH carry values through Qt's meta-type system, which knows a
// std::function only after this declaration. The macro has to stand at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(SpoilFile)

class StorageTest : public QObject {
    Q_OBJECT
private slots:
    void badFilesAreReportedAndLeftAlone_data() {
        QTest::addColumn<SpoilFile>("spoil");
        QTest::addColumn<QString>("expected");
        // The two lines take 44 bytes in UTF-8, so fifty copies make 2200, well past SQLite's
        // 100-byte header: the file is refused for its content and not for being short.
        QTest::newRow("not a database")
            << writeBytes(QByteArray("Фамилия;Имя\nИванов;Иван\n").repeated(50))
            << "the file is not a table file";
        // To SQLite a file of no bytes is a valid database with nothing in it, so the expected
        // message speaks of a missing table and not of a damaged file.
        QTest::newRow("empty file") << writeBytes({}) << "holds no table";
        // Leaving WAL mode puts the pages into the main file itself. The 2000 rows of 200 hex
        // digits add about 400 KB, so cutting the file in half removes many pages while the header
        // at its start stays whole and still tells of the full size.
        QTest::newRow("truncated") << SpoilFile([](const TempDatabase& db, const QString& path) {
            db.exec(
                QStringLiteral("test.db"),
                QStringLiteral(
                    "PRAGMA journal_mode=DELETE; CREATE TABLE pad (x TEXT);"
                    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < 2000)"
                    " INSERT INTO pad SELECT hex(randomblob(100)) FROM c;"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(f.size() / 2));
        }) << "the file is damaged";
        QTest::newRow("a database without a table")
            << SpoilFile([](const TempDatabase& db, const QString& path) {
                   // The file starts again from nothing, and setting user_version makes SQLite
                   // write its first page. The result has a proper header and a size above zero
                   // but an empty schema, unlike the "empty file" row.
                   QFile::remove(path);
                   QFile f(path);
                   QVERIFY(f.open(QIODevice::WriteOnly));
                   f.close();
                   db.exec(QStringLiteral("test.db"), QStringLiteral("PRAGMA user_version = 7"));
               })
            << "holds no table";
    }
    void badFilesAreReportedAndLeftAlone() {
        QFETCH(SpoilFile, spoil);
        QFETCH(QString, expected);
        TempDatabase db;
        const QString path = db.filePath(QStringLiteral("test.db"));
        spoil(db, path);
        // A QVERIFY that failed inside the spoiler returned only from the spoiler. Without this
        // check the test would go on with a file that was not spoiled as intended.
        if (QTest::currentTestFailed()) return;
        // The digest is taken after the spoiling and before the first opening, so a difference
        // later can come only from what the engine did.
        const QByteArray before = digest(path);
        const QString message = errorOf([] { openJournal(); });
        QVERIFY2(message.contains(expected) && message.contains(QStringLiteral("test.db")),
                 qPrintable(message));
        QCOMPARE(digest(path), before);
        // The digest covers the main file alone. A journal left beside it would be a change that
        // the digest cannot see.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        // Emptying such a file is refused as well, and changes nothing.
        auto t = tableView(QStringLiteral("test.db"));
        // errorOf gives "<no error>" when nothing was thrown. Here any refusal will do, since the
        // wording was checked on opening.
        QVERIFY(errorOf([&] { t->emptyTable(); }) != QStringLiteral("<no error>"));
        QCOMPARE(digest(path), before);
    }

    // A text column's declared type gives its size, however it is spelled; anything else in
    // its place is a type the engine does not know, and the file is refused.
    void declaredTextTypesGiveTheirSize_data() {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("field");  // type and size, or the reason the file is refused
        QTest::newRow("VARCHAR(n)") << "VARCHAR(25)"
                                    << "String 25";
        QTest::newRow("CHAR(n)") << "CHAR(1)"
                                 << "String 1";
        QTest::newRow("any letter case, blanks around the size") << "varchar ( 40 )"
                                                                 << "String 40";
        QTest::newRow("blanks before the parenthesis") << "CHAR\t(3)"
                                                       << "String 3";
        QTest::newRow("no size") << "VARCHAR"
                                 << "unknown type 'VARCHAR'";
        QTest::newRow("a signed size") << "VARCHAR(+25)"
                                       << "unknown type 'VARCHAR(+25)'";
        QTest::newRow("a fractional size") << "CHAR(2.5)"
                                           << "unknown type 'CHAR(2.5)'";
        QTest::newRow("two numbers") << "VARCHAR(25, 3)"
                                     << "unknown type 'VARCHAR(25, 3)'";
        QTest::newRow("a letter before CHAR") << "NCHAR(5)"
                                              << "unknown type 'NCHAR(5)'";
        QTest::newRow("a word before the type") << "LONG VARCHAR(5)"
                                                << "unknown type 'LONG VARCHAR(5)'";
    }
    void declaredTextTypesGiveTheirSize() {
        QFETCH(QString, declared);
        QFETCH(QString, field);
        TempDatabase db;
        QFile file(db.filePath(QStringLiteral("x.db")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The table is made by plain SQL and not by createTable, so the type stands in the schema
        // as the row spells it. SQLite's grammar accepts signed, fractional and paired numbers
        // there, which lets the refused spellings get into a real file.
        db.exec(QStringLiteral("x.db"), QStringLiteral("CREATE TABLE x (c %1)").arg(declared));
        auto t = tableView(QStringLiteral("x.db"));
        QString seen;
        const QString error = errorOf([&] {
            t->open();
            const Field& c = t->fieldByName(QStringLiteral("c"));
            // This assignment comes last in the lambda, so `seen` stays empty if open() or
            // fieldByName() throws. For VARCHAR(25) it becomes "String 25".
            seen = QStringLiteral("%1 %2").arg(fieldTypeName(c.type())).arg(c.size());
        });
        if (seen.isEmpty()) seen = error;
        // For a refused type `seen` is the whole error message, and the reason stands at its end
        // after whatever introduces it. For an accepted type the text begins with the type name,
        // so the comparison is in effect with all of it.
        QVERIFY2(seen.endsWith(field), qPrintable(seen));
    }

    // A fault of the disk or the directory is told as what it is, not as a damaged file.
    void faultsAreToldAsWhatTheyAre_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("whileOpen");  // the fault comes after the view opened
        QTest::addColumn<QString>("expected");
        QTest::newRow("full disk, opening") << true << false << "the disk is full";
        QTest::newRow("full disk, writing") << true << true << "the disk is full";
        QTest::newRow("read-only directory")
            << false << false << "is read-only for this user (the journal cannot be written)";
    }
    void faultsAreToldAsWhatTheyAre() {
        QFETCH(bool, full);
        QFETCH(bool, whileOpen);
        QFETCH(QString, expected);
        TempDatabase db(QStringList{});
        // SmallDisk gets the directory before createTable puts the journal there, so the file is
        // made on the disk that fill() and makeReadOnly() act on later.
        SmallDisk disk(db.path(), 256 * 1024);
        DirectoryStorage(db.path()).createTable(QStringLiteral("test.db"),
                                                columnsOf(resultsJournalTable()));
        db.exec(QStringLiteral("test.db"),
                QStringLiteral("INSERT INTO test (Fam) VALUES ('Орлова')"));
        const QString path = db.filePath(QStringLiteral("test.db"));
        auto view = tableView(QStringLiteral("test.db"));
        Table& t = *view;
        // In the "writing" row the view must be open before the fault, so that the posts meet it.
        // In the other rows open() runs inside errorOf below and is itself the call that should
        // fail.
        if (whileOpen) t.open();
        QVERIFY2(full ? disk.fill() : disk.makeReadOnly(), qPrintable(disk.error()));
        const QByteArray before = digest(path);
        const QString message = errorOf([&] {
            if (!whileOpen) t.open();
            for (int i = 0; i < 200; ++i) {  // until the pages the WAL had room for are used
                t.insert();
                // U+0416 takes two bytes in UTF-8, so each row adds 50 bytes of name, up to 10,000
                // over the loop. The first error leaves the loop, since errorOf surrounds it as a
                // whole.
                t.fieldByName(QStringLiteral("Fam")).setAsString(QString(25, QChar(0x416)));
                t.post();
            }
        });
        QVERIFY2(message.contains(expected) && message.contains(QStringLiteral("test.db")),
                 qPrintable(message));
        t.close();
        // A view that was already open may have stored some rows before the space ran out, so its
        // file may rightly differ. A failed opening has to leave every byte as it was.
        if (!whileOpen) QCOMPARE(digest(path), before);
        if (!full) return;
        QVERIFY(QFile::remove(db.filePath(QStringLiteral("filler"))));  // room to look again
        // integrity_check answers with the single value "ok" when it finds nothing wrong, so
        // running out of space in the middle of writing must not have harmed the file's structure.
        QCOMPARE(db.scalar(QStringLiteral("test.db"), QStringLiteral("PRAGMA integrity_check")),
                 QVariant(QStringLiteral("ok")));
        // This row was stored before the fault, so it must still be there however many of the
        // posts got through.
        QCOMPARE(
            db.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT Fam FROM test LIMIT 1")),
            QVariant(QStringLiteral("Орлова")));
    }

    // Emptying looks at the file first: a test.db that holds another table keeps its rows.
    void emptyingRefusesAFileThatIsNoJournal() {
        TempDatabase db;
        // QFile::copy does not replace an existing file, so the journal has to go before the
        // question table can take its name.
        QFile::remove(db.filePath(QStringLiteral("test.db")));
        QFile::copy(db.filePath(QStringLiteral("que.db")), db.filePath(QStringLiteral("test.db")));
        db.exec(QStringLiteral("test.db"),
                QStringLiteral("INSERT INTO que (Nom) VALUES (1), (2), (3)"));
        const QByteArray before = digest(db.filePath(QStringLiteral("test.db")));
        // The view asks for "test.DB" while the file is test.db: the name is matched without
        // regard to letter case, and the message below repeats it as the caller spelled it.
        auto t2 = tableView(QStringLiteral("test.DB"), QStringLiteral("Table2"));
        QCOMPARE(errorOf([&] { t2->emptyTable(); }),
                 QStringLiteral("Table 'test.DB' was not emptied: the file does not hold the "
                                "results journal: field 'Fam' is missing"));
        QCOMPARE(digest(db.filePath(QStringLiteral("test.db"))), before);
        // Rows may also lie in a journal beside the file, where the digest does not look, so the
        // three inserted rows are counted through SQL as well.
        QCOMPARE(db.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*) FROM que")),
                 QVariant(qint64(3)));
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
        // On Linux a backslash is an ordinary character in a file name, yet it is refused in the
        // same way as a slash.
        QTest::newRow("backslash") << "..\\outside.db"
                                   << "Invalid table name";
        // The name itself is a plain one and passes the check that stops the rows above. What is
        // refused is the place the link points to.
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
        // The link's target is a proper table made by the same storage class, so "link.db" can
        // only be refused for where it leads and not for what it holds. The "../outside.db" row
        // names this same table.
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
        // The path is an ordinary directory, so the driver is the only thing wrong with this
        // alias.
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
        // QFile buffers what is written. Closing it puts the text on the disk before the
        // connection reads the configuration.
        ini.close();
        Connection c;
        c.setAliasName(QStringLiteral("db"));
        c.setDatabaseName(QStringLiteral("db"));
        const QString message = errorOf([&] { c.open(); });
        QVERIFY2(message.contains(expected), qPrintable(message));
        // A failed open() must not leave the connection half open.
        QVERIFY(!c.isConnected());
    }

    void connectionServesItsViews() {
        TempDatabase db;
        // A connection under another database name reaches the alias's directory...
        Connection c;
        c.setAliasName(QStringLiteral("db"));
        c.setDatabaseName(QStringLiteral("classroom"));
        c.open();
        // No alias is called "classroom". The name can be resolved only because an open connection
        // bears it, and the view finds that connection by its database name.
        auto t = tableView(QStringLiteral("test.db"), {}, QStringLiteral("classroom"));
        t->open();
        QVERIFY(t->isActive());
        t->close();
        c.close();
        // The same view object is opened again. With the connection closed, "classroom" is looked
        // up as an alias and not found, so the view has kept nothing from its first opening.
        QVERIFY(errorOf([&] {
                    t->open();
                }).contains(QStringLiteral("Alias 'classroom' is not defined")));
    }

    void anAliasResolvesOncePerProgram() {
        TempDatabase other;  // another classroom, made first
        other.addQuestions(1);
        TempDatabase db;  // its configuration is the one in use
        db.addQuestions(3);
        // The file object is local to the lambda, so its destructor closes it and the new text is
        // on the disk when the call returns.
        const auto writeConfig = [&db](const QString& text) {
            QFile ini(db.configPath());
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(text.toUtf8());
        };
        // Each call makes a new view, so the alias is looked up again. The count tells which
        // directory was reached: 3 for `db`, 1 for `other`.
        const auto questions = [] {
            auto t = tableView(QStringLiteral("que.db"));
            t->open();
            int n = 0;
            for (; !t->eof(); t->next()) ++n;
            return n;
        };
        // Holding this pointer to the end keeps the first storage alive. A later storage therefore
        // cannot be given the same address, and the pointer comparisons below stay meaningful.
        const std::shared_ptr<Storage> first = storageFor(QStringLiteral("db"));
        QCOMPARE(questions(), 3);
        QCOMPARE(storageFor(QStringLiteral("DB")), first);
        // The file written again, with the alias as it was: the storage stays.
        writeConfig(
            QStringLiteral("[other]\npath=/tmp\n\n[db]\ndriver=sqlite\npath=%1\n").arg(db.path()));
        // The text has changed, with a new section before [db], but the alias still gives the same
        // driver and path. The storage depends on what the alias says and not on the file being
        // untouched.
        QCOMPARE(storageFor(QStringLiteral("db")), first);
        // The alias pointed at another directory: the next view opens there.
        writeConfig(QStringLiteral("[db]\ndriver=sqlite\npath=%1\n").arg(other.path()));
        QCOMPARE(questions(), 1);
        QVERIFY(storageFor(QStringLiteral("db")) != first);
        // The alias gone: refused, and nothing of the old resolution is used.
        writeConfig(QString());
        // The first storage still exists here, because `first` holds it, and even so the alias
        // must not lead to it any more.
        QVERIFY(
            errorOf([&] { questions(); }).contains(QStringLiteral("Alias 'db' is not defined")));
    }

    // A restore replaces a table file while a program keeps an idle reader of the old one; when
    // that reader closes, the journal of the new file, which another program is writing, stays.
    void aReaderOfAReplacedFileLeavesTheNewJournalAlone() {
        TempDatabase db;
        db.exec(QStringLiteral("test.db"), QStringLiteral("INSERT INTO test (Fam) VALUES ('Old')"));
        const QString path = db.filePath(QStringLiteral("test.db"));
        // The storage is held by pointer so that the test can choose the moment when its
        // connection closes, after the file has been replaced and written to.
        auto storage = std::make_unique<DirectoryStorage>(db.path());
        QCOMPARE(storage->openReader(QStringLiteral("test.db"))->select({1}, std::nullopt).size(),
                 1);
        QVERIFY(QFile::copy(path, path + QStringLiteral(".new")));
        // The old file's journals go before the new file takes the name, so the new file never
        // meets a journal that belongs to another.
        for (const char* journal : {"-wal", "-shm"}) QFile::remove(path + journal);
        // QFile::rename refuses to replace an existing file, so the system call is used. It gives
        // the name to the new file in one step, while the open connection keeps the old file under
        // no name.
        QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                         QFile::encodeName(path).constData()) == 0);

        sqlite3* writer = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
        // With automatic checkpoints off, the row 'New' stays in the -wal file. Losing that file
        // would lose the row, which the count below would show.
        QCOMPARE(sqlite3_exec(writer,
                              "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                              "INSERT INTO test (Fam) VALUES ('New')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // The last connection to a WAL database normally deletes the journals on closing, and
        // finds them by name. Those names now belong to the new file, where the writer is still at
        // work.
        storage.reset();  // the old file's connection closes
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-shm")));
        // One row came over with the copied file and one lies in the writer's journal, which makes
        // 2.
        QCOMPARE(db.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*) FROM test")),
                 QVariant(2));
        // The writer closes after the checks. Closed earlier, it could itself fold the journal
        // into the file and delete it, and the checks would tell nothing about the old reader.
        sqlite3_close(writer);
    }

    void createRefusesToOverwrite() {
        TempDatabase db;
        db.addQuestions(2);
        const QByteArray before = digest(db.filePath(QStringLiteral("que.db")));
        DirectoryStorage storage(db.path());
        const QString message = errorOf([&] {
            // The name differs from que.db only in letter case, so a file system that tells cases
            // apart would let a second file be made. The storage has to see them as one table.
            storage.createTable(QStringLiteral("QUE.DB"), {ColumnInfo{"x", FieldType::Memo, 0}});
        });
        QVERIFY2(message.contains(QStringLiteral("already exists")), qPrintable(message));
        QCOMPARE(digest(db.filePath(QStringLiteral("que.db"))), before);
        QCOMPARE(storage.rowCount(QStringLiteral("que.db")), 2);
    }

    // Where the engine looks for its configuration when no file is named: $XDG_CONFIG_HOME, by
    // default ~/.config. `xdg` and `named` are relative to a temporary home; "-" leaves unset.
    void configurationFileOfTheUser_data() {
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("expected");
        QTest::newRow("XDG_CONFIG_HOME set") << "/xdg"
                                             << "-"
                                             << "/xdg/zachet/engine.ini";
        QTest::newRow("XDG_CONFIG_HOME unset: ~/.config") << "-"
                                                          << "-"
                                                          << "/home/.config/zachet/engine.ini";
        // The variable is set here but empty, and must be treated as if it were unset.
        QTest::newRow("XDG_CONFIG_HOME empty: ~/.config") << ""
                                                          << "-"
                                                          << "/home/.config/zachet/engine.ini";
        QTest::newRow("ZACHET_ENGINE_CONFIG before XDG") << "/xdg"
                                                         << "/other.ini"
                                                         << "/other.ini";
    }
    void configurationFileOfTheUser() {
        QFETCH(QString, xdg);
        QFETCH(QString, named);
        QFETCH(QString, expected);
        const QTemporaryDir tmp;
        // Only values that begin with a slash move into the temporary directory: "/xdg" becomes a
        // path below it, while "-" and the empty string reach setOrUnset unchanged.
        const auto inTmp = [&](const QString& p) { return p.startsWith('/') ? tmp.path() + p : p; };
        // qgetenv gives an empty array both for an unset variable and for an empty one, so `set`
        // remembers which it was and the restoring can tell them apart.
        const struct Saved {
            const char* name;
            QByteArray value;
            bool set;
        } saved[] = {{"HOME", qgetenv("HOME"), qEnvironmentVariableIsSet("HOME")},
                     {"XDG_CONFIG_HOME", qgetenv("XDG_CONFIG_HOME"),
                      qEnvironmentVariableIsSet("XDG_CONFIG_HOME")},
                     {"ZACHET_ENGINE_CONFIG", qgetenv("ZACHET_ENGINE_CONFIG"),
                      qEnvironmentVariableIsSet("ZACHET_ENGINE_CONFIG")}};
        const auto setOrUnset = [](const char* name, const QString& value) {
            if (value == QLatin1String("-"))
                qunsetenv(name);
            else
                qputenv(name, value.toUtf8());
        };
        // HOME is moved too, so the ~/.config default falls inside the temporary directory and not
        // in the home of whoever runs the tests.
        setOrUnset("HOME", tmp.path() + QStringLiteral("/home"));
        setOrUnset("XDG_CONFIG_HOME", inTmp(xdg));
        setOrUnset("ZACHET_ENGINE_CONFIG", inTmp(named));
        // This is asked before the file exists, because the path for writing must not depend on
        // that. The path for reading is asked after the file is made.
        const QString written = EngineConfig::writableConfigFilePath();
        // The user's file is read once it exists, before the system's.
        QVERIFY(QDir().mkpath(QFileInfo(inTmp(expected)).path()));
        QFile file(inTmp(expected));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString read = EngineConfig::configFilePath();
        // The environment is put back before the comparisons, since a failing QCOMPARE returns at
        // once and would leave the changed values to later tests.
        for (const Saved& v : saved) v.set ? qputenv(v.name, v.value) : qunsetenv(v.name);
        QCOMPARE(written, inTmp(expected));
        QCOMPARE(read, inTmp(expected));
    }

    void aliasConfigurationRoundTrip() {
        TempDatabase db({}, false);
        EngineConfig::setAlias(QStringLiteral("db"), QStringLiteral("/srv/класс 7"));
        EngineConfig::setAlias(QStringLiteral("other"), QStringLiteral("/srv/x"));
        // "DB" names the same alias as "db", so this replaces the first path instead of adding a
        // third alias: two remain, and "db" now gives the second path. The Cyrillic letters and
        // the space must survive being stored.
        EngineConfig::setAlias(QStringLiteral("DB"), QStringLiteral("/srv/класс 8"));
        const auto aliases = EngineConfig::aliases();
        QCOMPARE(aliases.size(), 2);
        QCOMPARE(EngineConfig::alias(QStringLiteral("db"))->path, QStringLiteral("/srv/класс 8"));
    }
};

QTEST_GUILESS_MAIN(StorageTest)
#include "tst_storage.moc"
