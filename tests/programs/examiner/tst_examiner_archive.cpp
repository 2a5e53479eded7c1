// What the examiner keeps of the results: "Удалить  все результаты" (N4) first writes a
// complete copy of the journal to archive/test-YYYYMMDD-HHMMSS.db, from which the rows come
// back field for field; a copy that cannot be made deletes nothing. "Сохранить в Excel…" (N8)
// writes the results spreadsheet to the file the user names.
#include "database/database.h"
#include "database/storage/files/archive_folder.h"
#include "examiner_session.h"
#include "exchange/results_export.h"
#include "tests/support/error_of.h"
#include "tests/support/program_process.h"
#include "ui/classic_style.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

using zachet::testing::ExaminerSession;
namespace db = zachet::db;

namespace {

// Sets the largest file this process may write, as a full disk would stop it; the old limit
// comes back when it goes. Writes past it fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, since SIGXFSZ by default ends the
    // process. Just the soft limit changes; the hard one stays, so an ordinary user may raise the
    // soft limit again.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse: the limit goes back while the signal is still ignored, so no write can
    // meet the low limit with the default handler in place.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace

// Drives a real examiner session: each test fills the journal, triggers a menu action, then
// compares the recorded boxes, the archive folder and the stored rows. init() starts a new program
// and database for each test and data row. addResults() must come before the first deletion,
// because afterwards the examiner may hold the journal open and an append from outside is refused.
class ExaminerArchiveTest : public QObject {
    Q_OBJECT
public:
    // QTest calls initMain before it constructs the QApplication, and the style is chosen at that
    // point, as the examiner driver does in its main().
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private:
    std::unique_ptr<ExaminerSession> s;

    QString archiveFolder() const { return db::archive::folderOf(s->database().path()); }
    // Hidden files are included so that nothing left behind escapes the checks. The names come
    // sorted by name, not by age.
    QStringList archiveFiles() const {
        return QDir(archiveFolder()).entryList(QDir::Files | QDir::Hidden);
    }

    // Three results whose texts, dates and numbers must come back exactly.
    void addResults() {
        QVariantList row{qint64(4),
                         QStringLiteral("Ёлкина-Щукина"),
                         QStringLiteral("Анна;\"А\""),
                         QStringLiteral("=1+1"),
                         QStringLiteral("10-Б"),
                         QDate(2026, 12, 21)};
        // Every third weight is null and the others are the last digit of n: Q3 is null, Q4 is 4,
        // Q10 is 0. A copy that confused null with 0 would therefore be noticed.
        for (int n = 1; n <= db::kQuestionCount; ++n)
            row << (n % 3 ? QVariant(n % 10) : QVariant());
        // 0.1 + 0.2 is not exactly 0.3 in binary, so a copy that went through rounded text would
        // come back different.
        row << 0.1 + 0.2 << 5.0 << QStringLiteral("отлично");
        QVariantList second = row;
        second[0] = qint64(9);
        second[1] = QStringLiteral("Иванов");
        second[2] = QStringLiteral("Пётр\nИванович");
        // Index 57 is the grade: six leading fields, 50 weights at 6 to 55, the score at 56, the
        // grade at 57 and its text at 58.
        second[57] = QVariant();
        QVariantList third = row;
        third[0] = qint64(12);
        // The third result has no date, so a null date must survive the copy as well.
        third[5] = QVariant();
        db::Database::openDirectory(s->database().path())
            ->appendRows(db::resultsJournalTable(), {row, second, third});
    }

    // Every stored field of every journal row, as SQLite quotes it, in Id order.
    QStringList storedJournal(const QString& file = QStringLiteral("test.db")) const {
        QStringList fields;
        // quote() turns null into the word NULL and puts text in quotes, so null, an empty text
        // and 0 remain distinct, and one null field cannot make the entire joined line null.
        for (const db::FieldDef& f : db::resultsJournalTable().fields)
            fields << QStringLiteral("quote(\"%1\")").arg(f.name);
        QStringList rows;
        for (const QVariant& row :
             s->database().column(file, QStringLiteral("SELECT %1 FROM test ORDER BY Id")
                                            .arg(fields.join(QStringLiteral("||'|'||")))))
            rows << row.toString();
        return rows;
    }

private slots:
    void init() { QVERIFY(ExaminerSession::restart(s)); }
    void cleanup() { s.reset(); }

    void deletingAllKeepsACopyThatRestores() {
        addResults();
        // Taken before the deletion as the reference for both the archived copy and the restored
        // journal.
        const QStringList before = storedJournal();
        QCOMPARE(before.size(), 3);

        // trigger() returns when the action has finished, so the box, the journal and the archive
        // can be examined at once.
        s->form().N4->trigger();
        QCOMPARE(s->boxes().texts(), QStringList{QStringLiteral("Все записи удалены!")});
        QCOMPARE(s->journalRowCount(), 0);
        const QStringList files = archiveFiles();
        QCOMPARE(files.size(), 1);
        // The name must be one the archive code itself can read back, or the copy would not be
        // recognised as an archive later.
        QVERIFY2(db::archive::parse(files.front()), qPrintable(files.front()));
        QVERIFY(files.front().startsWith(QStringLiteral("test-")));
        QCOMPARE(storedJournal(QStringLiteral("archive/") + files.front()), before);

        // The archived rows go back with their own Ids, once no program holds the journal.
        db::TableDefinition archived = db::resultsJournalTable();
        // Just the file name changes: the archive holds the same table with the same fields, so
        // the journal's definition can read it.
        archived.fileName = files.front();
        const auto rows = db::Database::openDirectory(archiveFolder())->readRows(archived);
        auto journal = db::Database::openDirectory(s->database().path());
        // The examiner still has the journal open through Table2 after the deletion, so this first
        // attempt to put the rows back must be refused.
        const QString refused =
            zachet::testing::errorOf([&] { journal->appendRows(db::resultsJournalTable(), rows); });
        QVERIFY2(refused.contains(QStringLiteral("open in another program")), qPrintable(refused));
        zachet::examiner::DM1->Table2->close();  // as when the examiner has ended
        journal->appendRows(db::resultsJournalTable(), rows);
        // Comparing the quoted fields shows that Ids, nulls, line breaks and numbers all made the
        // round trip.
        QCOMPARE(storedJournal(), before);
    }

    // Two deletions in quick succession would give both copies the same time in their names; the
    // second must get a name of its own and not overwrite the three results saved by the first.
    void everyDeletionKeepsItsOwnCopy() {
        addResults();
        s->form().N4->trigger();
        s->form().N4->trigger();  // the same second, an empty journal
        QCOMPARE(s->boxes().texts(), QStringList(2, QStringLiteral("Все записи удалены!")));
        const auto archives = db::archive::list(s->database().path(), QStringLiteral("test.DB"));
        QCOMPARE(archives.size(), 2);
        auto folder = db::Database::openDirectory(archiveFolder());
        QCOMPARE(folder->rowCount(archives[0].fileName), 0);  // newest first
        // The older copy still holds the three results, although the later deletion archived an
        // empty journal.
        QCOMPARE(folder->rowCount(archives[1].fileName), 3);
    }

    void aCopyMadeWhileTheClockWasWrongIsTheNewest() {
        addResults();
        // Copies this version made before the battery went flat, named by their dates.
        QVERIFY(QDir().mkpath(archiveFolder()));
        const QString empty = s->database().filePath(QStringLiteral("test.db"));
        for (const char* name :
             {"test-20261221-090000.db", "test-20261222-113005.db", "test-20261222-113005-2.db"})
            QVERIFY(QFile::copy(empty, archiveFolder() + QLatin1Char('/') + QLatin1String(name)));
        // A computer whose clock has fallen back to 2000-01-01 00:05:12, years before the copies
        // already in the folder.
        const auto wrongClock = [] { return QDateTime(QDate(2000, 1, 1), QTime(0, 5, 12)); };
        const db::archive::Clock clock = db::archive::setClock(wrongClock);
        s->form().N4->trigger();
        // Put back before any check: a failing QCOMPARE returns from the test at once and would
        // leave the wrong clock to the tests that follow.
        db::archive::setClock(clock);
        QCOMPARE(s->boxes().texts(), QStringList{QStringLiteral("Все записи удалены!")});

        QStringList order;
        for (const auto& file : db::archive::list(s->database().path())) order << file.fileName;
        // The new copy's date is older than all the others, so its name carries a number, 0001,
        // which puts it ahead of the names without one. Among those, the date decides, and for the
        // same second the one ending in -2 is the later.
        QCOMPARE(order, (QStringList{"test-0001-20000101-000512.db", "test-20261222-113005-2.db",
                                     "test-20261222-113005.db", "test-20261221-090000.db"}));
        // Pruning to 2 is done by the real admin program, so the order has to follow from the
        // names on disk; the clock replaced in this process has no effect there.
        const auto prune = zachet::testing::runProgram(
            s->database(), QStringLiteral(ZACHET_ADMIN_EXECUTABLE),
            {QStringLiteral("archives"), QStringLiteral("--prune"), QStringLiteral("2")});
        QVERIFY2(prune.exitCode == 0, qPrintable(prune.err));
        QCOMPARE(archiveFiles(),
                 (QStringList{"test-0001-20000101-000512.db", "test-20261222-113005-2.db"}));
        // The copy kept despite its year 2000 date is the one with the three results; pruning by
        // date alone would have removed it.
        QCOMPARE(storedJournal(QStringLiteral("archive/test-0001-20000101-000512.db")).size(), 3);
    }

    void leftoversOfKilledCopiesGo() {
        QVERIFY(QDir().mkpath(archiveFolder()));
        // Creates an empty file; just the name matters to the sweep.
        const auto leave = [this](const char* name) {
            QFile(archiveFolder() + QLatin1Char('/') + QLatin1String(name))
                .open(QIODevice::WriteOnly);
        };
        for (const char* name :
             {"test-0004-20261222-113005.db.part", "test-0004-20261222-113005.db.part-lock"})
            leave(name);
        // The admin tool leaves alone what a copy being written now holds, then sweeps.
        const auto archives = [this] {
            return zachet::testing::runProgram(s->database(),
                                               QStringLiteral(ZACHET_ADMIN_EXECUTABLE),
                                               {QStringLiteral("archives")});
        };
        {
            // While this lock is held the folder counts as having a copy in progress, so the admin
            // program must succeed and still leave both files alone. The block's end releases it
            // for the sweep that follows.
            const db::archive::FolderLock writing(archiveFolder(), 0);
            QVERIFY(writing.isHeld());
            QCOMPARE(archives().exitCode, 0);
            QCOMPARE(archiveFiles().size(), 2);
        }
        const auto swept = archives();
        // Two files go but one copy is reported, as the lock file belongs to the partial copy
        // beside it.
        QVERIFY2(swept.out.contains(QStringLiteral("Removed 1 unfinished copies")),
                 qPrintable(swept.out));
        QCOMPARE(archiveFiles(), QStringList());
        // And the next copy sweeps as well.
        leave("que-0002-20261222-113005.db.part");
        // The leftover put there now is from another table, so a copy of the journal sweeps the
        // folder as a whole; just the new archive remains.
        s->form().N4->trigger();
        QCOMPARE(archiveFiles().size(), 1);
        QVERIFY(archiveFiles().first().endsWith(QStringLiteral(".db")));
    }

    void aJournalReplacedUnderTheRunningExaminerIsSaidSo() {
        addResults();
        const QString journal = s->database().filePath(QStringLiteral("test.db"));
        // Kept outside the database folder, one level up, so it is neither a table nor an archive
        // there.
        const QString saved = s->database().path() + QStringLiteral("/../saved.db");
        // Saves the three results while they are still in the journal; this is what is put back
        // later.
        db::Database::openDirectory(s->database().path())
            ->backupTable(db::resultsJournalTable(), saved);
        // The results sheet read, and the journal emptied: the examiner has it open now.
        zachet::examiner::DM1->Q46->close();
        zachet::examiner::DM1->Q46->open();
        s->form().N4->trigger();
        // Monday's results put back by hand over the open file, its journal files removed.
        QFile from(saved);
        QVERIFY(from.open(QIODevice::ReadOnly));
        // Opening with Truncate rewrites the same file in place, so the examiner's open handle
        // still leads to it, now with other contents.
        QFile to(journal);
        QVERIFY(to.open(QIODevice::WriteOnly | QIODevice::Truncate));
        to.write(from.readAll());
        to.close();
        // The log and shared memory files belong to the old contents; left in place, SQLite could
        // apply that log to the restored file.
        for (const char* suffix : {"-wal", "-shm"}) QFile::remove(journal + QLatin1String(suffix));
        const QStringList copies = archiveFiles();

        // Tried twice to show that the refusal lasts: the first one must not make the program
        // accept the new file and empty it on the next try.
        s->form().N4->trigger();
        s->form().N4->trigger();
        const QString replaced = QStringLiteral(
            "Table 'test.DB' was replaced on disk while this program had it open (put back by "
            "hand?): close the program and start it again to work with the new file.");
        QCOMPARE(s->boxes().texts(),
                 (QStringList{QStringLiteral("Все записи удалены!"), replaced, replaced}));
        QCOMPARE(archiveFiles(), copies);  // no copy for what was not emptied
        // The restored results are untouched by both refused deletions.
        QCOMPARE(storedJournal().size(), 3);
    }

    void anEmptyingThatFailsKeepsNoCopy() {
        addResults();
        // Another SQLite program holds the journal's write lock for longer than a write waits.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(s->database().filePath(QStringLiteral("test.db"))),
                              &other),
                 SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the
        // journal can still be read and copied but not emptied.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        s->form().N4->trigger();
        // Closing the connection rolls back its open transaction and frees the lock. It is done
        // before the checks, which may leave the test early.
        sqlite3_close(other);
        QCOMPARE(s->boxes().texts().size(), 1);
        QVERIFY2(s->boxes().texts().first().contains(QStringLiteral("busy")),
                 qPrintable(s->boxes().texts().first()));
        // The deletion failed, so no copy of it may stay in the archive; the results are still in
        // the journal.
        QCOMPARE(archiveFiles(), QStringList());
        QCOMPARE(storedJournal().size(), 3);
    }

    void aFailedCopyDeletesNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("disk full") << "full";
        QTest::newRow("the archive folder is a file") << "file";
        // Root may write into a folder whatever its permission bits say, so this fault cannot be
        // produced when the tests run as root.
        if (geteuid() != 0) QTest::newRow("read-only archive folder") << "read-only";
    }
    void aFailedCopyDeletesNothing() {
        QFETCH(QString, fault);
        addResults();
        const QStringList before = storedJournal();
        if (fault == QStringLiteral("file")) {
            // Opening for writing creates a plain file where the archive folder should be, so the
            // folder can neither be made nor used.
            QFile blocker(archiveFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (fault == QStringLiteral("read-only")) {
            QVERIFY(QDir().mkdir(archiveFolder()));
            // Read and search rights without write: the folder can be listed, but no file can be
            // created in it.
            QFile::setPermissions(archiveFolder(), QFile::ReadOwner | QFile::ExeOwner);
        }
        {
            // The limit is set just for the "full" row and ends with the block, before the checks
            // below touch any files again.
            std::optional<FileSizeLimit> full;
            if (fault == QStringLiteral("full")) full.emplace(4096);
            s->form().N4->trigger();
        }
        // Write permission is given back so that the temporary folder can be removed afterwards;
        // it is done for each fault, before any check can leave the test.
        QFile::setPermissions(archiveFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QStringList texts = s->boxes().texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.front().startsWith(
                     QStringLiteral("Cannot keep a copy of table 'test.DB' in the archive: ")),
                 qPrintable(texts.front()));
        QVERIFY2(texts.front().endsWith(QStringLiteral("; nothing was deleted.")),
                 qPrintable(texts.front()));
        QCOMPARE(storedJournal(), before);
        // After a failed copy the examiner must not have opened the journal through Table2, since
        // the copy comes before the emptying.
        QVERIFY(!zachet::examiner::DM1->Table2->isActive());
        // In the "file" case the archive path is a plain file, so there is no folder whose
        // contents could be checked.
        if (fault != QStringLiteral("file")) QCOMPARE(archiveFiles(), QStringList());
    }

    // The extension of the chosen name decides the format, and the Cyrillic names also test that
    // the path reaches the file system intact.
    void saveToExcelWritesTheResults_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("workbook") << "Результаты.xlsx";
        QTest::newRow("csv") << "Результаты.csv";
    }
    void saveToExcelWritesTheResults() {
        QFETCH(QString, name);
        addResults();
        const QString path = s->database().path() + QStringLiteral("/../") + name;
        int asked = 0;
        // Replaces the file dialog, which would wait for a user, and counts the calls, so the test
        // also sees that the name is asked for exactly once.
        s->form().setResultsFileChooser([&] {
            ++asked;
            return path;
        });
        s->form().N8->trigger();
        QCOMPARE(asked, 1);
        QCOMPARE(s->boxes().texts(), QStringList());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (name.endsWith(QStringLiteral(".csv"))) {
            // The CSV must be byte for byte what the exporter gives for the same database; its
            // contents in detail are tested with the exporter.
            QCOMPARE(bytes, zachet::exchange::resultsCsv(
                                zachet::exchange::readResultsSheet(QStringLiteral("db"))));
        } else {
            QVERIFY(bytes.startsWith("PK"));  // a zip container
            // A zip container stores its entry names uncompressed, so the sheet can be found
            // without unpacking the file.
            QVERIFY(bytes.contains("xl/worksheets/sheet1.xml"));
        }
    }

    void saveToExcelCancelledOrRefused() {
        const QString unwritable = s->database().path() + QStringLiteral("/missing/r.xlsx");
        QString answer;
        // The answer is captured by reference, so the assignment below changes what the same
        // chooser returns. While it is empty it means that no file was chosen.
        s->form().setResultsFileChooser([&] { return answer; });
        s->form().N8->trigger();  // the dialog was cancelled
        QCOMPARE(s->boxes().texts(), QStringList());

        answer = unwritable;
        // The folder "missing" does not exist, so the export fails, and the error must reach the
        // user as a single box naming the path.
        s->form().N8->trigger();
        QCOMPARE(s->boxes().texts().size(), 1);
        QVERIFY2(s->boxes().texts().front().startsWith(
                     QStringLiteral("Cannot write '%1'").arg(unwritable)),
                 qPrintable(s->boxes().texts().front()));
    }
};

// Constructs a full QApplication, which the examiner's windows need.
QTEST_MAIN(ExaminerArchiveTest)
#include "tst_examiner_archive.moc"
