// zachet-admin run as a child process on a temporary directory, with the engine's
// configuration in a temporary file; the tables it makes are read back through the storage.

#include "database/engine_config.h"
#include "database/field.h"
#include "database/storage/files/directory_storage.h"
#include "database/tables.h"
#include "tests/support/program_process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace zachet::db;

namespace {

using Result = zachet::testing::ProgramRun;

// Every row of a table, as a map from column name to value.
QList<QMap<QString, QVariant>> readRows(const QString& dir, const QString& table) {
    DirectoryStorage storage(dir);
    auto reader = storage.openReader(table);
    const TableSchema& schema = reader->schema();
    QVector<int> all;
    // Selecting the columns in schema order makes position i of a row's values belong to column i
    // of the schema, which the name lookup below relies on.
    for (int i = 0; i < schema.columns.size(); ++i) all.append(i);
    QList<QMap<QString, QVariant>> rows;
    for (const Row& r : reader->select(all, std::nullopt)) {
        QMap<QString, QVariant> row;
        for (int i = 0; i < all.size(); ++i) row.insert(schema.columns.at(i).name, r.values.at(i));
        rows.append(row);
    }
    return rows;
}

// File name -> hash of its contents, for every file in `dir`.
QMap<QString, QByteArray> snapshot(const QString& dir) {
    QMap<QString, QByteArray> files;
    // Hidden files are listed too, so a stray dot file left behind by a command shows up as an
    // extra key when two snapshots are compared.
    for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(fi.filePath());
        // A file that cannot be opened is left out of the map, so it looks the same as a missing
        // file.
        if (f.open(QIODevice::ReadOnly))
            files.insert(fi.fileName(),
                         QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

// Checks the form every failure of the tool must have: a non-zero exit code and exactly one
// prefixed line on stderr. A trailing newline plus a newline count of one rules out both a second
// line and an unfinished one. A failed check returns from this helper only; the calling test is
// marked as failed but carries on with its next statement.
void verifyOneErrorLine(const Result& r) {
    QVERIFY2(r.exitCode != 0, qPrintable(r.out));
    QVERIFY2(r.err.endsWith(QLatin1Char('\n')), qPrintable(r.err));
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY(r.err.startsWith(QLatin1String("zachet-admin: ")));
}

}  // namespace

// Each private slot is a test that Qt Test calls by itself, and a slot ending in _data supplies
// the rows for the test of the same name. init() and cleanup() run around every test and every
// data row, so no row sees the tables or the configuration of another.
class TestZachetAdmin : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initCreatesTablesThatCheckAccepts();
    void initRefusesExistingTable_data();
    void initRefusesExistingTable();
    void demoFillsQuestionBankAndGradeScale();
    void checkReportsBrokenTable_data();
    void checkReportsBrokenTable();
    void checkDefaultsToAliasDb();
    void aliasWritesAndLists();
    void errorsAreOneLine_data();
    void errorsAreOneLine();
    void helpNamesEveryCommand();

private:
    Result admin(const QStringList& args);
    // Valid only between init() and cleanup(), because m_tmp is null outside them.
    QString path(const QString& name) const { return m_tmp->filePath(name); }
    // Only names the file. It does not exist until a test writes it or the alias command creates
    // it, and errorsAreOneLine() depends on that.
    QString configFile() const { return path(QStringLiteral("engine.ini")); }

    // Owns the directory on disk: destroying the object removes the directory and everything in
    // it.
    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestZachetAdmin::init() {
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    // The test process reads the same configuration as the tool it starts.
    qputenv("ZACHET_ENGINE_CONFIG", configFile().toUtf8());
}

void TestZachetAdmin::cleanup() {
    qunsetenv("ZACHET_ENGINE_CONFIG");
    m_tmp.reset();
}

// Runs the tool with a copy of this process's environment in which both configuration locations
// point into the temporary directory, so the user's own settings are neither read nor changed. The
// last argument is the directory the tool runs in, which is why aliasWritesAndLists() can pass a
// bare relative name.
Result TestZachetAdmin::admin(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZACHET_ENGINE_CONFIG"), configFile());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("xdg")));
    return zachet::testing::runProgram(QStringLiteral(ZACHET_ADMIN_EXECUTABLE), args, env,
                                       m_tmp->path());
}

void TestZachetAdmin::initCreatesTablesThatCheckAccepts() {
    const QString dir = path(QStringLiteral("school/room-12"));  // parents are made too
    const Result made = admin({QStringLiteral("init"), dir});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    QVERIFY(made.err.isEmpty());

    DirectoryStorage storage(dir);
    // The table definitions are the reference here: file name, column order, type and size are
    // read back and compared one by one, so a new table or field is covered without changing this
    // test.
    for (const TableDefinition& t : allTables()) {
        QVERIFY2(QFile::exists(QDir(dir).filePath(t.fileName)), qPrintable(t.fileName));
        const TableSchema schema = storage.openReader(t.fileName)->schema();
        QCOMPARE(schema.columns.size(), t.fields.size());
        for (int i = 0; i < t.fields.size(); ++i) {
            QCOMPARE(schema.columns.at(i).name, t.fields.at(i).name);
            QCOMPARE(int(schema.columns.at(i).type), int(t.fields.at(i).type));
            QCOMPARE(schema.columns.at(i).size, t.fields.at(i).size);
        }
        QCOMPARE(storage.rowCount(t.fileName), 0);
    }
    // The Id index is not part of the column comparison above, so it needs its own check; the
    // check command treats a results journal without it as broken.
    QVERIFY(storage.openReader(resultsJournalTable().fileName)->schema().idIndexed);

    const Result checked = admin({QStringLiteral("check"), dir});
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.out + checked.err));
    for (const TableDefinition& t : allTables())
        QVERIFY2(checked.out.contains(
                     QRegularExpression(t.fileName + QStringLiteral(R"(\s+ok, 0 rows)"))),
                 qPrintable(checked.out));
}

void TestZachetAdmin::initRefusesExistingTable_data() {
    QTest::addColumn<QString>("existing");
    QTest::addColumn<int>("definition");  // index into allTables()
    QTest::newRow("question bank") << QStringLiteral("que.db") << 0;
    QTest::newRow("results journal") << QStringLiteral("test.db") << 1;
    // This row shows that init must look for all the tables before it creates one. If it created
    // them as it went, the earlier tables would already be on disk when it met Res.db, and the
    // snapshots would differ.
    QTest::newRow("grade scale, created last") << QStringLiteral("Res.db") << 2;
    // On a case-sensitive file system TEST.DB and test.db are different files, so a plain
    // existence test would miss this one. The error must still give the name as the definition
    // spells it.
    QTest::newRow("results journal in other case") << QStringLiteral("TEST.DB") << 1;
}

void TestZachetAdmin::initRefusesExistingTable() {
    QFETCH(QString, existing);
    QFETCH(int, definition);
    const QString dir = path(QStringLiteral("room"));
    QVERIFY(QDir().mkpath(dir));
    {
        // The inner scope closes the storage before the snapshot is taken and the tool opens the
        // same directory.
        DirectoryStorage storage(dir);
        storage.createTable(existing, columnsOf(allTables().at(definition)));
    }
    // Taken once and compared after both runs, so a file changed or added by either run is caught.
    const QMap<QString, QByteArray> before = snapshot(dir);

    for (const QStringList& args :
         {QStringList{QStringLiteral("init"), dir},
          QStringList{QStringLiteral("init"), dir, QStringLiteral("--demo")}}) {
        const Result r = admin(args);
        verifyOneErrorLine(r);
        QVERIFY2(r.err.contains(allTables().at(definition).fileName), qPrintable(r.err));
        QCOMPARE(snapshot(dir), before);
    }
}

void TestZachetAdmin::demoFillsQuestionBankAndGradeScale() {
    const QString dir = path(QStringLiteral("demo"));
    const Result made = admin({QStringLiteral("init"), dir, QStringLiteral("--demo")});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));

    const auto questions = readRows(dir, QStringLiteral("que.db"));
    QCOMPARE(questions.size(), kQuestionCount);
    QSet<int> numbers;
    QSet<QString> texts;
    int maximum = 0;
    // Collects numbers and texts in sets to expose duplicates, and adds up the best score of the
    // bank. Only the highest of a question's three weights counts: weights 0, 9 and 4 would add 9
    // to the maximum.
    for (const auto& q : questions) {
        numbers.insert(q.value(QStringLiteral("Nom")).toInt());
        texts.insert(q.value(QStringLiteral("Q")).toString());
        int best = 0;
        QSet<QString> answers;
        for (int k = 1; k <= 3; ++k) {
            const QString weight = q.value(QStringLiteral("B%1").arg(k)).toString();
            QVERIFY2(weight.size() == 1 && weight.at(0).isDigit(), qPrintable(weight));
            best = std::max(best, weight.toInt());
            // Trimming makes answers that differ only in surrounding blanks count as the same, and
            // turns a blank or missing answer into the empty string rejected below.
            answers.insert(q.value(QStringLiteral("Ans%1").arg(k)).toString().trimmed());
        }
        QVERIFY(!answers.contains(QString()));
        QCOMPARE(answers.size(), 3);
        maximum += best;
    }
    // As many distinct numbers as questions, with the lowest 1 and the highest kQuestionCount,
    // means the numbering has no gap and no repeat.
    QCOMPARE(numbers.size(), kQuestionCount);
    QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 1);
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), kQuestionCount);
    QCOMPARE(texts.size(), kQuestionCount);
    // A weight is a single digit, so a question adds at most 9. With the 50 rows expected below,
    // 50 * 9 = 450 is reached only if every question has an answer worth 9.
    QCOMPARE(maximum, 450);

    // Every score a candidate can reach has exactly one grade, and grades never fall as scores rise.
    const QMap<int, QString> gradeText{{2, QStringLiteral("неудовлетворительно")},
                                       {3, QStringLiteral("удовлетворительно")},
                                       {4, QStringLiteral("хорошо")},
                                       {5, QStringLiteral("отлично")}};
    QMap<int, int> gradeOfScore;
    for (const auto& g : readRows(dir, QStringLiteral("Res.db"))) {
        const int score = g.value(QStringLiteral("N")).toInt();
        const int mark = g.value(QStringLiteral("Ocenka")).toInt();
        // Must come before the insert at the end of the loop, since QMap::insert would silently
        // replace the earlier grade and hide a score listed twice.
        QVERIFY2(!gradeOfScore.contains(score), qPrintable(QString::number(score)));
        QVERIFY(gradeText.contains(mark));
        QCOMPARE(g.value(QStringLiteral("Data")).toString(), gradeText.value(mark));
        // Ids start at 1 while scores start at 0: score 0 has Id 1 and score 450 has Id 451.
        QCOMPARE(g.value(QStringLiteral("Id")).toInt(), score + 1);
        gradeOfScore.insert(score, mark);
    }
    // The keys are distinct integers, so 451 of them running from 0 to 450 leave no score without
    // a grade.
    QCOMPARE(gradeOfScore.size(), maximum + 1);
    QCOMPARE(gradeOfScore.firstKey(), 0);
    QCOMPARE(gradeOfScore.lastKey(), maximum);
    QCOMPARE(gradeOfScore.value(0), 2);
    QCOMPARE(gradeOfScore.value(maximum), 5);
    // QMap returns its values in ascending key order, so this list follows the rising scores and
    // being sorted means a higher score never gets a lower grade.
    const QList<int> marks = gradeOfScore.values();
    QVERIFY(std::is_sorted(marks.begin(), marks.end()));
    // All four marks must occur; a scale that jumped from 2 straight to 5 would still pass the
    // sorting check.
    QCOMPARE(QSet<int>(marks.begin(), marks.end()).size(), 4);

    const Result checked = admin({QStringLiteral("check"), dir});
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.out + checked.err));
    QVERIFY2(checked.out.contains(QRegularExpression(QStringLiteral(R"(que\.db\s+ok, 50 rows)"))),
             qPrintable(checked.out));
    // One row for each score from 0 to 450 inclusive, hence 451.
    QVERIFY2(checked.out.contains(QRegularExpression(QStringLiteral(R"(Res\.db\s+ok, 451 rows)"))),
             qPrintable(checked.out));
}

void TestZachetAdmin::checkReportsBrokenTable_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("dropField");    // removed from the table; "*": no table at all
    QTest::addColumn<QString>("retypeField");  // given another type in the table
    QTest::addColumn<int>("retypeTo");         // a FieldType
    QTest::addColumn<QString>("reason");       // what the report must say
    // Fills the type column in rows whose retypeField is empty; no column matches the empty name,
    // so the value is not applied.
    const int none = int(FieldType::Text);
    QTest::newRow("missing field") << "que.db"
                                   << "B3"
                                   << "" << none << "'B3'";
    QTest::newRow("field of another kind") << "Res.db"
                                           << ""
                                           << "Data" << int(FieldType::Number) << "'Data'";
    // With Id stored as a plain Integer the table has no Id index, and the report must give that
    // as the reason.
    QTest::newRow("results journal without Id index")
        << "test.db"
        << ""
        << "Id" << int(FieldType::Integer) << "No index for fields 'Id'";
    QTest::newRow("missing table") << "Res.db"
                                   << "*"
                                   << "" << none << "Res.db";
}

// Builds a full set of tables with a single defect in one of them, then expects the check command
// to fail on that table and still report the others as good.
void TestZachetAdmin::checkReportsBrokenTable() {
    QFETCH(QString, table);
    QFETCH(QString, dropField);
    QFETCH(QString, retypeField);
    QFETCH(int, retypeTo);
    QFETCH(QString, reason);
    const QString dir = path(QStringLiteral("room"));
    QVERIFY(QDir().mkpath(dir));
    {
        DirectoryStorage storage(dir);
        for (const TableDefinition& t : allTables()) {
            QList<ColumnInfo> columns = columnsOf(t);
            if (t.fileName == table) {
                // Skips creation altogether, so the table's file is missing while the others are
                // made as usual.
                if (dropField == QLatin1String("*")) continue;
                // An empty dropField matches no column, so the rows that retype a field keep their
                // full column list.
                columns.removeIf([&](const ColumnInfo& c) { return c.name == dropField; });
                for (ColumnInfo& c : columns) {
                    if (c.name == retypeField) c = ColumnInfo{c.name, FieldType(retypeTo), 0};
                }
            }
            storage.createTable(t.fileName, columns);
        }
    }

    const Result r = admin({QStringLiteral("check"), dir});
    verifyOneErrorLine(r);
    // 1 is the code for a command that was understood but failed; 2 is kept for wrong usage, as
    // errorsAreOneLine_data() shows.
    QCOMPARE(r.exitCode, 1);
    for (const QString& line : r.out.split(QLatin1Char('\n'))) {
        // The first word of a report line is the table's file name. Lines that start with
        // something else, such as a heading or the empty piece after the last newline, match
        // neither branch and are ignored.
        const QString name = line.trimmed().section(QLatin1Char(' '), 0, 0);
        if (name == table)
            QVERIFY2(line.contains(QLatin1String("FAILED")) && line.contains(reason),
                     qPrintable(line));
        else if (name.endsWith(QLatin1String(".db")))
            QVERIFY2(line.contains(QLatin1String("ok, 0 rows")), qPrintable(line));
    }
    // The loop passes if the broken table has no line at all, so this count is what proves that
    // its failure was reported, and reported once.
    QCOMPARE(r.out.count(QLatin1String("FAILED")), 1);
}

void TestZachetAdmin::checkDefaultsToAliasDb() {
    const QString dir = path(QStringLiteral("room"));
    QCOMPARE(admin({QStringLiteral("init"), dir}).exitCode, 0);

    // Has to run before the alias is set: init makes the tables but defines no alias, so check
    // without a directory has nothing to fall back on and must name the alias it wanted.
    const Result unset = admin({QStringLiteral("check")});
    verifyOneErrorLine(unset);
    QVERIFY2(unset.err.contains(QLatin1String("'db'")), qPrintable(unset.err));

    QCOMPARE(admin({QStringLiteral("alias"), QStringLiteral("db"), dir}).exitCode, 0);
    const Result checked = admin({QStringLiteral("check")});
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.err));
    // The canonical path is used because the temporary directory may itself be reached through a
    // symbolic link.
    QVERIFY2(checked.out.contains(QDir(dir).canonicalPath()), qPrintable(checked.out));
}

void TestZachetAdmin::aliasWritesAndLists() {
    {
        // Starts from a configuration that already holds another alias, to show that writing db
        // keeps the sections it does not own.
        QFile f(configFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[archive]\ndriver=sqlite\npath=/srv/zachet/2019\n");
    }
    // Both directories must exist before canonicalPath() is called, as it returns an empty string
    // for a path that does not exist.
    QVERIFY(QDir().mkpath(path(QStringLiteral("first"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("second"))));
    const QString first = QDir(path(QStringLiteral("first"))).canonicalPath();
    const QString second = QDir(path(QStringLiteral("second"))).canonicalPath();

    // A relative directory is stored as the absolute path it names from where the tool runs.
    const Result set =
        admin({QStringLiteral("alias"), QStringLiteral("db"), QStringLiteral("first")});
    QVERIFY2(set.exitCode == 0, qPrintable(set.err));
    // Read in this process through EngineConfig, which finds the tool's file by the variable set
    // in init(). This checks the stored value itself, apart from how the tool prints it.
    QCOMPARE(EngineConfig::alias(QStringLiteral("db"))->path, first);
    // With a name alone the command prints the bare path and a newline and nothing else, so the
    // whole output is compared.
    QCOMPARE(admin({QStringLiteral("alias"), QStringLiteral("db")}).out, first + QLatin1Char('\n'));

    QCOMPARE(admin({QStringLiteral("alias"), QStringLiteral("db"), second}).exitCode, 0);
    QCOMPARE(EngineConfig::alias(QStringLiteral("db"))->path, second);
    QCOMPARE(EngineConfig::alias(QStringLiteral("archive"))->path,
             QStringLiteral("/srv/zachet/2019"));
    // Setting db a second time must replace its entry; archive and db make two.
    QCOMPARE(EngineConfig::aliases().size(), 2);

    const Result listed = admin({QStringLiteral("alias")});
    QCOMPARE(listed.exitCode, 0);
    QVERIFY2(listed.out.contains(configFile()), qPrintable(listed.out));
    // A listing line is name, driver and path separated by tabs. The driver was never given on the
    // command line, so the tool fills in sqlite itself.
    QVERIFY2(listed.out.contains(QStringLiteral("db\tsqlite\t") + second), qPrintable(listed.out));
    QVERIFY2(listed.out.contains(QStringLiteral("archive\tsqlite\t/srv/zachet/2019")),
             qPrintable(listed.out));
    // The newline ties the match to the end of a line, where a path stands, so the replaced
    // directory must no longer be listed.
    QVERIFY(!listed.out.contains(first + QLatin1Char('\n')));
}

// Exit code 2 is for command lines that are malformed in themselves, such as a wrong argument
// count, an unknown word or a bad alias name. Exit code 1 is for well-formed commands that the
// file system or the configuration makes impossible.
void TestZachetAdmin::errorsAreOneLine_data() {
    QTest::addColumn<QStringList>("args");  // %T stands for the temporary directory
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no command") << QStringList{} << 2;
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2;
    QTest::newRow("init without directory") << QStringList{"init"} << 2;
    QTest::newRow("init with two directories") << QStringList{"init", "%T/a", "%T/b"} << 2;
    // The directory comes before the bad option, so the tool has to read all its arguments before
    // it creates anything.
    QTest::newRow("init with unknown option") << QStringList{"init", "%T/a", "--demos"} << 2;
    QTest::newRow("init on a file") << QStringList{"init", "%T/file"} << 1;
    QTest::newRow("init under a file") << QStringList{"init", "%T/file/room"} << 1;
    QTest::newRow("check a missing directory") << QStringList{"check", "%T/nowhere"} << 1;
    QTest::newRow("check without alias db") << QStringList{"check"} << 1;
    QTest::newRow("check an empty directory") << QStringList{"check", "%T"} << 1;
    // The name is one argument containing a space, not two arguments.
    QTest::newRow("alias with a bad name") << QStringList{"alias", "d b", "%T"} << 2;
    QTest::newRow("alias to a missing directory") << QStringList{"alias", "db", "%T/nowhere"} << 1;
    QTest::newRow("alias to a file") << QStringList{"alias", "db", "%T/file"} << 1;
    QTest::newRow("unknown alias") << QStringList{"alias", "db"} << 1;
    QTest::newRow("alias with too much") << QStringList{"alias", "db", "%T", "%T"} << 2;
}

void TestZachetAdmin::errorsAreOneLine() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    {
        // Opening for writing is enough to create the empty regular file that the %T/file rows use
        // where a directory is expected.
        QFile f(path(QStringLiteral("file")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Replaces the marker inside each argument, so %T/a becomes the path of a in this run's own
    // directory. The data function cannot do this, because the directory is made later, in init().
    args.replaceInStrings(QStringLiteral("%T"), m_tmp->path());
    const Result r = admin(args);
    verifyOneErrorLine(r);
    QCOMPARE(r.exitCode, exitCode);
    // A refused command leaves nothing behind: no configuration, no directory.
    QVERIFY(!QFile::exists(configFile()));
    // a is the directory named first in the init rows with wrong usage.
    QVERIFY(!QFile::exists(path(QStringLiteral("a"))));
}

void TestZachetAdmin::helpNamesEveryCommand() {
    const Result r = admin({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.err.isEmpty());
    // Each piece of usage text doubles as the failure message, so a failed run shows which one the
    // help lacks.
    for (const char* usage : {"init DIR [--demo]", "check [DIR]", "alias NAME DIR", "alias NAME",
                              "ZACHET_ENGINE_CONFIG"})
        QVERIFY2(r.out.contains(QLatin1String(usage)), usage);
}

// Creates a QCoreApplication, so the test needs no display. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestZachetAdmin)
#include "tst_zachet_admin.moc"
