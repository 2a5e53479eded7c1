// Database directories that the engine must not change: each is made, its files are hashed,
// and then the admin tool's check, the test program (registering and answering every question)
// and the examiner (emptying the results journal) are run on it as real processes. The file
// at fault, its -wal and its -shm must be exactly as they were after each of them, and the
// admin tool changes no file at all; each says what is wrong where it is told.
#include "database/database.h"
#include "database/storage/files/directory_storage.h"
#include "tests/support/program_process.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace zachet;
using testing::SmallDisk;
using testing::TempDatabase;

namespace {

enum class Fault {
    WrongTable,
    MissingField,
    WrongType,
    ForeignJournal,
    RestoredBesideStaleJournal,
    ReadOnlyDirectory,
    FullDisk,
    LinkOut,
};

// File name -> hash of the contents, for the files of `dir` whose names start with `prefix`
// (every file when it is empty). The lock files, which hold no data, count only `withLocks`.
QMap<QString, QByteArray> snapshot(const QString& dir, const QString& prefix,
                                   bool withLocks = false) {
    QMap<QString, QByteArray> files;
    for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!fi.fileName().startsWith(prefix)) continue;
        if (!withLocks && fi.fileName().endsWith(QLatin1String("-lock"))) continue;
        QFile f(fi.filePath());
        files.insert(fi.fileName(),
                     f.open(QIODevice::ReadOnly)
                         ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                         : QByteArray("unreadable"));
    }
    return files;
}

struct Run {
    int exitCode = -1;
    QString output;  // stdout and stderr (the printed boxes)
};

// Runs a program on `database` to its end (runMerged).
Run run(const TempDatabase& database, const QString& program, const QStringList& args) {
    const testing::ProgramRun p =
        testing::runMerged(testing::programEnvironment(database), program, args);
    return {p.exitCode, p.out};
}

}  // namespace

class BadDirectoriesTest : public QObject {
    Q_OBJECT
private slots:
    void programsLeaveTheFileAsItWas_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("culprit");       // the file at fault; empty: every file
        QTest::addColumn<QString>("adminSays");     // in the check's report; empty: nothing
        QTest::addColumn<QString>("testSays");      // in the test program's boxes
        QTest::addColumn<QString>("examinerSays");  // in the examiner's boxes
        QTest::newRow("wrong table in a file") << int(Fault::WrongTable) << "test.db"
                                               << "Field 'Fam' not found"
                                               << "Field 'Fam' not found"
                                               << "the file does not hold the results journal";
        QTest::newRow("a missing field") << int(Fault::MissingField) << "que.db"
                                         << "Field 'B3' not found"
                                         << "column 'B3' not found in table 'que.db'"
                                         << "Field 'B3' not found";
        QTest::newRow("a wrong type")
            << int(Fault::WrongType) << "Res.db"
            << "Type mismatch for field 'Data', expecting: String actual: Float"
            << ""
            << "";
        QTest::newRow("a foreign -wal") << int(Fault::ForeignJournal) << "que.db"
                                        << "que.db-wal beside it does not belong"
                                        << "que.db-wal beside it does not belong"
                                        << "que.db-wal beside it does not belong";
        QTest::newRow("a restored file beside a stale -wal")
            << int(Fault::RestoredBesideStaleJournal) << "test.db"
            << "test.db-wal beside it cannot be shown to belong to it"
            << "test.db-wal beside it cannot be shown to belong to it"
            << "test.db-wal beside it cannot be shown to belong to it";
        const QString readOnly =
            QStringLiteral("is read-only for this user (the journal cannot be written)");
        QTest::newRow("a read-only directory")
            << int(Fault::ReadOnlyDirectory) << "" << readOnly << readOnly << readOnly;
        QTest::newRow("a full disk") << int(Fault::FullDisk) << ""
                                     << ""
                                     << "the disk is full"
                                     << "the disk is full";
        QTest::newRow("a symlink out of the directory") << int(Fault::LinkOut) << "test.db"
                                                        << "leads outside"
                                                        << "leads outside"
                                                        << "leads outside";
    }

    void programsLeaveTheFileAsItWas() {
        QFETCH(int, fault);
        QFETCH(QString, culprit);
        QFETCH(QString, adminSays);
        QFETCH(QString, testSays);
        QFETCH(QString, examinerSays);
        const Fault f = Fault(fault);
        const bool onItsOwnDisk = f == Fault::ReadOnlyDirectory || f == Fault::FullDisk;
        TempDatabase database(onItsOwnDisk ? QStringList{}
                                           : QStringList{"que.db", "test.db", "Res.db"});
        std::unique_ptr<SmallDisk> disk;
        if (onItsOwnDisk) {
            disk = std::make_unique<SmallDisk>(database.path(), 512 * 1024);
            db::DirectoryStorage storage(database.path());
            for (const db::TableDefinition& t : db::allTables())
                storage.createTable(t.fileName, db::columnsOf(t));
        }
        database.addQuestions(db::kQuestionCount);
        database.addGrade(50, QStringLiteral("удовлетворительно"), 3);
        QTemporaryDir elsewhere;
        makeFault(f, database, elsewhere.path(), disk.get());

        const QString dir = database.path();
        const QMap<QString, QByteArray> all = snapshot(dir, {}, true);
        const QMap<QString, QByteArray> before = snapshot(dir, culprit);
        QVERIFY(!before.isEmpty());
        const QString outside = elsewhere.filePath(QStringLiteral("test.db"));
        const QByteArray outsideBefore = snapshot(elsewhere.path(), {}).value("test.db");

        const Run check =
            run(database, QStringLiteral(ZACHET_ADMIN_EXECUTABLE), {QStringLiteral("check"), dir});
        QCOMPARE(snapshot(dir, {}, true), all);  // the check never writes, nor makes a file
        if (!adminSays.isEmpty()) {
            QCOMPARE(check.exitCode, 1);
            QVERIFY2(check.output.contains(adminSays), qPrintable(check.output));
        }

        const Run test =
            run(database, QStringLiteral(TEST_DRIVER_PATH),
                {QStringLiteral("50"), QStringLiteral("--result"), QStringLiteral("--stay")});
        QVERIFY2(test.output.contains(QStringLiteral("answered 50")), qPrintable(test.output));
        QVERIFY2(test.output.contains(testSays), qPrintable(test.output));
        QVERIFY2(sameAsBefore(snapshot(dir, culprit), before, culprit.isEmpty()),
                 qPrintable(test.output));

        const Run examiner =
            run(database, QStringLiteral(EXAMINER_DRIVER_PATH), {QStringLiteral("--delete")});
        QVERIFY2(examiner.output.contains(examinerSays), qPrintable(examiner.output));
        QVERIFY2(sameAsBefore(snapshot(dir, culprit), before, culprit.isEmpty()),
                 qPrintable(examiner.output));
        QCOMPARE(snapshot(elsewhere.path(), {}).value("test.db"), outsideBefore);
        Q_UNUSED(outside);
    }

    void aPathTooLongSaysHowLongItMayBe() {
        // A classroom moved deep into a folder tree: test.db's path is 556 bytes long.
        QTemporaryDir root;
        QString deep = root.path();
        while (deep.size() < 556 - 8 - 41) deep += QLatin1Char('/') + QString(40, QLatin1Char('d'));
        deep += QLatin1Char('/') + QString(556 - 8 - 1 - deep.size(), QLatin1Char('e'));
        QCOMPARE(QFile::encodeName(deep + QStringLiteral("/test.db")).size(), 556);
        QVERIFY(QDir().mkpath(QFileInfo(deep).path()));
        TempDatabase database;
        database.addQuestions(db::kQuestionCount);
        QVERIFY(QDir().rename(database.path(), deep));
        QFile ini(root.filePath(QStringLiteral("engine.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[db]\ndriver=sqlite\npath=%1\n").arg(deep).toUtf8());
        ini.close();
        QProcessEnvironment env = testing::programEnvironment(database);
        env.insert(QStringLiteral("ZACHET_ENGINE_CONFIG"), ini.fileName());

        const QString tooLong = QStringLiteral(
            "Table 'test.db' cannot be opened: its path is 556 bytes long, and a table's path may "
            "be at most 504 bytes");
        const QString shorter =
            QStringLiteral("Move the database to a directory whose path is at most 496 bytes long");
        for (const auto& [program, args] :
             {std::pair{QStringLiteral(ZACHET_ADMIN_EXECUTABLE), QStringList{"check"}},
              std::pair{QStringLiteral(TEST_DRIVER_PATH), QStringList{"-1", "--stay"}}}) {
            const auto p = testing::runMerged(env, program, args);
            QVERIFY2(p.out.contains(tooLong) && p.out.contains(shorter), qPrintable(p.out));
            QVERIFY2(!p.out.contains(QStringLiteral("unable to open database file")),
                     qPrintable(p.out));
        }
    }

private:
    // The files that were there are as they were; with `onlyThoseBefore` new files (an empty
    // -wal SQLite made on a full disk) do not count.
    static bool sameAsBefore(const QMap<QString, QByteArray>& now,
                             const QMap<QString, QByteArray>& before, bool onlyThoseBefore) {
        if (!onlyThoseBefore) return now == before;
        for (auto it = before.begin(); it != before.end(); ++it)
            if (now.value(it.key()) != it.value()) return false;
        return true;
    }

    static void makeFault(Fault f, TempDatabase& database, const QString& elsewhere,
                          SmallDisk* disk) {
        const QString que = database.filePath(QStringLiteral("que.db"));
        const QString journal = database.filePath(QStringLiteral("test.db"));
        switch (f) {
            case Fault::WrongTable:  // the question bank's table, three rows, as test.db
                QFile::remove(journal);
                QFile::copy(que, journal);
                database.exec(QStringLiteral("test.db"),
                              QStringLiteral("DELETE FROM que WHERE Nom > 3"));
                return;
            case Fault::MissingField:
                database.exec(QStringLiteral("que.db"),
                              QStringLiteral("ALTER TABLE que DROP COLUMN B3"));
                return;
            case Fault::WrongType:
                QFile::remove(database.filePath(QStringLiteral("Res.db")));
                db::DirectoryStorage(database.path())
                    .createTable(QStringLiteral("Res.db"), {{"Id", db::FieldType::Number},
                                                            {"N", db::FieldType::Number},
                                                            {"Data", db::FieldType::Number},
                                                            {"Ocenka", db::FieldType::Number}});
                return;
            case Fault::ForeignJournal: {  // another classroom's journal, left by a crash
                TempDatabase other;
                other.exec(QStringLiteral("test.db"),
                           QStringLiteral("INSERT INTO test (Fam) VALUES ('Чужой')"),
                           TempDatabase::Journal::LeftBehind);
                for (const char* suffix : {"-wal", "-shm"})
                    QFile::copy(other.filePath(QStringLiteral("test.db")) + suffix,
                                que + QLatin1String(suffix));
                return;
            }
            case Fault::RestoredBesideStaleJournal: {
                // 300 results backed up; the journal emptied for a new group, whose test
                // program crashed after its first row; then the backup copied back in. The
                // journal, written by SQLite alone, bears no stamp of the engine's: what refuses
                // it is that replaying it would remove the restored rows.
                database.exec(QStringLiteral("test.db"),
                              QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                             "i + 1 FROM n WHERE i < 300) INSERT INTO test "
                                             "(Fam, Summ) SELECT 'Кандидат ' || i, i FROM n"));
                const QString backup = elsewhere + QStringLiteral("/backup.db");
                QFile::copy(journal, backup);
                database.exec(QStringLiteral("test.db"),
                              QStringLiteral("DELETE FROM test; VACUUM;"
                                             "INSERT INTO test (Fam) VALUES ('Новая')"),
                              TempDatabase::Journal::LeftBehind);
                QFile::remove(journal);
                QFile::copy(backup, journal);
                return;
            }
            case Fault::ReadOnlyDirectory:
                QVERIFY2(disk->makeReadOnly(), qPrintable(disk->error()));
                return;
            case Fault::FullDisk: QVERIFY2(disk->fill(), qPrintable(disk->error())); return;
            case Fault::LinkOut:  // a sound journal, but outside the directory
                QFile::rename(journal, elsewhere + QStringLiteral("/test.db"));
                QFile::link(elsewhere + QStringLiteral("/test.db"), journal);
                return;
        }
    }
};

QTEST_GUILESS_MAIN(BadDirectoriesTest)
#include "tst_bad_directories.moc"
