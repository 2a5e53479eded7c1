// paradox-dump and import-paradox run as a teacher runs them: the real zachet-admin in a child
// process, on Paradox tables that pxlib's writer makes in a temporary directory (Cyrillic in
// cp1251, memos longer than the record keeps, empty weights and answers, Ё in surnames).

#include "database/database.h"
#include "database/tables.h"
#include "tests/support/program_process.h"
#include "tests/tools/paradox_writer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace zachet;
using testing::paradoxFieldsOf;
using testing::ParadoxTableSpec;
using testing::writeParadoxTable;

namespace {

using Result = testing::ProgramRun;

// ZACHET_ADMIN_EXECUTABLE must expand to a string literal when the tests are built, because
// QStringLiteral accepts nothing else. The result carries the exit code and both output streams,
// which the tests check separately.
Result admin(const QStringList& args) {
    return testing::runProgram(QStringLiteral(ZACHET_ADMIN_EXECUTABLE), args);
}

// A default QVariant is null, and that is how an empty field is written here. It is not the same
// as an empty string: compareTable checks nullness apart from the text.
const QVariant kEmpty;

// 50 questions; question 3 has an empty weight and question 4 an empty answer.
QList<QVariantList> questionRows() {
    QList<QVariantList> rows;
    for (int n = 1; n <= db::kQuestionCount; ++n) {
        // In cp1251 each character is one byte, so this text is well over fifty bytes long. Its
        // quotes and commas also force the CSV dump to quote the field.
        const QString q = QStringLiteral(
                              "Вопрос №%1: что означает «щёлочь», если ответ длиннее "
                              "пятидесяти байт, хранимых в записи? \"Кавычки\", запятые")
                              .arg(n);
        // The values stand in the field order of the table: Id, number, question, then three pairs
        // of answer and weight at indexes 3-4, 5-6 and 7-8. Other tests rely on these positions,
        // for example index 2 for the question and index 4 for B1.
        rows << QVariantList{
            100 + n,
            double(n),
            q,
            QStringLiteral("Ответ один к вопросу %1").arg(n),
            QStringLiteral("9"),
            n == 4 ? kEmpty : QVariant(QStringLiteral("Ответ два\r\nв две строки")),
            QStringLiteral("1"),
            QStringLiteral("Ответ три"),
            n == 3 ? kEmpty : QVariant(QStringLiteral("0"))};
    }
    return rows;
}

// Three candidates, one finished, one halfway, one just registered.
QList<QVariantList> journalRows() {
    QList<QVariantList> rows;
    const QStringList surnames = {QStringLiteral("Ёлкин"), QStringLiteral("Щукина-Берёзова"),
                                  QStringLiteral("Артёмов")};
    for (int r = 0; r < surnames.size(); ++r) {
        // The Ids come out as 7, 10 and 13. The duplicate Id case in importRefuses_data expects
        // the 7 of the first row in its message.
        QVariantList row{7 + r * 3,  // Ids with gaps, as a journal has after deletions
                         surnames.at(r),
                         QStringLiteral("Пётр"),
                         r == 2 ? kEmpty : QVariant(QStringLiteral("Семёнович")),
                         QStringLiteral("ИВТ-%1").arg(r + 1),
                         QDate(2024, 5, 20 + r)};
        // The three rows have 50, 25 and 0 answers, so the import meets a full row, a mixed row
        // and one with no answers at all.
        const int answered = r == 0 ? db::kQuestionCount : r == 1 ? 25 : 0;
        // The answers run 1 to 9 and then 0, so question 10 holds a real zero, which must not turn
        // into an empty field. Over 50 questions they add up to 5 * 45 = 225.
        for (int q = 1; q <= db::kQuestionCount; ++q)
            row << (q <= answered ? QVariant(double(q % 10)) : kEmpty);
        // The finished row ends with the sum of its answers, 225, and the grade 3 with its text,
        // which is what gradeRows gives for 225. The other two rows leave all three fields empty.
        row << (r == 0 ? QVariant(225.0) : kEmpty) << (r == 0 ? QVariant(3.0) : kEmpty)
            << (r == 0 ? QVariant(QStringLiteral("удовлетворительно")) : kEmpty);
        rows << row;
    }
    return rows;
}

QList<QVariantList> gradeRows() {
    QList<QVariantList> rows;
    // Both ends are included, so there are 451 rows, the count that importKeepsEveryValue expects
    // in the program's output.
    for (int n = 0; n <= 450; ++n) {
        // The bounds are tested from the highest down, so each one is the first value of its
        // grade: 224 gives 2, 225 gives 3, 314 still gives 3, 315 gives 4 and 383 gives 5.
        const int grade = n >= 383 ? 5 : n >= 315 ? 4 : n >= 225 ? 3 : 2;
        const QString text = grade == 5   ? QStringLiteral("отлично")
                             : grade == 4 ? QStringLiteral("хорошо")
                             : grade == 3 ? QStringLiteral("удовлетворительно")
                                          : QStringLiteral("неудовлетворительно");
        rows << QVariantList{double(n + 1), double(n), text, double(grade)};
    }
    return rows;
}

// The rows must hold one value per field in the order of table.fields, since the Paradox fields
// are derived from the same definition. Callers then change single members of the spec to make a
// special or faulty table.
ParadoxTableSpec specOf(const db::TableDefinition& table, QList<QVariantList> rows) {
    ParadoxTableSpec spec;
    spec.fields = paradoxFieldsOf(table);
    spec.rows = std::move(rows);
    return spec;
}

// File name -> hash of its contents, for every file under `dir` (hidden ones too).
QMap<QString, QByteArray> snapshot(const QString& dir) {
    // Only the top level is listed. A directory that does not exist gives an empty map, the same
    // as an empty one, so importRefuses compares existence separately.
    QMap<QString, QByteArray> files;
    for (const QFileInfo& fi :
         QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile f(fi.filePath());
        // The condition opens the file before the last branch reads it. A subdirectory is entered
        // as the plain word "dir", so only its presence is compared, not its contents.
        files.insert(fi.fileName(),
                     fi.isDir() || !f.open(QIODevice::ReadOnly)
                         ? QByteArray("dir")
                         : QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

// Used in failure messages, where a null and an empty string would otherwise look alike.
QString shown(const QVariant& v) { return v.isNull() ? QStringLiteral("<empty>") : v.toString(); }

}  // namespace

// Each test function, and each data row of importRefuses, runs between its own init() and
// cleanup(), so no test sees the tables of another. A test fills source(), runs the program, and
// then looks at its output and at dest().
class TestParadoxCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dumpPrintsTableAsCsv();
    void dumpWithCodePage();
    void dumpReportsDamagedTable();
    void importKeepsEveryValue();
    void importWithWrongHeaderCodePage();
    void importOnlyChosenTables();
    void importRefuses_data();
    void importRefuses();

private:
    QString source() const { return m_tmp->filePath(QStringLiteral("paradox")); }
    // init() does not create this directory, so an import normally starts with no destination at
    // all.
    QString dest() const { return m_tmp->filePath(QStringLiteral("room")); }
    // The names are taken by position: question bank, results journal, grade scale. A caller must
    // give all three.
    void writeSources(const QStringList& names = {QStringLiteral("QUE.DB"),
                                                  QStringLiteral("Test.db"),
                                                  QStringLiteral("res.DB")});
    void compareTable(const db::TableDefinition& table, const QList<QVariantList>& expected);

    // Held by pointer so that init() can make a new directory for each test and cleanup() can
    // delete it with everything inside.
    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestParadoxCommands::init() {
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    QVERIFY(QDir().mkpath(source()));
    // The variable points into the temporary directory, at a file that is not created here. It
    // changes the environment of the whole test process, so cleanup() has to undo it.
    qputenv("ZACHET_ENGINE_CONFIG", m_tmp->filePath(QStringLiteral("engine.ini")).toUtf8());
}

// QtTest calls this after a failed test too, so neither the variable nor the directory reaches the
// next test.
void TestParadoxCommands::cleanup() {
    qunsetenv("ZACHET_ENGINE_CONFIG");
    m_tmp.reset();
}

// The three tables in the source directory under the given names (names in mixed case).
void TestParadoxCommands::writeSources(const QStringList& names) {
    writeParadoxTable(QDir(source()).filePath(names.at(0)),
                      specOf(db::questionBankTable(), questionRows()));
    writeParadoxTable(QDir(source()).filePath(names.at(1)),
                      specOf(db::resultsJournalTable(), journalRows()));
    ParadoxTableSpec grades = specOf(db::gradeScaleTable(), gradeRows());
    // Only the grade table is written with this count at zero; the other two keep the default of
    // the spec. The import is thus tried on both kinds.
    grades.primaryKeyFields = 0;
    writeParadoxTable(QDir(source()).filePath(names.at(2)), grades);
}

void TestParadoxCommands::compareTable(const db::TableDefinition& table,
                                       const QList<QVariantList>& expected) {
    // The tables are read here, in the test process, so the check does not depend on what the
    // program printed. The database is local and is gone on return, before a caller lists or
    // removes the directory.
    const auto database = db::Database::openDirectory(dest());
    const QList<QVariantList> rows = database->readRows(table);
    QCOMPARE(rows.size(), expected.size());
    // Rows are compared by position, so the import must keep the order of the source as well as
    // the values.
    for (int r = 0; r < rows.size(); ++r)
        for (int f = 0; f < table.fields.size(); ++f) {
            const QVariant& got = rows.at(r).at(f);
            const QVariant& want = expected.at(r).at(f);
            // Comparing text lets an integer 101 match a double 101.0, as both print "101". The
            // null test is needed because a null and an empty string both print as nothing. The
            // last arg() call fills three places in one pass, so a percent sign inside a value is
            // left as it is.
            QVERIFY2(got.isNull() == want.isNull() && got.toString() == want.toString(),
                     qPrintable(QStringLiteral("%1 row %2 field %3: %4, expected %5")
                                    .arg(table.fileName)
                                    .arg(r + 1)
                                    .arg(table.fields.at(f).name, shown(got), shown(want))));
        }
}

void TestParadoxCommands::dumpPrintsTableAsCsv() {
    const Result r = admin({QStringLiteral("paradox-dump"),
                            QStringLiteral(ZACHET_PARADOX_FIXTURES "/db/CUSTOMER.DB")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.err.isEmpty());
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    // The header line gives each field as name:type, with the size in brackets for alpha fields.
    QCOMPARE(lines.at(0), QStringLiteral("CustNo:autoincrement,FirstName:alpha(51),"
                                         "LastName:alpha(50),EMail:alpha(100),Street:alpha(30),"
                                         "City:alpha(15),State/Prov:alpha(20),"
                                         "Zip/Postal Code:alpha(10),Comments:memo,"
                                         "DateEntered:date"));
    // Splitting at line breaks works for this record because none of its fields contains one.
    QCOMPARE(lines.at(1), QStringLiteral("1,Luke,Justice,luke@fun.com,4-976 Sugarloaf Hwy,Santa "
                                         "Cruz,CA,94766,Small comment (less 100 symbols),"
                                         "1996-02-02"));
    QVERIFY(lines.at(2).startsWith(QLatin1String("2,Frank,Mallory,fmallory@freeport.org,")));
    QVERIFY(
        r.out.endsWith(QLatin1String("20,Trent,Romar,tromar@bellevue.org,PO Box Q-8874,"
                                     "Santa Cruz,CA,90427,,1996-04-08\n")));

    // The empty line after the header is a record whose only field is empty: it still takes a line
    // of its own.
    const Result times = admin({QStringLiteral("paradox-dump"),
                                QStringLiteral(ZACHET_PARADOX_FIXTURES "/fields/timestamp.db")});
    QCOMPARE(times.out, QStringLiteral("Timestamp:timestamp\n\n2020-02-01 01:00:01\n"));
}

void TestParadoxCommands::dumpWithCodePage() {
    // Two rows are enough here, as only the first one is compared in full.
    ParadoxTableSpec spec = specOf(db::questionBankTable(), questionRows().mid(0, 2));
    spec.headerCodePage = 866;  // the header lies: the texts are cp1251
    const QString file = QDir(source()).filePath(QStringLiteral("que.db"));
    writeParadoxTable(file, spec);

    // Without --codepage the code page of the header is used. The run still succeeds, but the
    // Cyrillic words come out as other characters.
    const Result wrong = admin({QStringLiteral("paradox-dump"), file});
    QVERIFY2(wrong.exitCode == 0, qPrintable(wrong.err));
    QVERIFY(!wrong.out.contains(QStringLiteral("Вопрос")));
    const Result right = admin({QStringLiteral("paradox-dump"), file, QStringLiteral("--codepage"),
                                QStringLiteral("cp1251")});
    // Section 0 is the header line. The first record takes sections 1 and 2, because its second
    // answer contains a line break. The quotes inside the question are doubled.
    QVERIFY2(right.exitCode == 0, qPrintable(right.err));
    // A memo with quotes, commas and a line break is one quoted CSV field.
    QCOMPARE(
        right.out.section(QLatin1Char('\n'), 1, 2),
        QStringLiteral("101,1,\"Вопрос №1: что означает «щёлочь», если ответ длиннее "
                       "пятидесяти байт, хранимых в записи? \"\"Кавычки\"\", запятые\","
                       "Ответ один к вопросу 1,9,\"Ответ два\r\nв две строки\",1,Ответ три,0"));
}

void TestParadoxCommands::dumpReportsDamagedTable() {
    const QString file = m_tmp->filePath(QStringLiteral("memo.db"));
    // Only the table is copied, so the memo file that belongs beside it is absent from the
    // temporary directory.
    QVERIFY(QFile::copy(QStringLiteral(ZACHET_PARADOX_FIXTURES "/fields/memo.db"), file));
    const Result r = admin({QStringLiteral("paradox-dump"), file});  // its .MB is not there
    QCOMPARE(r.exitCode, 1);
    // Nothing may be printed before the failure is found, not even the header line, so that a half
    // dump is not taken for a whole one.
    QVERIFY(r.out.isEmpty());
    // The whole of the error output is compared, so an additional message would fail the test too.
    QCOMPARE(r.err, QStringLiteral("zachet-admin: %1: its memo file memo.mb is missing (the table "
                                   "has memo fields)\n")
                        .arg(file));
}

void TestParadoxCommands::importKeepsEveryValue() {
    writeSources();
    const Result r = admin({QStringLiteral("import-paradox"), source(), dest()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // The sources were written as QUE.DB, Test.db and res.DB, while the report uses the names from
    // the table definitions. This shows that source files are found whatever the case of their
    // names.
    QVERIFY2(r.out.contains(QStringLiteral("que.db: 50 rows read, 50 written")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("test.db: 3 rows read, 3 written")));
    QVERIFY(r.out.contains(QStringLiteral("Res.db: 451 rows read, 451 written")));

    compareTable(db::questionBankTable(), questionRows());
    compareTable(db::resultsJournalTable(), journalRows());
    compareTable(db::gradeScaleTable(), gradeRows());
    // Nothing but the tables (and their lock files) is left behind, here or beside it.
    for (const QString& name : QDir(dest()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(
            db::allTables().end() != std::find_if(db::allTables().begin(), db::allTables().end(),
                                                  [&](const db::TableDefinition& t) {
                                                      // A prefix match lets through a table and any file
                                                      // named after it with a suffix, such as a lock file.
                                                      // Names ending in -wal start the same way, so they
                                                      // are ruled out separately below.
                                                      return name.startsWith(t.fileName);
                                                  }) &&
                !name.endsWith(QLatin1String("-wal")),
            qPrintable(name));
    // The destination lies directly in the temporary directory, so a working directory left beside
    // it by the import would be found here.
    QCOMPARE(QDir(m_tmp->path())
                 .entryList({QStringLiteral(".zachet-import-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());

    const Result check = admin({QStringLiteral("check"), dest()});
    QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
}

void TestParadoxCommands::importWithWrongHeaderCodePage() {
    ParadoxTableSpec spec = specOf(db::questionBankTable(), questionRows());
    spec.headerCodePage = 1252;  // a Russian table whose header claims Western European
    writeParadoxTable(QDir(source()).filePath(QStringLiteral("que.db")), spec);
    // Only que.db is written in this test, so the import has to be limited to it; otherwise the
    // other two tables would be reported as missing.
    const QStringList args = {QStringLiteral("import-paradox"), source(), dest(),
                              QStringLiteral("--tables"), QStringLiteral("que")};

    const Result wrong = admin(args);
    // A wrong code page is not an error to the program. The code page named in its output is what
    // lets the teacher notice it.
    QVERIFY2(wrong.exitCode == 0, qPrintable(wrong.err));
    QVERIFY(wrong.out.contains(QStringLiteral("code page windows-1252")));
    // The database is a temporary that ends with this statement, so it is closed before the
    // directory is removed below.
    const QString garbled = db::Database::openDirectory(dest())
                                ->readRows(db::questionBankTable())
                                .at(0)
                                .at(2)
                                .toString();
    // These are the cp1251 bytes of "Вопрос" read as windows-1252: C2 EE EF F0 EE F1 become Â î ï
    // ð î ñ.
    QVERIFY2(garbled.startsWith(QStringLiteral("Âîïðîñ")), qPrintable(garbled));

    // An import refuses a destination that already holds the table, so the garbled one must go
    // before the second run.
    QVERIFY(QDir(dest()).removeRecursively());
    const Result right =
        admin(args + QStringList{QStringLiteral("--codepage"), QStringLiteral("cp1251")});
    QVERIFY2(right.exitCode == 0, qPrintable(right.err));
    compareTable(db::questionBankTable(), questionRows());
}

void TestParadoxCommands::importOnlyChosenTables() {
    writeSources();
    QVERIFY(admin({QStringLiteral("init"), dest()}).exitCode == 0);
    // init makes every table, so the one to be imported is removed first; the import would refuse
    // it otherwise.
    QVERIFY(QFile::remove(QDir(dest()).filePath(QStringLiteral("Res.db"))));
    const QMap<QString, QByteArray> others = snapshot(dest());

    // The table is chosen here with its extension and in another case, where
    // importWithWrongHeaderCodePage gives just "que". Both forms must work.
    const Result r = admin({QStringLiteral("import-paradox"), source(), dest(),
                            QStringLiteral("--tables"), QStringLiteral("RES.db")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    compareTable(db::gradeScaleTable(), gradeRows());
    QMap<QString, QByteArray> after = snapshot(dest());
    // Only the files from before are compared, as the import adds new ones. A file that has
    // vanished gives an empty value, which matches neither a hash nor "dir", so a deletion fails
    // the test too.
    for (auto it = others.begin(); it != others.end(); ++it)
        QCOMPARE(after.value(it.key()), it.value());
    QVERIFY2(admin({QStringLiteral("check"), dest()}).exitCode == 0, "check after the import");
}

// Each case spoils one thing; the import must fail with the given message part and exit code,
// and leave the destination (absent, or holding an unrelated file) exactly as it was.
using Spoil = std::function<void(TestParadoxCommands*, const QString& source, const QString& dest)>;
// QtTest keeps the columns of a data row by their metatype, so without this the function could not
// be passed through addColumn and QFETCH.
Q_DECLARE_METATYPE(Spoil)

void TestParadoxCommands::importRefuses_data() {
    // The column names must be the same as the variable names in the QFETCH lines of
    // importRefuses.
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<QStringList>("extraArgs");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const auto rewrite = [](const db::TableDefinition& table,
                            std::function<void(ParadoxTableSpec&)> change, const QString& name) {
        // Everything is captured by value, the table definition included, because the function
        // runs only later, when importRefuses_data has returned.
        return Spoil([=](TestParadoxCommands*, const QString& source, const QString&) {
            ParadoxTableSpec spec =
                specOf(table, table.fileName == QLatin1String("que.db")    ? questionRows()
                              : table.fileName == QLatin1String("test.db") ? journalRows()
                                                                           : gradeRows());
            change(spec);
            // This replaces a file that writeSources has already made, so the name must match that
            // one in case too; otherwise a case-sensitive file system would keep both.
            writeParadoxTable(QDir(source).filePath(name), spec);
        });
    };
    QTest::newRow("a table exists in the destination")
        << Spoil([](TestParadoxCommands*, const QString&, const QString& dest) {
               QVERIFY(QDir().mkpath(dest));
               // The name differs in case from test.db, so the refusal must not depend on case.
               // The contents are no real table, and the snapshot proves that they are not
               // touched.
               QFile f(QDir(dest).filePath(QStringLiteral("TEST.DB")));
               QVERIFY(f.open(QIODevice::WriteOnly));
               f.write("someone's results");
           })
        << QStringList() << 1 << "table test.db already exists";
    QTest::newRow("a field is missing") << rewrite(
                                               db::questionBankTable(),
                                               [](ParadoxTableSpec& s) {
                                                   // The field and its value are removed together, so
                                                   // the rows still fit the fields and the source is a
                                                   // valid table that only lacks B3.
                                                   s.fields.removeLast();
                                                   for (QVariantList& row : s.rows)
                                                       row.removeLast();
                                               },
                                               QStringLiteral("QUE.DB"))
                                        << QStringList() << 1 << "QUE.DB: field 'B3' is missing";
    QTest::newRow("a weight stored as a number")
        << rewrite(
               db::questionBankTable(),
               [](ParadoxTableSpec& s) {
                   // The stored values change with the type, so the source is valid in itself and
                   // only the conversion to text(1) can fail.
                   s.fields[4] = {QStringLiteral("B1"), paradox::FieldType::Number, 8};
                   for (QVariantList& row : s.rows) row[4] = 9.0;
               },
               QStringLiteral("QUE.DB"))
        << QStringList() << 1 << "QUE.DB: field 'B1' is number, which cannot become text(1)";
    QTest::newRow("a surname longer than the field")
        << rewrite(
               db::resultsJournalTable(),
               [](ParadoxTableSpec& s) {
                   // The source field is widened to 40 so that the 31 characters of the surname
                   // fit there. They exceed only the 25 of the destination. Index 1 is reported as
                   // row 2.
                   s.fields[1].size = 40;
                   s.rows[1][1] = QStringLiteral("Ёлкина-Щукина-Берёзова-Артёмова");
               },
               QStringLiteral("Test.db"))
        << QStringList() << 1
        << "row 2, field 'Fam': 'Ёлкина-Щукина-Берёзова-Артёмова' is longer than 25";
    QTest::newRow("an Id twice") << rewrite(
                                        db::resultsJournalTable(),
                                        [](ParadoxTableSpec& s) { s.rows[2][0] = s.rows[0][0]; },
                                        QStringLiteral("Test.db"))
                                 << QStringList() << 1
                                 << "Test.db: row 3, field 'Id': 7 is the Id of row 1 too";
    QTest::newRow("a damaged table")
        << Spoil([](TestParadoxCommands*, const QString& source, const QString&) {
               QFile f(QDir(source).filePath(QStringLiteral("res.DB")));
               // The 451 rows need more than 3000 bytes, so the file now ends before its data
               // does.
               QVERIFY(f.resize(3000));
           })
        << QStringList() << 1 << "res.DB: truncated";
    QTest::newRow("a memo file missing")
        << Spoil([](TestParadoxCommands*, const QString& source, const QString&) {
               // The memo file was written along with QUE.DB, and the name here has to be exactly
               // the one the writer gave it. The message uses capitals, like the extension of the
               // table.
               QVERIFY(QFile::remove(QDir(source).filePath(QStringLiteral("QUE.mb"))));
           })
        << QStringList() << 1 << "memo file QUE.MB is missing";
    QTest::newRow("a table missing")
        << Spoil([](TestParadoxCommands*, const QString& source, const QString&) {
               // Without --tables all three tables are wanted, so one missing file stops the whole
               // import.
               QVERIFY(QFile::remove(QDir(source).filePath(QStringLiteral("Test.db"))));
           })
        << QStringList() << 1 << "no table test.db in";
    QTest::newRow("an unknown table chosen")
        << Spoil([](TestParadoxCommands*, const QString&, const QString&) {})
        << QStringList{QStringLiteral("--tables"), QStringLiteral("que,results")} << 2
        << "unknown table 'results'";
}

void TestParadoxCommands::importRefuses() {
    QFETCH(Spoil, spoil);
    QFETCH(QStringList, extraArgs);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    writeSources();
    // The fault is put into a complete good set of sources, so it is the only reason to fail. The
    // state of the destination must be recorded after this step, because one case creates it.
    spoil(this, source(), dest());
    const bool destExisted = QFileInfo::exists(dest());
    const QMap<QString, QByteArray> before = snapshot(dest());

    const Result r =
        admin(QStringList{QStringLiteral("import-paradox"), source(), dest()} + extraArgs);
    QCOMPARE(r.exitCode, exitCode);
    // The error must be a single line with the program's name in front, so a teacher gets one
    // plain message.
    QVERIFY2(r.err.startsWith(QLatin1String("zachet-admin: ")) && r.err.count('\n') == 1,
             qPrintable(r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(QFileInfo::exists(dest()), destExisted);
    QCOMPARE(snapshot(dest()), before);
    QCOMPARE(QDir(m_tmp->path())
                 .entryList({QStringLiteral(".zachet-import-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// No test needs a window, so this main creates only a core application and runs without a display.
QTEST_GUILESS_MAIN(TestParadoxCommands)
#include "tst_paradox_commands.moc"
