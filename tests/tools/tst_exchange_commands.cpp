// The admin tool's exchange commands, through the real executable on a temporary database:
// question files out and in (whole or not at all, the old bank archived), the results
// spreadsheet, and the archive of the results journal listed, restored and pruned.

#include "database/database.h"
#include "exchange/question_stats_files.h"
#include "exchange/results_export.h"
#include "tests/exchange/statistics_journal.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QStringEncoder>
#include <QtTest>

using namespace zachet;
using testing::TempDatabase;

namespace {

using Result = testing::ProgramRun;

// Every file under `dir` (archive folder included) with a hash of its bytes.
QMap<QString, QByteArray> snapshot(const QString& dir) {
    // The keys are full paths and the map is sorted, so two snapshots compare equal whatever order
    // the iterator visits the files in. A file that is added, removed or changed, in the archive
    // folder too, makes them differ.
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            files.insert(f.fileName(),
                         QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

}  // namespace

// Each test drives the admin executable as a separate process and judges it by exit code, by the
// text of its two output streams and by what is left in the database. QtTest calls init() and
// cleanup() around every test function and every data row, so no case sees the rows or archives of
// another. Cases that expect a refusal take a snapshot() just before the command and compare it
// just after.
class TestExchangeCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void questionsGoOutAndComeBack_data();
    void questionsGoOutAndComeBack();
    void badFileChangesNothing_data();
    void badFileChangesNothing();
    void importRefusedWhileTheBankIsOpen();
    void importReadsAndNamesAnotherEncoding();
    void importShowsAHundredProblems();
    void importRefusesAHugeFile();
    void exportWarnsOfWhatMoodleRefuses();
    void resultsSpreadsheet_data();
    void resultsSpreadsheet();
    void archivesListRestoreAndPrune();
    void questionStatistics_data();
    void questionStatistics();
    void targetOptions();

private:
    Result admin(const QStringList& args);
    // The database is the `data` folder inside the temporary directory, so `/../` puts exchange
    // files beside it: snapshot() of the database doesn't see them, and they go away with the
    // directory. The `..` stays in the path, and the tests expect the program to print it
    // unchanged.
    QString file(const QString& name) const { return m_db->path() + QStringLiteral("/../") + name; }
    // In SQL, joining NULL to a text gives NULL for the whole row, hence the coalesce() around the
    // weights, which may be NULL (init() makes one so). A NULL weight and an empty one therefore
    // look the same here.
    QStringList storedQuestions() const {
        QStringList rows;
        for (const QVariant& v : m_db->column(
                 QStringLiteral("que.db"),
                 QStringLiteral("SELECT Nom||'|'||Q||'|'||Ans1||'|'||coalesce(B1,'')||'|'||"
                                "Ans2||'|'||coalesce(B2,'')||'|'||Ans3||'|'||coalesce(B3,'') "
                                "FROM que ORDER BY Nom")))
            rows << v.toString();
        return rows;
    }
    // Counts in the table file itself rather than through a view, so it can also be called while a
    // test holds the journal open.
    int journalRows() const {
        return m_db->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT count(*) FROM test"))
            .toInt();
    }
    // Adds rows with the Ids `first` to `first + count - 1`; the Id also goes into both names,
    // since arg() replaces every %1. The semicolon and the double quotes in Im are characters that
    // a CSV field has to quote.
    void addResults(int first, int count) const {
        for (int id = first; id < first + count; ++id)
            m_db->exec(QStringLiteral("test.db"),
                       QStringLiteral("INSERT INTO test (Id, Fam, Im, Date, Q1, Summ) VALUES "
                                      "(%1, 'Фамилия%1', 'Имя;\"%1\"', '2026-12-21', 9, 9)")
                           .arg(id));
    }

    std::unique_ptr<TempDatabase> m_db;
};

// Fills the bank with 50 questions, the number an import demands. Question 2 then gets a text with
// the quote, semicolon and line break that CSV must quote and the braces, ~, = and # that GIFT
// must escape, plus a NULL weight, so every round trip meets them.
void TestExchangeCommands::init() {
    m_db = std::make_unique<TempDatabase>();
    QVERIFY(m_db->isValid());
    m_db->addQuestions(50, QStringLiteral("9"), QStringLiteral("2"), QStringLiteral("0"));
    m_db->exec(QStringLiteral("que.db"),
               QStringLiteral("UPDATE que SET Q = 'Кто сказал: \"Поехали!\"; {когда}?\n~=#', "
                              "B3 = NULL WHERE Nom = 2"));
}

// Without this reset, the assignment in the next init() would construct the new database before
// destroying the old one, and the two would exist at once.
void TestExchangeCommands::cleanup() { m_db.reset(); }

Result TestExchangeCommands::admin(const QStringList& args) {
    return testing::runProgram(*m_db, QStringLiteral(ZACHET_ADMIN_EXECUTABLE), args);
}

// No format is passed to the program: the extension alone chooses it.
void TestExchangeCommands::questionsGoOutAndComeBack_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "bank.csv";
    QTest::newRow("gift") << "bank.gift";
    QTest::newRow("moodle xml") << "bank.xml";
}

void TestExchangeCommands::questionsGoOutAndComeBack() {
    QFETCH(QString, name);
    const QStringList before = storedQuestions();
    const Result out = admin({QStringLiteral("export-questions"), file(name)});
    QVERIFY2(out.exitCode == 0, qPrintable(out.err));
    // Overwriting every text makes sure that the comparison below passes only if the import really
    // wrote the bank. It also marks the state that the archive must hold.
    m_db->exec(QStringLiteral("que.db"), QStringLiteral("UPDATE que SET Q = 'changed'"));

    const Result in = admin({QStringLiteral("import-questions"), file(name)});
    QVERIFY2(in.exitCode == 0, qPrintable(in.err));
    QVERIFY2(in.out.startsWith(QStringLiteral("Imported 50 questions")), qPrintable(in.out));
    QCOMPARE(storedQuestions(), before);
    // The bank it replaced is kept.
    const auto kept = db::archive::list(m_db->path(), QStringLiteral("que.db"));
    // Exactly one archive: the export makes none and the import makes one, whose name it prints.
    QCOMPARE(kept.size(), 1);
    QVERIFY(in.out.contains(kept.front().fileName));
    // The table name is relative to the database directory, so the archived copy is queried like a
    // table. All 50 rows being 'changed' shows that the archive is the bank as it was just before
    // the import, not as it was when exported.
    QCOMPARE(m_db->scalar(QStringLiteral("archive/") + kept.front().fileName,
                          QStringLiteral("SELECT count(*) FROM que WHERE Q = 'changed'"))
                 .toInt(),
             50);
}

// Each row spoils a good export by replacing `from` with `to`, and `expected` is the part of the
// message that locates the problem. For example, the first turns the weight 9 of answer 7.1 into
// 10, and the message must name question 7, answer 1 and the value "10".
void TestExchangeCommands::badFileChangesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("csv: weight 10")
        << "bank.csv" << QByteArray("Ответ 7.1;9;") << QByteArray("Ответ 7.1;10;")
        << "Question 7 \"Вопрос 7\": the weight \"10\" of answer 1";
    QTest::newRow("gift: four answers")
        << "bank.gift" << QByteArray("~Ответ 9.3\n") << QByteArray("~Ответ 9.3\n~Ответ 9.4\n")
        << "Question 9 \"Вопрос 9\": 4 answers; a question needs exactly 3";
    QTest::newRow("xml: truncated")
        << "bank.xml" << QByteArray("</quiz>") << QByteArray() << "the file is not well-formed XML";
    // The NUL is appended as a char because a QByteArray made from a plain literal ends at the
    // first NUL, and because "\0" followed by 3 inside a literal would be read as one octal
    // escape. The line number in the message depends on how the export lays out its lines.
    QTest::newRow("gift: a NUL byte")
        << "bank.gift" << QByteArray("~Ответ 9.3\n") << QByteArray("~Ответ 9.") + '\0' + "3\n"
        << "line 61: a NUL byte";
}

void TestExchangeCommands::badFileChangesNothing() {
    QFETCH(QString, name);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, expected);
    QCOMPARE(admin({QStringLiteral("export-questions"), file(name)}).exitCode, 0);
    QFile f(file(name));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // If the export stopped writing this text, the replacement would do nothing and a good file
    // would be imported; this check makes that show as a failure here.
    QVERIFY(bytes.contains(from));
    bytes.replace(from, to);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    const auto before = snapshot(m_db->path());
    const Result r = admin({QStringLiteral("import-questions"), file(name)});
    QCOMPARE(r.exitCode, 1);
    // One problem gives one line, which holds the file name without its directory, the problem and
    // the statement that nothing was imported.
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("zachet-admin: ") + name + QStringLiteral(": ")),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(expected), qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("nothing was imported")));
    QCOMPARE(snapshot(m_db->path()), before);
}

void TestExchangeCommands::importRefusedWhileTheBankIsOpen() {
    QCOMPARE(admin({QStringLiteral("export-questions"), file(QStringLiteral("b.csv"))}).exitCode,
             0);
    // The table is held by this process while the tool runs in another, so the refusal has to work
    // between processes. The view is local and is destroyed before cleanup() removes the database.
    db::Table bank;  // as the examiner holds it
    bank.setDatabaseName(QStringLiteral("db"));
    bank.setTableName(QStringLiteral("que.db"));
    bank.open();
    // Taken after open(), so that any file that opening may create is in both snapshots.
    const auto before = snapshot(m_db->path());
    const Result r = admin({QStringLiteral("import-questions"), file(QStringLiteral("b.csv"))});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("open in an examiner")), qPrintable(r.err));
    QCOMPARE(snapshot(m_db->path()), before);
}

void TestExchangeCommands::importReadsAndNamesAnotherEncoding() {
    const QStringList before = storedQuestions();
    QCOMPARE(
        admin({QStringLiteral("export-questions"), file(QStringLiteral("bank.gift"))}).exitCode, 0);
    QFile utf8(file(QStringLiteral("bank.gift")));
    QVERIFY(utf8.open(QIODevice::ReadOnly));
    // An old Windows editor's file, named as Moodle names its GIFT files.
    QFile old(file(QStringLiteral("bank.gift.txt")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The bank's texts are Cyrillic and ASCII, which Windows-1251 can hold without loss, so the
    // import can be compared exactly with the original rows.
    old.write(QStringEncoder("windows-1251").encode(QString::fromUtf8(utf8.readAll())));
    // Closing flushes the buffered bytes to disk before the other process reads the file.
    old.close();
    m_db->exec(QStringLiteral("que.db"), QStringLiteral("UPDATE que SET Q = 'changed'"));

    const Result in = admin({QStringLiteral("import-questions"), old.fileName()});
    QVERIFY2(in.exitCode == 0, qPrintable(in.err));
    // The encoding notice is no error: it goes to standard output, ahead of the usual import
    // message, and the exit code stays 0.
    QVERIFY2(in.out.startsWith(QStringLiteral("bank.gift.txt: the file is not UTF-8; it was read "
                                              "as Windows-1251 (Cyrillic)\nImported 50 questions")),
             qPrintable(in.out));
    QCOMPARE(storedQuestions(), before);
}

void TestExchangeCommands::importShowsAHundredProblems() {
    QFile f(file(QStringLiteral("many.gift")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Every question is of a kind the import refuses, and its text holds an escape character,
    // which a terminal would act on if the message repeated it raw.
    for (int n = 1; n <= 300; ++n) f.write("::" + QByteArray::number(n) + "::\x1B[2J{TRUE}\n\n");
    f.close();
    const auto before = snapshot(m_db->path());
    const Result r = admin({QStringLiteral("import-questions"), f.fileName()});
    QCOMPARE(r.exitCode, 1);
    const QStringList lines = r.err.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 102);
    QCOMPARE(lines[0], QStringLiteral("zachet-admin: many.gift: the file holds 300 questions; a "
                                      "bank holds exactly 50"));
    QVERIFY2(lines[1].endsWith(QStringLiteral("line 1: Question 1 \"\\x1B[2J\": a true/false "
                                              "question")),
             qPrintable(lines[1]));
    QCOMPARE(lines[100], QStringLiteral("zachet-admin: many.gift: …and 451 more problems"));
    QCOMPARE(lines[101], QStringLiteral("zachet-admin: many.gift: 551 problems; nothing was "
                                        "imported"));
    QVERIFY(!r.err.contains(QChar(0x1B)));
    QCOMPARE(snapshot(m_db->path()), before);
}

void TestExchangeCommands::importRefusesAHugeFile() {
    QFile f(file(QStringLiteral("huge.xml")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // One byte more than 64 * 1024 * 1024. The zero bytes are no XML either, so the message is
    // checked to be sure that the size was the reason.
    QVERIFY(f.resize(64 * 1024 * 1024 + 1));  // sparse: no disk is filled
    f.close();
    const auto before = snapshot(m_db->path());
    const Result r = admin({QStringLiteral("import-questions"), f.fileName()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("is larger than 64 MB")), qPrintable(r.err));
    QCOMPARE(snapshot(m_db->path()), before);
}

void TestExchangeCommands::exportWarnsOfWhatMoodleRefuses() {
    m_db->exec(QStringLiteral("que.db"),
               QStringLiteral("UPDATE que SET B1 = '0', B2 = '0', B3 = '0' WHERE Nom = 5"));
    const Result r = admin({QStringLiteral("export-questions"), file(QStringLiteral("b.xml"))});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("Wrote 50 questions")));
    // A warning goes to the error stream but leaves the exit code at 0. Comparing the whole text
    // shows that question 5 is the only one warned about: the others keep the weight 9 on their
    // first answer.
    QCOMPARE(r.err, QStringLiteral("zachet-admin: warning: Question 5 \"Вопрос 5\": no answer is "
                                   "worth 100 %, so Moodle will refuse the question (this "
                                   "program's import takes it)\n"));
    // The same bank written as CSV gives no warning, as the warning is about what Moodle would do
    // with the file.
    QCOMPARE(admin({QStringLiteral("export-questions"), file(QStringLiteral("b.csv"))}).err,
             QString());
}

void TestExchangeCommands::resultsSpreadsheet_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << QStringList{} << "r.csv";
    QTest::newRow("xlsx by name") << QStringList{} << "r.xlsx";
    // The option wins over the extension: this file is named .csv but must hold a workbook.
    QTest::newRow("xlsx by --format") << QStringList{"--format", "xlsx"} << "r.csv";
}

void TestExchangeCommands::resultsSpreadsheet() {
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    addResults(1, 3);
    const Result r = admin(QStringList{QStringLiteral("export-results"), file(name)} + args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("Wrote 3 results to %1\n").arg(file(name)));
    QFile f(file(name));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Both conditions are needed, because the --format row also has a name ending in .csv. The CSV
    // is compared byte for byte with the exporter called in this process; for a workbook, the ZIP
    // signature and the name of its first sheet's entry, which ZIP stores uncompressed, are
    // enough.
    if (args.isEmpty() && name.endsWith(QStringLiteral(".csv")))
        QCOMPARE(bytes, exchange::resultsCsv(exchange::readResultsSheet(QStringLiteral("db"))));
    else
        QVERIFY(bytes.startsWith("PK") && bytes.contains("xl/worksheets/sheet1.xml"));
}

void TestExchangeCommands::archivesListRestoreAndPrune() {
    // quote() writes NULL as a word and puts text in quotes, so the comparison after the restore
    // also notices a value whose type changed, such as 9 becoming '9'.
    const auto before = [&] {
        addResults(1, 2);
        return m_db->column(QStringLiteral("test.db"),
                            QStringLiteral("SELECT quote(Id)||quote(Fam)||quote(Im)||quote(Date)||"
                                           "quote(Q1)||quote(Summ) FROM test ORDER BY Id"));
    }();
    // Three deletions, as the examiner makes them: 2 rows, then 1, then none.
    db::Table journal;
    journal.setDatabaseName(QStringLiteral("db"));
    journal.setTableName(QStringLiteral("test.DB"));
    journal.archiveAndEmptyTable();
    addResults(10, 1);
    journal.archiveAndEmptyTable();
    // Emptying a journal that is already empty still makes an archive, listed below with 0 rows.
    journal.archiveAndEmptyTable();

    const Result listed = admin({QStringLiteral("archives")});
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
    const QStringList lines = listed.out.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].endsWith(QStringLiteral("  0 rows")), qPrintable(lines[0]));
    QVERIFY2(lines[2].endsWith(QStringLiteral("  2 rows")), qPrintable(lines[2]));
    const QString oldest = lines[2].section(QLatin1Char(' '), 0, 0);
    QVERIFY(lines[2].contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));

    // Back with their own Ids, field for field; a second time, the Ids are taken.
    const Result restored = admin({QStringLiteral("restore-results"), oldest});
    QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
    QCOMPARE(m_db->column(QStringLiteral("test.db"),
                          QStringLiteral("SELECT quote(Id)||quote(Fam)||quote(Im)||quote(Date)||"
                                         "quote(Q1)||quote(Summ) FROM test ORDER BY Id")),
             before);
    const Result again = admin({QStringLiteral("restore-results"), oldest});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("already has a row with Id 1")),
             qPrintable(again.err));
    QCOMPARE(journalRows(), 2);

    // Refused while a program holds the journal; a question bank's copy is no journal.
    journal.open();
    const Result held = admin(
        {QStringLiteral("restore-results"), db::archive::folderOf(m_db->path()) + QLatin1Char('/') +
                                                lines[1].section(QLatin1Char(' '), 0, 0)});
    QCOMPARE(held.exitCode, 1);
    QVERIFY2(held.err.contains(QStringLiteral("open in another program")), qPrintable(held.err));
    QCOMPARE(journalRows(), 2);
    journal.close();

    // Keeps the one newest archive, even though it has no rows, and removes the two older ones.
    const Result pruned = admin({QStringLiteral("archives"), QStringLiteral("--prune"), "1"});
    QVERIFY2(pruned.exitCode == 0, qPrintable(pruned.err));
    const auto left = db::archive::list(m_db->path());
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.front().fileName, lines[0].section(QLatin1Char(' '), 0, 0));
    // Counts the files themselves, so anything left beside a pruned archive would show.
    QCOMPARE(QDir(db::archive::folderOf(m_db->path())).entryList(QDir::Files).size(), 1);
}

void TestExchangeCommands::questionStatistics_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("csv") << "stats.csv" << QByteArray("\xEF\xBB\xBF\xE2\x84\x96;");  // "№;"
    QTest::newRow("xlsx") << "stats.xlsx" << QByteArray("PK");
    // The capital extension checks that the format is chosen without regard to case.
    QTest::newRow("pdf") << "stats.PDF" << QByteArray("%PDF-");
}

void TestExchangeCommands::questionStatistics() {
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    // init() has already filled the bank; it is emptied so that the statistics rest on the
    // questions of the worked example alone.
    m_db->exec(QStringLiteral("que.db"), QStringLiteral("DELETE FROM que"));
    testing::fillStatisticsDatabase(*m_db);
    const Result r = admin({QStringLiteral("question-stats"), file(name)});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.err, QString());  // nothing but errors goes there
    // The figures worked out by hand in statistics_journal.h, one a line.
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each figure must equal a whole line, not just part of one: "Медиана: 23" wouldn't be
    // satisfied by a line with "23,5". The numbers use a decimal comma.
    for (const char* figure :
         {"Кандидатов: 5", "Незавершённых тестов: 2", "Средний балл: 25,00", "Медиана: 23",
          "Стандартное отклонение: 4,69", "Наименьший балл: 21", "Наибольший балл: 34",
          "Альфа Кронбаха: -0,11", "Стандартная ошибка измерения: 4,95", "Оценка 2 (неуд): 0",
          "Оценка 3 (удовл): 3", "Балл вне шкалы оценок: 1", "Без группы: 22,00; кандидатов: 1",
          "Группа 101: 29,50; кандидатов: 2"})
        QVERIFY2(lines.contains(QString::fromUtf8(figure)), qPrintable(r.out));
    QCOMPARE(lines.last(), QStringLiteral("Wrote the statistics of 50 questions to ") + file(name));
    QFile f(file(name));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY2(bytes.startsWith(start), bytes.left(16).toHex().constData());
    // Only the CSV is compared in full; the workbook must have a second sheet, and the PDF is
    // checked by its first bytes alone.
    if (name.endsWith(QStringLiteral(".csv")))
        QCOMPARE(bytes, exchange::statisticsCsv(testing::statisticsOfTheJournal()));
    if (name.endsWith(QStringLiteral(".xlsx"))) QVERIFY(bytes.contains("xl/worksheets/sheet2.xml"));

    const Result other = admin({QStringLiteral("question-stats"), file(QStringLiteral("s.ods"))});
    QCOMPARE(other.exitCode, 2);
    QVERIFY2(other.err.contains(QStringLiteral(".csv, .xlsx or .pdf")), qPrintable(other.err));
}

// The database can be named by directory or by alias, but not both: that is a usage error with
// exit code 2, while an alias that doesn't exist gives 1.
void TestExchangeCommands::targetOptions() {
    const QString dir = m_db->path();
    QCOMPARE(admin({QStringLiteral("export-questions"), file(QStringLiteral("a.gift")),
                    QStringLiteral("--dir"), dir})
                 .exitCode,
             0);
    const Result alias =
        admin({QStringLiteral("archives"), QStringLiteral("--alias"), QStringLiteral("nosuch")});
    QCOMPARE(alias.exitCode, 1);
    QVERIFY2(alias.err.contains(QStringLiteral("'nosuch'")), qPrintable(alias.err));
    const Result both = admin({QStringLiteral("archives"), QStringLiteral("--alias"),
                               QStringLiteral("db"), QStringLiteral("--dir"), dir});
    QCOMPARE(both.exitCode, 2);
    const Result format =
        admin({QStringLiteral("export-questions"), file(QStringLiteral("a.doc"))});
    // An unknown extension gives 1 here, whereas question-stats answers one with 2.
    QCOMPARE(format.exitCode, 1);
    QVERIFY2(format.err.contains(QStringLiteral(".csv, .gift, .txt or .xml")),
             qPrintable(format.err));
}

// This main makes a QCoreApplication, so the tests need no display. The .moc file has to be
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestExchangeCommands)
#include "tst_exchange_commands.moc"
