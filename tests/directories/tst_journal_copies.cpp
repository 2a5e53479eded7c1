// A test program killed in the middle of a test leaves the candidate's answers in test.db-wal,
// not yet in test.db. What an admin then does to the directory by hand (chmod, chown, cp -a,
// rsync -a, a move to another disk) or a clock that was set back must not make the engine take
// that journal for a stale one: the check passes and the answers are read back. A genuine
// restore, an older test.db copied back in over the journal, is refused without a change and
// with the way to keep both; once the journal is moved aside as the message says, the restored
// file opens as it is and the check tells what the journal holds. The programs and the admin
// tool are real processes.
#include "database/database.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_database.h"
#include "tests/support/views.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace zachet;
using testing::TempDatabase;

namespace {

enum class Change {
    GroupWrite,
    Owner,
    CopyArchive,
    Rsync,
    OtherDisk,
    ClockBack,
};

enum class Restored {
    HandCopy,  // test.db as it was after an earlier test, copied by hand
    Backup,    // the file zachet-admin backup wrote then
    Archive,   // the copy kept before "delete all results"
};

const QString kAdmin = QStringLiteral(ZACHET_ADMIN_EXECUTABLE);
const QString kDriver = QStringLiteral(TEST_DRIVER_PATH);

testing::ProgramRun run(const TempDatabase& database, const QString& program,
                        const QStringList& args) {
    return testing::runMerged(testing::programEnvironment(database), program, args);
}

// A candidate who answers `answers` questions and whose program is then killed.
void killedAfter(const TempDatabase& database, int answers) {
    const auto p = run(database, kDriver, {QString::number(answers), QStringLiteral("--kill")});
    QVERIFY2(p.out.contains(QStringLiteral("answered %1").arg(answers)), qPrintable(p.out));
    QVERIFY(QFileInfo(database.filePath(QStringLiteral("test.db-wal"))).size() > 0);
}

// A candidate who answers every question, asks for the result and closes the program.
void wholeTest(const TempDatabase& database) {
    const auto p =
        run(database, kDriver,
            {QStringLiteral("50"), QStringLiteral("--result"), QStringLiteral("--stay")});
    QVERIFY2(p.exitCode == 0 && p.out.contains(QStringLiteral("answered 50")), qPrintable(p.out));
}

// A directory on another file system than `dir`, or empty.
QString otherDisk(const QString& dir) {
    struct stat here {
    }, there{};
    if (::stat(QFile::encodeName(dir).constData(), &here) != 0) return {};
    for (const char* candidate : {"/dev/shm", "/run", "/var/tmp"})
        if (::stat(candidate, &there) == 0 && there.st_dev != here.st_dev &&
            ::access(candidate, W_OK) == 0)
            return QString::fromLatin1(candidate);
    return {};
}

QByteArray hashOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// The rows of the results journal in `dir`, read through the engine as the programs read them.
QList<QVariantList> results(const QString& dir) {
    return db::Database::openDirectory(dir)->readRows(db::resultsJournalTable());
}

// How many of Q1..Q50 of `row` hold an answer.
int answersOf(const QVariantList& row) {
    int answered = 0;
    for (int n = 1; n <= db::kQuestionCount; ++n) answered += !row.at(5 + n).isNull();
    return answered;
}

}  // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Restored)

class JournalCopiesTest : public QObject {
    Q_OBJECT
private slots:
    void harmlessChangesKeepTheJournalAndItsAnswers_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("chmod g+w test.db") << Change::GroupWrite;
        QTest::newRow("chown test.db") << Change::Owner;
        QTest::newRow("cp -a of the directory") << Change::CopyArchive;
        QTest::newRow("rsync -a of the directory") << Change::Rsync;
        QTest::newRow("moved to another disk") << Change::OtherDisk;
        QTest::newRow("the journal written while the clock was set back") << Change::ClockBack;
    }
    void harmlessChangesKeepTheJournalAndItsAnswers() {
        QFETCH(Change, change);
        TempDatabase database;
        database.addQuestions(db::kQuestionCount);
        killedAfter(database, 7);
        QString dir = database.path();
        const QString testDb = database.filePath(QStringLiteral("test.db"));
        QTemporaryDir elsewhere;
        std::unique_ptr<QTemporaryDir> otherDiskDir;
        switch (change) {
            case Change::GroupWrite:
                QVERIFY(
                    QFile::setPermissions(testDb, QFile::permissions(testDb) | QFile::WriteGroup));
                break;
            case Change::Owner:
                if (::geteuid() != 0) QSKIP("chown to another user needs root");
                QCOMPARE(::chown(QFile::encodeName(testDb).constData(), 4321, 4321), 0);
                break;
            case Change::CopyArchive:
                dir = elsewhere.filePath(QStringLiteral("copy"));
                QVERIFY_THROWS_NO_EXCEPTION(testing::runCommand(
                    {QStringLiteral("cp"), QStringLiteral("-a"), database.path(), dir}));
                break;
            case Change::Rsync:
                dir = elsewhere.filePath(QStringLiteral("copy"));
                QVERIFY_THROWS_NO_EXCEPTION(
                    testing::runCommand({QStringLiteral("rsync"), QStringLiteral("-a"),
                                         database.path() + QLatin1Char('/'), dir}));
                break;
            case Change::OtherDisk: {
                const QString disk = otherDisk(database.path());
                if (disk.isEmpty()) QSKIP("no writable directory on another file system");
                otherDiskDir =
                    std::make_unique<QTemporaryDir>(disk + QStringLiteral("/zachet-XXXXXX"));
                dir = otherDiskDir->filePath(QStringLiteral("moved"));
                QVERIFY_THROWS_NO_EXCEPTION(
                    testing::runCommand({QStringLiteral("mv"), database.path(), dir}));
                break;
            }
            case Change::ClockBack: {
                // The journal's last write bears a time before the file's last change.
                const timespec times[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
                QCOMPARE(::utimensat(AT_FDCWD,
                                     QFile::encodeName(testDb + QStringLiteral("-wal")).constData(),
                                     times, 0),
                         0);
                break;
            }
        }
        const auto check = run(database, kAdmin, {QStringLiteral("check"), dir});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out));
        const QList<QVariantList> rows = results(dir);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(answersOf(rows.first()), 7);
    }

    void restoredFileBesideANewerJournalIsRefusedAndKept_data() {
        QTest::addColumn<Restored>("restored");
        QTest::newRow("a hand copy of an earlier test") << Restored::HandCopy;
        QTest::newRow("a backup") << Restored::Backup;
        QTest::newRow("an archive copy") << Restored::Archive;
    }
    void restoredFileBesideANewerJournalIsRefusedAndKept() {
        QFETCH(Restored, restored);
        TempDatabase database;
        database.addQuestions(db::kQuestionCount);
        database.addGrade(50, QStringLiteral("удовлетворительно"), 3);
        const QString testDb = database.filePath(QStringLiteral("test.db"));
        QTemporaryDir saved;
        // Monday's test, kept one way or another.
        wholeTest(database);
        QString copy = saved.filePath(QStringLiteral("test.db"));
        switch (restored) {
            case Restored::HandCopy: QVERIFY(QFile::copy(testDb, copy)); break;
            case Restored::Backup: {
                const QString backup = saved.filePath(QStringLiteral("backup"));
                const auto p =
                    run(database, kAdmin, {QStringLiteral("backup"), database.path(), backup});
                QVERIFY2(p.exitCode == 0, qPrintable(p.out));
                copy = backup + QStringLiteral("/test.db");
                break;
            }
            case Restored::Archive:
                copy = testing::tableView(QStringLiteral("test.db"), QStringLiteral("Table2"))
                           ->archiveTable();
                break;
        }
        // Tuesday: one more test, then a candidate whose program is killed after 4 answers.
        wholeTest(database);
        killedAfter(database, 4);
        // The admin puts Monday's file back by hand, the journal still beside it.
        QVERIFY(QFile::remove(testDb));
        QVERIFY(QFile::copy(copy, testDb));
        const QByteArray restoredHash = hashOf(testDb);
        const QByteArray journalHash = hashOf(testDb + QStringLiteral("-wal"));

        const auto check = run(database, kAdmin, {QStringLiteral("check")});
        QCOMPARE(check.exitCode, 1);
        QVERIFY2(check.out.contains(QStringLiteral(
                     "the journal test.db-wal beside it was written for another copy of the file")),
                 qPrintable(check.out));
        QVERIFY2(check.out.contains(QStringLiteral("move the journal aside (mv test.db-wal "
                                                   "test.db-wal.aside)")),
                 qPrintable(check.out));
        QVERIFY2(!check.out.contains(QStringLiteral("delete")), qPrintable(check.out));
        // What the refused journal holds: the killed candidate's row among Tuesday's.
        QVERIFY2(check.out.contains(QStringLiteral("4 answers")), qPrintable(check.out));
        // The test program refuses it too, and neither writes to the restored file.
        const auto test = run(database, kDriver, {QStringLiteral("3"), QStringLiteral("--kill")});
        QVERIFY2(test.out.contains(QStringLiteral("written for another copy of the file")),
                 qPrintable(test.out));
        QCOMPARE(hashOf(testDb), restoredHash);
        QCOMPARE(hashOf(testDb + QStringLiteral("-wal")), journalHash);

        // As the message says: the journal aside; the restored file opens as it is.
        QVERIFY(
            QFile::rename(testDb + QStringLiteral("-wal"), testDb + QStringLiteral("-wal.aside")));
        const auto after = run(database, kAdmin, {QStringLiteral("check")});
        QVERIFY2(after.exitCode == 0, qPrintable(after.out));
        QVERIFY2(after.out.contains(QStringLiteral("test.db-wal.aside (a journal moved aside")),
                 qPrintable(after.out));
        QVERIFY2(after.out.contains(QStringLiteral("Петрова Анна Сергеевна, group ИС-21")) &&
                     after.out.contains(QStringLiteral("4 answers")),
                 qPrintable(after.out));
        const QList<QVariantList> rows = results(database.path());
        QCOMPARE(rows.size(), 1);  // Monday's candidate, as restored
        QCOMPARE(answersOf(rows.first()), 50);
        QCOMPARE(hashOf(testDb + QStringLiteral("-wal.aside")), journalHash);
    }
};

QTEST_GUILESS_MAIN(JournalCopiesTest)
#include "tst_journal_copies.moc"
