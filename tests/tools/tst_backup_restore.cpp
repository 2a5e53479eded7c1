// zachet-admin backup and restore as a teacher uses them, with the test program as a real
// process: a backup taken while a candidate is answering, a restore after that program was
// killed, what a restore keeps of what it replaces, and the refusals that keep a restore from
// losing anything.
#include "database/database.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zachet;
using testing::TempDatabase;

namespace {

using Result = testing::ProgramRun;

Result admin(const TempDatabase& database, const QStringList& args) {
    return testing::runProgram(database, QStringLiteral(ZACHET_ADMIN_EXECUTABLE), args);
}

Result backup(const TempDatabase& database, const QString& destination) {
    return admin(database, {QStringLiteral("backup"), database.path(), destination});
}

Result restore(const TempDatabase& database, const QString& from) {
    return admin(database, {QStringLiteral("restore"), from, database.path()});
}

// Every row of the results journal in `dir`, read without writing to it.
QList<QVariantList> journalRows(const QString& dir) {
    return db::Database::openDirectory(dir, db::Database::Access::ReadOnly)
        ->readRows(db::resultsJournalTable());
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// File name -> SHA-256, for every file of `dir` (the lock files, which hold no data, only
// `withLocks`).
QMap<QString, QByteArray> snapshot(const QString& dir, bool withLocks = true) {
    QMap<QString, QByteArray> files;
    for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        if (withLocks || !fi.fileName().endsWith(QLatin1String("-lock")))
            files.insert(fi.fileName(), QCryptographicHash::hash(contentOf(fi.filePath()),
                                                                 QCryptographicHash::Sha256));
    return files;
}

// The directories a restore kept what it replaced in.
QStringList keptDirectories(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("replaced-*")}, QDir::Dirs);
}

// The manifest's entry for `file`.
QJsonObject manifestEntry(const QString& backupDir, const QString& file) {
    const QJsonObject root =
        QJsonDocument::fromJson(contentOf(backupDir + QStringLiteral("/manifest.json"))).object();
    for (const QJsonValue& v : root.value(QStringLiteral("tables")).toArray())
        if (v.toObject().value(QStringLiteral("file")).toString() == file) return v.toObject();
    return {};
}

void verifyIntact(const TempDatabase& database) {
    for (const char* table : {"que.db", "test.db", "Res.db"})
        QCOMPARE(
            database.scalar(QString::fromLatin1(table), QStringLiteral("PRAGMA integrity_check")),
            QVariant(QStringLiteral("ok")));
    for (const char* journal : {"-wal", "-shm", "-journal"})
        QVERIFY2(!QFileInfo::exists(database.filePath(QStringLiteral("test.db")) + journal),
                 journal);
}

// Restores `from` into `database`, which must then hold the journal rows `saved`, pass the
// integrity check and have no journal file of the replaced test.db; `keep` is where the
// restore kept what it replaced, and the output says so.
void verifyRestored(const TempDatabase& database, const QString& from,
                    const QList<QVariantList>& saved, Result* result, QString* keep) {
    *result = restore(database, from);
    QVERIFY2(result->exitCode == 0, qPrintable(result->err));
    QCOMPARE(journalRows(database.path()), saved);
    verifyIntact(database);
    const QStringList kept = keptDirectories(database.path());
    QCOMPARE(kept.size(), 1);
    *keep = database.filePath(kept.first());
    QVERIFY2(result->out.contains(*keep), qPrintable(result->out));
}

// The test program's driver: registers and answers `answers` questions, then waits.
class TestProgram {
public:
    TestProgram(const TempDatabase& database, int answers) {
        m_process.setProcessEnvironment(testing::programEnvironment(database));
        m_process.start(QStringLiteral(DRIVER_PATH),
                        {QString::number(answers), QStringLiteral("--stay")});
    }
    ~TestProgram() {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Waits until it has said it answered them all.
    bool waitAnswered() {
        QDeadlineTimer deadline(60000);
        while (!m_out.contains("answered") && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(500);
            m_out += m_process.readAllStandardOutput();
        }
        return m_out.contains("answered");
    }
    void kill() {
        m_process.kill();  // SIGKILL: nothing is closed or checkpointed
        m_process.waitForFinished();
    }
    bool endNormally() {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QByteArray m_out;
};

// What the classroom directory holds when a restore comes.
enum class Before {
    Checkpointed,    // a results journal of its own, its changes in the file
    CrashedJournal,  // the same, its last row still in the -wal a killed program left
    ForeignJournal,  // another table's -wal and -shm beside test.db
    AnotherTable,    // test.db holds the question bank's table
    Missing,         // no test.db
};

}  // namespace

class BackupRestoreTest : public QObject {
    Q_OBJECT
private slots:
    void backupWhileAnsweringRestoreAfterAKill() {
        TempDatabase database;
        database.addQuestions(db::kQuestionCount);
        database.addGrade(50, QStringLiteral("удовлетворительно"), 3);
        QTemporaryDir backups;
        const QString monday = backups.filePath(QStringLiteral("monday"));

        // The backup is taken while the candidate's answers are being written.
        TestProgram candidate(database, db::kQuestionCount);
        QDeadlineTimer registered(60000);
        while (
            database.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*) FROM test"))
                    .toInt() == 0 &&
            !registered.hasExpired())
            QThread::msleep(5);
        const Result made = backup(database, monday);
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        QVERIFY(candidate.waitAnswered());

        // The backup is the journal at one moment: the candidate's row with the answers given
        // until then, in order, and nothing after; one file per table, with no journal.
        const QList<QVariantList> saved = journalRows(monday);
        QCOMPARE(saved.size(), 1);
        const int q1 = 6;  // Q1 follows Id, Fam, Im, Otch, Grupp, Date
        int answered = 0;
        while (answered < db::kQuestionCount && !saved.first().at(q1 + answered).isNull())
            ++answered;
        for (int n = answered; n < db::kQuestionCount; ++n)
            QVERIFY2(saved.first().at(q1 + n).isNull(), qPrintable(QString::number(n)));
        QCOMPARE(QDir(monday).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase),
                 QStringList({"manifest.json", "que.db", "Res.db", "test.db"}));
        QCOMPARE(manifestEntry(monday, QStringLiteral("test.db")).value("rows").toInt(), 1);
        QCOMPARE(manifestEntry(monday, QStringLiteral("que.db")).value("rows").toInt(),
                 db::kQuestionCount);

        // No restore while the program has the journal open; nothing changes, no file appears.
        const QMap<QString, QByteArray> running = snapshot(database.path());
        const Result refused = restore(database, monday);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("open in another program")),
                 qPrintable(refused.err));
        QCOMPARE(snapshot(database.path()), running);
        QCOMPARE(keptDirectories(database.path()), QStringList());

        // The program dies with its journal (-wal) left beside the file; the restore puts the
        // backup's rows back exactly, and no journal of the old file survives.
        candidate.kill();
        QVERIFY(QFileInfo::exists(database.filePath(QStringLiteral("test.db-wal"))));
        const QList<QVariantList> lost = journalRows(database.path());
        QCOMPARE(lost.size(), 1);
        Result restored;
        QString keep;
        verifyRestored(database, monday, saved, &restored, &keep);
        if (QTest::currentTestFailed()) return;

        // What was replaced is kept, read through the killed program's journal, and is a
        // backup itself.
        QCOMPARE(journalRows(keep), lost);

        // The next test program registers and answers on the restored journal.
        TestProgram next(database, db::kQuestionCount);
        QVERIFY(next.waitAnswered());
        QVERIFY2(next.endNormally(), qPrintable(next.errors()));
        QCOMPARE(
            database.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*) FROM test"))
                .toInt(),
            2);
        QCOMPARE(database.scalar(QStringLiteral("test.db"),
                                 QStringLiteral("SELECT Q50 FROM test ORDER BY Id DESC LIMIT 1")),
                 QVariant(1.0));
        verifyIntact(database);
    }

    void restoreKeepsWhatItReplaces_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("keptAs");  // copy | as it was | nothing
        QTest::newRow("a journal of its own") << int(Before::Checkpointed) << "copy";
        QTest::newRow("a killed program's -wal") << int(Before::CrashedJournal) << "copy";
        QTest::newRow("a foreign -wal") << int(Before::ForeignJournal) << "as it was";
        QTest::newRow("the question bank as test.db") << int(Before::AnotherTable) << "as it was";
        QTest::newRow("no test.db") << int(Before::Missing) << "nothing";
    }
    void restoreKeepsWhatItReplaces() {
        QFETCH(int, before);
        QFETCH(QString, keptAs);
        TempDatabase database;
        database.exec(QStringLiteral("test.db"),
                      QStringLiteral("INSERT INTO test (Fam) VALUES ('Лебедева'), ('Орлов')"));
        QTemporaryDir backups;
        const QString b = backups.filePath(QStringLiteral("b"));
        QCOMPARE(backup(database, b).exitCode, 0);
        const QList<QVariantList> saved = journalRows(b);

        const QString journal = database.filePath(QStringLiteral("test.db"));
        database.exec(QStringLiteral("test.db"), QStringLiteral("DELETE FROM test"));
        database.exec(QStringLiteral("test.db"),
                      QStringLiteral("INSERT INTO test (Fam) VALUES ('Новикова')"));
        TempDatabase other;
        switch (Before(before)) {
            case Before::Checkpointed: break;
            case Before::CrashedJournal:
                database.exec(QStringLiteral("test.db"),
                              QStringLiteral("INSERT INTO test (Fam) VALUES ('Зайцев')"),
                              TempDatabase::Journal::LeftBehind);
                break;
            case Before::ForeignJournal:
                // (a question bank's: the engine cannot tell a results journal's -wal of
                // another classroom from its own)
                other.exec(QStringLiteral("que.db"),
                           QStringLiteral("INSERT INTO que (Nom, Q) VALUES (1, 'Чужой')"),
                           TempDatabase::Journal::LeftBehind);
                for (const char* suffix : {"-wal", "-shm"})
                    QVERIFY(QFile::copy(other.filePath(QStringLiteral("que.db")) + suffix,
                                        journal + QLatin1String(suffix)));
                break;
            case Before::AnotherTable:
                QVERIFY(QFile::remove(journal));
                QVERIFY(QFile::copy(database.filePath(QStringLiteral("que.db")), journal));
                break;
            case Before::Missing: QVERIFY(QFile::remove(journal)); break;
        }
        const QMap<QString, QByteArray> old = snapshot(database.path(), false);
        const QList<QVariantList> oldRows =
            keptAs == QLatin1String("copy") ? journalRows(database.path()) : QList<QVariantList>();

        Result r;
        QString keep;
        verifyRestored(database, b, saved, &r, &keep);
        if (QTest::currentTestFailed()) return;
        const QJsonObject entry = manifestEntry(keep, QStringLiteral("test.db"));
        if (keptAs == QLatin1String("copy")) {
            QCOMPARE(journalRows(keep), oldRows);
            QCOMPARE(entry.value("rows").toInt(), oldRows.size());
            QVERIFY(!QFileInfo::exists(keep + QStringLiteral("/test.db-wal")));
        } else if (keptAs == QLatin1String("as it was")) {
            // Byte for byte, with its journal files; the manifest says it cannot be restored.
            const QMap<QString, QByteArray> inKeep = snapshot(keep);
            for (auto it = old.begin(); it != old.end(); ++it)
                if (it.key().startsWith(QLatin1String("test.db")))
                    QVERIFY2(inKeep.value(it.key()) == it.value(), qPrintable(it.key()));
            QVERIFY(entry.value("rows").isNull());
            QVERIFY2(r.out.contains(QStringLiteral("test.db is kept as it was")),
                     qPrintable(r.out));
        } else {
            QVERIFY(entry.isEmpty());
        }
        // The tables that were sound are kept as copies of what they held.
        QCOMPARE(manifestEntry(keep, QStringLiteral("que.db")).value("rows").toInt(), 0);
        QCOMPARE(contentOf(keep + QStringLiteral("/Res.db")).isEmpty(), false);
    }

    void restoreRefusedChangesNothing_data() {
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("keeps");  // the refusal came after the tables were kept
        QTest::newRow("a file changed") << "change"
                                        << "test.db has changed since the backup" << false;
        QTest::newRow("a file missing") << "remove"
                                        << "Res.db is missing" << false;
        QTest::newRow("no manifest") << "manifest"
                                     << "is no finished backup" << false;
        QTest::newRow("rows differ from the manifest") << "rows"
                                                       << "has 1 rows instead of 7" << false;
        QTest::newRow("a backup file holding another table")
            << "swap"
            << "test.db has changed since the backup" << false;
        QTest::newRow("no room beside test.db for the copy") << "in the way"
                                                             << "no table of directory" << true;
    }
    void restoreRefusedChangesNothing() {
        QFETCH(QString, spoil);
        QFETCH(QString, expected);
        QFETCH(bool, keeps);
        TempDatabase database;
        database.exec(QStringLiteral("test.db"),
                      QStringLiteral("INSERT INTO test (Fam) VALUES ('Лебедева')"));
        QTemporaryDir backups;
        const QString b = backups.filePath(QStringLiteral("b"));
        QCOMPARE(backup(database, b).exitCode, 0);
        const QString manifestPath = b + QStringLiteral("/manifest.json");
        if (spoil == QLatin1String("change")) {
            QFile f(b + QStringLiteral("/test.db"));
            QVERIFY(f.open(QIODevice::Append));
            f.write("x");
        } else if (spoil == QLatin1String("remove")) {
            QVERIFY(QFile::remove(b + QStringLiteral("/Res.db")));
        } else if (spoil == QLatin1String("manifest")) {
            QVERIFY(QFile::remove(manifestPath));
        } else if (spoil == QLatin1String("rows")) {
            QByteArray text = contentOf(manifestPath);
            text.replace("\"rows\": 1", "\"rows\": 7");
            QFile f(manifestPath);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        } else if (spoil == QLatin1String("swap")) {
            QVERIFY(QFile::remove(b + QStringLiteral("/test.db")));
            QVERIFY(QFile::copy(b + QStringLiteral("/que.db"), b + QStringLiteral("/test.db")));
        } else {  // a directory where the copy of test.db goes
            QVERIFY(QDir().mkpath(database.filePath(QStringLiteral(".test.db.restoring/x"))));
        }
        database.exec(QStringLiteral("test.db"),
                      QStringLiteral("INSERT INTO test (Fam) VALUES ('Новикова')"));
        const QMap<QString, QByteArray> before = snapshot(database.path(), keeps ? false : true);
        const Result r = restore(database, b);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(expected), qPrintable(r.err));
        QCOMPARE(snapshot(database.path(), keeps ? false : true), before);
        const QStringList kept = keptDirectories(database.path());
        QCOMPARE(kept.size(), keeps ? 1 : 0);
        if (keeps) {  // the message says where the tables were kept
            QVERIFY2(r.err.contains(kept.first()), qPrintable(r.err));
            QCOMPARE(journalRows(database.filePath(kept.first())).size(), 2);
            QCOMPARE(QDir(database.path())
                         .entryList({QStringLiteral("*.restoring")}, QDir::Files | QDir::Hidden),
                     QStringList());
        }
    }

    void aBackupThatFailsLeavesNothing_data() {
        QTest::addColumn<bool>("destinationExists");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a destination that is not empty") << true << "not an empty directory";
        QTest::newRow("a table the engine does not accept")
            << false << "Table 'test.db' is not backed up: the file does not hold the results";
    }
    void aBackupThatFailsLeavesNothing() {
        QFETCH(bool, destinationExists);
        QFETCH(QString, expected);
        TempDatabase database;
        QTemporaryDir backups;
        const QString destination = backups.filePath(QStringLiteral("b"));
        if (destinationExists) {
            QVERIFY(QDir().mkdir(destination));
            QFile f(destination + QStringLiteral("/note.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {  // the question bank's table in test.db
            const QString journal = database.filePath(QStringLiteral("test.db"));
            QVERIFY(QFile::remove(journal));
            QVERIFY(QFile::copy(database.filePath(QStringLiteral("que.db")), journal));
        }
        const QMap<QString, QByteArray> before = snapshot(database.path());
        const Result r = backup(database, destination);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(expected), qPrintable(r.err));
        QCOMPARE(QDir(destination).entryList(QDir::Files | QDir::Hidden),
                 destinationExists ? QStringList{"note.txt"} : QStringList());
        QCOMPARE(QFileInfo::exists(destination), destinationExists);
        QCOMPARE(snapshot(database.path()), before);
    }

    void aServerAliasIsSentToTheServersExport() {
        TempDatabase database;
        db::EngineConfig::setServiceAlias(QStringLiteral("room"), QStringLiteral("zachet-room"));
        QTemporaryDir backups;
        for (const QStringList& args :
             {QStringList{"backup", "room", backups.filePath(QStringLiteral("b"))},
              QStringList{"restore", backups.path(), "room"}}) {
            const Result r = admin(database, args);
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(QStringLiteral("server export zachet-room")) ||
                         r.err.contains(QStringLiteral("no finished backup")),
                     qPrintable(r.err));
        }
        const Result r = admin(database, {"backup", "room", backups.filePath(QStringLiteral("b"))});
        QVERIFY2(r.err.contains(QStringLiteral("backup and restore are for a classroom directory")),
                 qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(backups.filePath(QStringLiteral("b"))));
    }
};

QTEST_GUILESS_MAIN(BackupRestoreTest)
#include "tst_backup_restore.moc"
