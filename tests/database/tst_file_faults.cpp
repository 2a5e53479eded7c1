// A failing disk acted out: the files engine's renames, removals and syncs made to fail one
// at a time (FileCalls, file_calls.h), at each call in turn, while a restore puts a backup
// back and while the examiner's emptying keeps its archive copy. Whatever call fails, the
// classroom is left as it was or the work is wholly done, never half.
#include "database/database.h"
#include "database/storage/files/file_calls.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::TempDatabase;

namespace {

// The call that fails: the `failAt`-th of its kind from when it was armed (counting from 1),
// and with `andAfter` every one after it too; it fails as a failing disk does, with EIO.
enum class Kind {
    Rename,
    Unlink,
    Sync
};
int callsMade = 0;
int failAt = 0;  // 0: none fails
bool andAfter = false;
bool failed = false;  // some call failed since the fault was armed

bool failsNow() {
    ++callsMade;
    if (failAt == 0 || callsMade < failAt || (callsMade > failAt && !andAfter)) return false;
    failed = true;
    errno = EIO;
    return true;
}
int failingRename(const char* from, const char* to) {
    return failsNow() ? -1 : std::rename(from, to);
}
int failingUnlink(const char* path) { return failsNow() ? -1 : ::unlink(path); }
int failingSync(int fd) { return failsNow() ? -1 : ::fsync(fd); }

// Makes the calls of `kind` fail from the `at`-th on, while it lives.
class Fault {
public:
    Fault(Kind kind, int at, bool after) {
        callsMade = 0;
        failAt = at;
        andAfter = after;
        failed = false;
        switch (kind) {
            case Kind::Rename: FileCalls::setRenameCall(&failingRename); break;
            case Kind::Unlink: FileCalls::setUnlinkCall(&failingUnlink); break;
            case Kind::Sync: FileCalls::setSyncCall(&failingSync); break;
        }
    }
    ~Fault() {
        FileCalls::setRenameCall(nullptr);
        FileCalls::setUnlinkCall(nullptr);
        FileCalls::setSyncCall(nullptr);
        failAt = 0;
    }
};

QByteArray digest(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// File name -> SHA-256 of every file of `dir` but the lock files, which hold no data.
QMap<QString, QByteArray> snapshot(const QString& dir) {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        if (!isLockFile(name)) files.insert(name, digest(QDir(dir).filePath(name)));
    return files;
}

// The hidden files of `dir`: the copies a restore makes (".que.db.restoring", ".que.db.replaced").
QStringList hiddenFiles(const QString& dir) {
    QStringList hidden;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(QLatin1Char('.'))) hidden << name;
    return hidden;
}

// Every row of every table of `dir`, read without writing to it.
QList<QList<QVariantList>> contentOf(const QString& dir) {
    const auto database = Database::openDirectory(dir, Database::Access::ReadOnly);
    QList<QList<QVariantList>> all;
    for (const TableDefinition& t : allTables()) all << database->readRows(t);
    return all;
}

// A classroom whose tables have changed since `backup` was made of them: a question and a
// result more, the newest result still in the journal's -wal (as a program killed after it
// leaves it), and the grade scale gone but for a stray rollback journal, so that a restore has
// journals to move away and put back, and a table to make.
struct ChangedClassroom {
    TempDatabase classroom;
    QTemporaryDir backup;

    ChangedClassroom() {
        classroom.addQuestions(3);
        classroom.addGrade(50, QStringLiteral("удовлетворительно"), 3);
        classroom.exec(QStringLiteral("test.db"),
                       QStringLiteral("INSERT INTO test (Fam, Q1) VALUES ('Орлова', 9)"));
        const auto database = Database::openDirectory(classroom.path());
        for (const TableDefinition& t : allTables())
            database->backupTable(t, QDir(backup.path()).filePath(t.fileName));
        classroom.addQuestion(4, QStringLiteral("9"), QStringLiteral("0"), QStringLiteral("1"));
        classroom.exec(QStringLiteral("test.db"),
                       QStringLiteral("INSERT INTO test (Fam, Q1) VALUES ('Петров', 5)"),
                       TempDatabase::Journal::LeftBehind);
        const QString scale = classroom.filePath(QStringLiteral("Res.db"));
        QFile::rename(scale, scale + QStringLiteral("-journal"));
    }
};

}  // namespace

class TestFileFaults : public QObject {
    Q_OBJECT

private slots:
    void aRestoreIsWholeOrNotAtAll_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("rename") << int(Kind::Rename);
        QTest::newRow("removal") << int(Kind::Unlink);
        QTest::newRow("sync") << int(Kind::Sync);
    }

    // Each call of the kind fails in turn, from the first on, until a restore gets through.
    // A restore that fails leaves every file of the classroom byte for byte as it was, its
    // journal included; one that gets through leaves the backup's tables and no journal of the
    // files it replaced.
    void aRestoreIsWholeOrNotAtAll() {
        QFETCH(int, kind);
        ChangedClassroom room;
        const QString dir = room.classroom.path();
        const auto backupRows = contentOf(room.backup.path());
        QVERIFY(QFileInfo::exists(room.classroom.filePath(QStringLiteral("test.db-wal"))));
        QVERIFY(!QFileInfo::exists(room.classroom.filePath(QStringLiteral("Res.db"))));
        const QMap<QString, QByteArray> before = snapshot(dir);
        int failures = 0;
        for (int at = 1;; ++at) {
            QVERIFY2(at < 100, "the restore never got through");
            const auto database = Database::openDirectory(dir);
            const auto hold = database->holdTables(allTables());
            QString message;
            {
                Fault fault(Kind(kind), at, false);
                message =
                    errorOf([&] { database->restoreTables(allTables(), room.backup.path()); });
                if (!failed) QCOMPARE(message, QStringLiteral("<no error>"));
            }
            if (message != QLatin1String("<no error>")) {
                ++failures;
                QCOMPARE(snapshot(dir), before);
                QVERIFY2(message.contains(QStringLiteral("no table of directory")),
                         qPrintable(message));
                continue;
            }
            QCOMPARE(contentOf(dir), backupRows);
            for (const char* table : {"test.db", "Res.db"})
                for (const char* journal : {"-wal", "-shm", "-journal"}) {
                    const QString path =
                        room.classroom.filePath(QLatin1String(table)) + QLatin1String(journal);
                    QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
                }
            // A removal that failed only leaves a hidden copy behind, for the next restore.
            if (Kind(kind) != Kind::Unlink) QCOMPARE(hiddenFiles(dir), QStringList());
            break;
        }
        QVERIFY(failures > 0);
    }

    // A disk that fails again while the tables are put back: the message says which tables
    // are left replaced, and the replaced file is still there beside its table, not lost.
    void aRestoreThatCannotPutBackSaysWhatIsReplaced() {
        ChangedClassroom room;
        const QString dir = room.classroom.path();
        const QByteArray oldBank = digest(room.classroom.filePath(QStringLiteral("que.db")));
        const auto database = Database::openDirectory(dir);
        const auto hold = database->holdTables(allTables());
        QString message;
        {
            // The first rename puts the question bank in place; every one after fails.
            Fault fault(Kind::Rename, 2, true);
            message = errorOf([&] { database->restoreTables(allTables(), room.backup.path()); });
        }
        QVERIFY2(message.contains(QStringLiteral("putting the tables back failed as well")),
                 qPrintable(message));
        QVERIFY2(
            message.contains(QStringLiteral("replaced: que.db; as they were: test.db, Res.db")),
            qPrintable(message));
        QCOMPARE(digest(QDir(dir).filePath(QStringLiteral(".que.db.replaced"))), oldBank);
    }

    void anArchiveCopyThatFailsDeletesNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("rename") << int(Kind::Rename);
        QTest::newRow("sync") << int(Kind::Sync);
    }

    // The examiner's "delete all results": each rename or sync of the archive copy fails in
    // turn. Until one gets through, every result stays and no copy is listed; then the journal
    // is empty and its copy holds every result.
    void anArchiveCopyThatFailsDeletesNothing() {
        QFETCH(int, kind);
        TempDatabase classroom;
        for (const char* name : {"Орлова", "Петров"})
            classroom.exec(QStringLiteral("test.db"),
                           QStringLiteral("INSERT INTO test (Fam) VALUES ('%1')")
                               .arg(QString::fromUtf8(name)));
        const auto database = Database::openDirectory(classroom.path());
        const auto rows = database->readRows(resultsJournalTable());
        int failures = 0;
        for (int at = 1;; ++at) {
            QVERIFY2(at < 100, "the copy never got through");
            auto journal = database->view(resultsJournalTable());
            QString message;
            {
                Fault fault(Kind(kind), at, false);
                message = errorOf([&] { journal->archiveAndEmptyTable(); });
            }
            const auto copies = archive::list(classroom.path());
            if (message != QLatin1String("<no error>")) {
                ++failures;
                QVERIFY2(message.contains(QStringLiteral("nothing was deleted")),
                         qPrintable(message));
                QCOMPARE(database->readRows(resultsJournalTable()), rows);
                QCOMPARE(copies.size(), 0);
                continue;
            }
            QCOMPARE(database->rowCount(QStringLiteral("test.db")), 0);
            QCOMPARE(copies.size(), 1);
            const auto folder = Database::openDirectory(archive::folderOf(classroom.path()));
            QCOMPARE(folder->rowCount(copies.first().fileName), rows.size());
            break;
        }
        QVERIFY(failures > 0);
    }
};

QTEST_GUILESS_MAIN(TestFileFaults)
#include "tst_file_faults.moc"
