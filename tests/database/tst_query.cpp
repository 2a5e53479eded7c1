// Queries: the programs' statements exactly as they are written, parameters, order, errors.
#include "database/database.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_database.h"
#include "tests/support/views.h"

#include <QtTest>
#include <cstdio>
#include <memory>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::queryView;
using zachet::testing::tableView;
using zachet::testing::TempDatabase;

namespace {

// Parameters keep whatever they held before, since nothing is set between prepare() and open(); a
// test that gives :B a value takes the steps itself. close() comes first because prepare() refuses
// an open dataset, and on a query that was never opened it does nothing harmful, so the first run
// and a repeated one go the same way.
void run(Query& q) {
    q.close();
    q.prepare();
    q.open();
}

// Date is quoted inside the statement because it is also the name of a type in SQL. The table is
// written test.DB here while the tests fill test.db, so the lookup of the name must not depend on
// case.
const QStringList kSheet{QStringLiteral("SELECT Test.Fam, Test.Im, Test.Otch, Test.Grupp, "
                                        "Test.\"Date\", Test.Summ, Test.Itog, Test.Prim"),
                         QStringLiteral("FROM \"test.DB\" Test"),
                         QStringLiteral("ORDER BY Test.Fam")};

// The number becomes part of the text, so each question is a different statement without
// parameters: n = 7 gives "WHERE  Nom = 7".
QStringList questionSql(int n) {
    return {QStringLiteral("SELECT Nom, Q, Ans1, B1, Ans2, B2, Ans3, B3"),
            QStringLiteral("FROM \"que.db\" Que"), QStringLiteral("WHERE  Nom = %1").arg(n)};
}

// The parameter stands right after the equals sign and a blank ends the line; the parser has to
// find B in exactly this spelling.
const QStringList kGrade{QStringLiteral("SELECT N, Data, Ocenka"),
                         QStringLiteral("FROM \"Res.db\" Res"), QStringLiteral("WHERE  N =:B ")};

}  // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each starts
// with a database of its own and may change, empty or replace tables freely.
class QueryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDatabase> db;
private slots:
    void init() { db = std::make_unique<TempDatabase>(); }
    // The default locale belongs to the whole process. It is put back here and not at the end of
    // the test that sets it, because a failed QCOMPARE returns from the test early while cleanup()
    // still runs.
    void cleanup() {
        db.reset();
        QLocale::setDefault(QLocale::c());
    }

    // No fields are defined beforehand, so the query makes them from its select list: Nom, Q and
    // three pairs of Ans and B are the eight counted below.
    void questionQueryFindsItsNumber() {
        db->addQuestions(10);
        auto q = queryView(questionSql(7), QStringLiteral("Q7"));
        run(*q);
        QCOMPARE(q->recordCount(), 1);
        QCOMPARE(q->fieldByName(QStringLiteral("Q")).asString(), QStringLiteral("Вопрос 7"));
        QCOMPARE(q->fieldByName(QStringLiteral("B2")).asString(), QStringLiteral("2"));
        QCOMPARE(q->fieldCount(), 8);
        // A result cannot be changed.
        QVERIFY(!q->canModify());
        QCOMPARE(errorOf([&] { q->edit(); }),
                 QStringLiteral("Q7: Cannot modify a read-only dataset"));
        // Nothing is held: the question bank could be emptied now.
        auto t = tableView(QStringLiteral("que.db"));
        // The query is still open here. Emptying needs the table to itself and raises an error
        // when another view holds it, so this call passes only if an open result keeps no lock.
        t->emptyTable();
    }

    // A number outside the bank is no error: open() succeeds with no rows, the fields exist all
    // the same, and reading one gives empty text.
    void missingQuestionGivesAnEmptyResult() {
        db->addQuestions(3);
        auto q = queryView(questionSql(42));
        run(*q);
        QVERIFY(q->isEmpty());
        QCOMPARE(q->fieldByName(QStringLiteral("B1")).asString(), QString());
    }

    // The locales differ in the decimal sign, so the stored 4.5 must show as "4,5" or "4.5". No
    // grade is stored for 38, which gives no row and an empty text.
    void gradeLookupConvertsTheParameterText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("grade");
        QTest::newRow("whole score") << "ru_RU"
                                     << "37"
                                     << "4,5";
        QTest::newRow("missing score") << "ru_RU"
                                       << "38"
                                       << "";
        QTest::newRow("point locale") << "en_US"
                                      << "37"
                                      << "4.5";
    }
    // The score arrives as text and is matched against a number column, and the grade is turned
    // back into text for display by the default locale. The fields are defined beforehand here, so
    // the query has to fill the given ones.
    void gradeLookupConvertsTheParameterText() {
        QFETCH(QString, locale);
        QFETCH(QString, score);
        QFETCH(QString, grade);
        QLocale::setDefault(QLocale(locale));
        db->addGrade(36, QStringLiteral("хорошо"), 4);
        db->addGrade(37, QStringLiteral("почти отлично"), 4.5);
        auto q = queryView(kGrade, QStringLiteral("Query3"));
        q->addField(FieldDef{QStringLiteral("N"), FieldType::Number});
        q->addField(FieldDef{QStringLiteral("Data"), FieldType::Text, 20});
        q->addField(FieldDef{QStringLiteral("Ocenka"), FieldType::Number});
        q->close();
        q->prepare();
        // Declaring the type makes the text count as a number: "37" then matches the stored 37.
        // The parameter is reached after prepare() and before open(), which is when its value is
        // used.
        q->paramByName(QStringLiteral("B")).setDataType(FieldType::Number);
        q->paramByName(QStringLiteral("B")).setAsString(score);
        q->open();
        QCOMPARE(q->fieldByName(QStringLiteral("Ocenka")).displayText(), grade);
    }

    // A connection keeps its files open, and each file its statements, between queries: each run
    // must still read the table as it is now and with its own parameter value, not the previous
    // run's.
    void aQueryRunAgainReadsTheTableAsItIsNow() {
        db->addGrade(36, QStringLiteral("хорошо"), 4);
        // It stays open to the end of the test, so the files and statements it keeps live on from
        // one lookup to the next; without it there might be nothing old to reuse by mistake.
        Connection connection;
        connection.setDatabaseName(QStringLiteral("db"));
        connection.setAliasName(QStringLiteral("db"));
        connection.open();
        auto q = queryView(kGrade);
        // Returns the grade's words, or empty text when no row has that score. The parameter's
        // type is left unset here, unlike in the test above.
        const auto lookUp = [&q](const QString& score) {
            q->close();
            q->prepare();
            q->paramByName(QStringLiteral("B")).setAsString(score);
            q->open();
            return q->fieldByName(QStringLiteral("Data")).asString();
        };
        QCOMPARE(lookUp(QStringLiteral("36")), QStringLiteral("хорошо"));
        // 37 is not stored yet. The same lookup is repeated after the row is added, so a result
        // kept from this run would show up as empty text there.
        QCOMPARE(lookUp(QStringLiteral("37")), QString());
        db->addGrade(37, QStringLiteral("почти отлично"),
                     4.5);  // written through another connection
        QCOMPARE(lookUp(QStringLiteral("37")), QStringLiteral("почти отлично"));
        QCOMPARE(lookUp(QStringLiteral("36")), QStringLiteral("хорошо"));
        // Opened again without being prepared again: it reads the table anew all the same.
        q->close();
        db->addGrade(38, QStringLiteral("отлично"), 5);
        q->paramByName(QStringLiteral("B")).setAsString(QStringLiteral("38"));
        q->open();
        QCOMPARE(q->fieldByName(QStringLiteral("Data")).asString(), QStringLiteral("отлично"));
        // A new text is parsed anew.
        q->setSql({QStringLiteral("SELECT N, Data FROM \"Res.db\" WHERE N = 36")});
        // The query is still open from the lookup of 38 when its text is replaced, and prepare()
        // refuses an open dataset; this passes only because setting a new text closes the query.
        q->prepare();
        q->open();
        QCOMPARE(q->fieldByName(QStringLiteral("Data")).asString(), QStringLiteral("хорошо"));
    }

    // A query keeps the columns it found in the table, and the statement reading them, while
    // the table file stays the one it opened. A file put in its place (a restore) may hold the
    // columns in another order, or not all of them: the next run reads the new file's own.
    void aQueryRunAgainFindsItsColumnsInAReplacedFile() {
        if (db->onServer()) QSKIP("about table files");
        db->addQuestions(3);
        Connection connection;  // keeps the file open between the runs
        connection.setDatabaseName(QStringLiteral("db"));
        connection.setAliasName(QStringLiteral("db"));
        connection.open();
        auto q = queryView({QStringLiteral("SELECT Nom, Q, B3 FROM \"que.db\" WHERE Nom = 2")});
        // The values are taken by field name, so the expected text does not depend on where the
        // columns stand in the file: number, question, then B3, as in "2|Вопрос 2|3".
        const auto row = [&q] {
            run(*q);
            return q->fieldByName(QStringLiteral("Nom")).asString() + QLatin1Char('|') +
                   q->fieldByName(QStringLiteral("Q")).asString() + QLatin1Char('|') +
                   q->fieldByName(QStringLiteral("B3")).asString();
        };
        QCOMPARE(row(), QStringLiteral("2|Вопрос 2|3"));
        // The second run is the one that can use the columns and the statement kept by the first.
        QCOMPARE(row(), QStringLiteral("2|Вопрос 2|3"));
        // Other statements on the same open file read their own columns and condition.
        for (const auto& [sql, expected] :
             {std::pair{"SELECT B1, Q FROM \"que.db\" WHERE Nom = 3", "1|Вопрос 3"},
              std::pair{"SELECT Nom, Q, B3 FROM \"que.db\" WHERE Q = 'Вопрос 1'", "1|Вопрос 1"}}) {
            // The first statement asks for other columns, the second for the same columns under
            // another condition, so neither may be given the statement kept for q. Only the first
            // two fields are compared.
            auto other = queryView({QString::fromUtf8(sql)});
            run(*other);
            QCOMPARE(other->field(0).asString() + QLatin1Char('|') + other->field(1).asString(),
                     QString::fromUtf8(expected));
        }
        // Builds the new file under a spare name and renames it over que.db, as a restore would:
        // the path then leads to a different file while the connection still has the old one open.
        // The values are inserted by position and must follow the order of the columns. The rename
        // also frees the spare name, which the next copy needs, since QFile::copy does not
        // overwrite.
        const auto replaceWith = [this](const QString& columns, const QString& values) {
            const QString spare = QStringLiteral("spare.db");
            QVERIFY(QFile::copy(db->filePath(QStringLiteral("que.db")), db->filePath(spare)));
            db->exec(spare, QStringLiteral("DROP TABLE que; CREATE TABLE que (%1); "
                                           "INSERT INTO que VALUES (%2)")
                                .arg(columns, values));
            const QString path = db->filePath(QStringLiteral("que.db"));
            // SQLite finds these two by the database's name, so the old file's journal would
            // otherwise be taken for the new one's.
            for (const char* journal : {"-wal", "-shm"}) QFile::remove(path + journal);
            // std::rename replaces an existing file on POSIX systems, where QFile::rename refuses
            // to.
            QCOMPARE(std::rename(QFile::encodeName(db->filePath(spare)).constData(),
                                 QFile::encodeName(path).constData()),
                     0);
        };
        // The columns stand in reverse, B3 first and Nom next to last. Reading by the remembered
        // positions would return other columns' values in place of "2|Новый 2|7".
        replaceWith(QStringLiteral("B3 VARCHAR(1), Ans3 TEXT, B2 VARCHAR(1), Ans2 TEXT, "
                                   "B1 VARCHAR(1), Ans1 TEXT, Q TEXT, Nom REAL, "
                                   "Id INTEGER PRIMARY KEY AUTOINCREMENT"),
                    QStringLiteral("'7', 'c', '6', 'b', '5', 'a', 'Новый 2', 2, 1"));
        QCOMPARE(row(), QStringLiteral("2|Новый 2|7"));
        replaceWith(QStringLiteral("Id INTEGER PRIMARY KEY AUTOINCREMENT, Nom REAL, Q TEXT"),
                    QStringLiteral("1, 2, 'Без ответов'"));
        // With B3 gone the run must fail and name the column, not answer from the file it had open
        // before.
        const QString message = errorOf([&] { run(*q); });
        QVERIFY2(message.contains(QStringLiteral("column 'B3' not found")), qPrintable(message));
    }

    // Plain comparison of character codes would fail here: Ё comes before А and ё after я, and all
    // capitals come before the small letters, so "Ёжиков" would lead the list and "абрамов" would
    // follow "Яковлев".
    void sheetOrdersSurnamesAsARussianReaderDoes() {
        const QStringList surnames{"Жуков",  "ёлкин",   "Иванов",  "Егоров", "абрамов",
                                   "Ёжиков", "Борисов", "иванова", "Яковлев"};
        for (const QString& s : surnames)
            db->exec(QStringLiteral("test.db"),
                     QStringLiteral("INSERT INTO test (Fam) VALUES ('%1')").arg(s));
        // This row has no surname at all, which accounts for the one extra row in the result.
        db->exec(QStringLiteral("test.db"),
                 QStringLiteral("INSERT INTO test (Im) VALUES ('без фамилии')"));
        auto q = queryView(kSheet);
        run(*q);
        QStringList got;
        for (; !q->eof(); q->next()) got << q->fieldByName(QStringLiteral("Fam")).asString();
        QCOMPARE(got.size(), surnames.size() + 1);
        QCOMPARE(got.first(), QString());  // empty values first
        got.removeFirst();
        // Е and Ё words stand together, between Б and Ж; case does not split the list.
        QCOMPARE(got.mid(0, 2), (QStringList{"абрамов", "Борисов"}));
        // Compared as a set: the three must fill places 2 to 4, but their order among themselves
        // is left open.
        QCOMPARE(QSet<QString>(got.begin() + 2, got.begin() + 5),
                 (QSet<QString>{"Егоров", "ёлкин", "Ёжиков"}));
        QCOMPARE(got.mid(5), (QStringList{"Жуков", "Иванов", "иванова", "Яковлев"}));
        QCOMPARE(q->fieldByName(QStringLiteral("Date")).type(), FieldType::Date);
    }

    // Persistent fields in an order of their own, a calculated one among them, and an ORDER BY
    // column that is not a field: each field reads its own column, in the sorted order.
    void persistentFieldsReadTheirOwnColumns() {
        db->exec(QStringLiteral("test.db"),
                 QStringLiteral("INSERT INTO test (Fam, Im, Summ) VALUES ('Яковлев', 'Яков', 3), "
                                "('Аксенов', 'Антон', 1), ('Борисов', 'Борис', 2)"));
        auto q = queryView({QStringLiteral("SELECT Summ, Im FROM \"test.db\" ORDER BY Fam DESC")});
        // The fields run Im, Mark, Summ while the statement returns Summ, Im, so a field's place
        // says nothing about its column. The last flag marks Mark as calculated: it has no column
        // and must not shift the ones after it.
        q->addFields({FieldDef{QStringLiteral("Im"), FieldType::Text, 20, false, false},
                      FieldDef{QStringLiteral("Mark"), FieldType::Text, 10, false, true},
                      FieldDef{QStringLiteral("Summ"), FieldType::Number, 0, false, false}});
        q->setOnCalcFields([](Dataset& d) {
            d.fieldByName(QStringLiteral("Mark"))
                .setAsString(d.fieldByName(QStringLiteral("Im")).asString().left(1));
        });
        run(*q);
        QStringList got;
        for (; !q->eof(); q->next())
            got << q->field(0).asString() + q->field(1).asString() + q->field(2).asString();
        // Descending by surname gives Яковлев, Борисов, Аксенов, which is not the order of
        // insertion. Each entry is the name, its first letter and the number: "Яков" + "Я" + "3".
        QCOMPARE(got, (QStringList{"ЯковЯ3", "БорисБ2", "АнтонА1"}));
    }

    // A query made ready in an idle moment (prepareRead), before its first run or after one,
    // then opened, reads what a plain run reads: its fields, a calculated one, its order.
    void aQueryMadeReadyAheadReadsAsARunDoes_data() {
        QTest::addColumn<bool>("runFirst");
        QTest::newRow("before its first run") << false;
        QTest::newRow("after a run") << true;
    }
    // prepare() is not called between prepareRead() and open(), so what was made ready has to be
    // enough for the opening. One query is plain, the other has a calculated field and an order,
    // as both must survive being prepared this way.
    void aQueryMadeReadyAheadReadsAsARunDoes() {
        QFETCH(bool, runFirst);
        db->addQuestions(3);
        db->exec(QStringLiteral("test.db"),
                 QStringLiteral("INSERT INTO test (Fam, Summ) VALUES ('Яковлев', 3), "
                                "('Аксенов', 1)"));
        auto question = queryView(questionSql(2));
        auto sheet = queryView({QStringLiteral("SELECT Summ FROM \"test.db\" ORDER BY Fam")});
        sheet->addFields({FieldDef{QStringLiteral("Summ"), FieldType::Number, 0, false, false},
                          FieldDef{QStringLiteral("Twice"), FieldType::Number, 0, false, true}});
        sheet->setOnCalcFields([](Dataset& d) {
            d.fieldByName(QStringLiteral("Twice"))
                .setValue(2 * d.fieldByName(QStringLiteral("Summ")).asFloat());
        });
        if (runFirst) {
            run(*question);
            run(*sheet);
            question->close();
            sheet->close();
        }
        question->prepareRead();
        sheet->prepareRead();
        question->open();
        sheet->open();
        QCOMPARE(question->fieldByName(QStringLiteral("Q")).asString(), QStringLiteral("Вопрос 2"));
        QStringList got;
        for (; !sheet->eof(); sheet->next())
            got << sheet->field(0).asString() + QLatin1Char(' ') + sheet->field(1).asString();
        // By surname Аксенов comes first with 1 and its double 2, then Яковлев with 3 and 6, the
        // reverse of the order they were inserted in.
        QCOMPARE(got, (QStringList{"1 2", "3 6"}));
    }

    // Each fault is reported by prepare(); a text parsed ahead (parseSql) reports the same,
    // and only a fault of the text itself is found without looking at the database.
    void prepareErrorsAreClear_data() {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("expected");
        // True only where the statement itself cannot be parsed. A missing column, alias or table,
        // and a table name with a path in it, still parse and are refused by prepare().
        QTest::addColumn<bool>("inTheText");
        QTest::newRow("unknown column")
            << QStringList{"SELECT Nope FROM \"que.db\""} << "column 'Nope' not found" << false;
        QTest::newRow("unknown alias") << QStringList{"SELECT X.Nom FROM \"que.db\" Que"}
                                       << "unknown table or alias 'X'" << false;
        QTest::newRow("missing table")
            << QStringList{"SELECT Nom FROM \"nope.db\""} << "Table 'nope.db' not found" << false;
        QTest::newRow("outside the subset")
            << QStringList{"DELETE FROM \"que.db\""} << "Invalid SQL statement" << true;
        QTest::newRow("path in table name")
            << QStringList{"SELECT Nom FROM \"../que.db\""} << "Invalid table name" << false;
    }
    void prepareErrorsAreClear() {
        QFETCH(QStringList, sql);
        QFETCH(QString, expected);
        QFETCH(bool, inTheText);
        // A new query for each pass, so that the pass without parseSql() cannot profit from a text
        // parsed earlier.
        for (const bool parsedAhead : {false, true}) {
            auto q = queryView(sql);
            // What errorOf gives when nothing is thrown, taken from a call that does nothing so
            // that the other results can be compared with it.
            const QString none = errorOf([] {});
            const QString atParse = parsedAhead ? errorOf([&] { q->parseSql(); }) : none;
            QCOMPARE(atParse != none, parsedAhead && inTheText);
            QCOMPARE(q->isParsed(), parsedAhead && !inTheText);
            // Called even after parseSql() has failed: a failed parse must leave the query able to
            // report the same fault again, word for word, and not count as prepared.
            const QString message = errorOf([&] { q->prepare(); });
            QVERIFY2(message.contains(expected), qPrintable(message));
            if (atParse != none) QCOMPARE(atParse, message);
            QVERIFY(!q->isPrepared());
        }
    }

    // The parameter is counted before prepare(), so it is found in the text alone. The grade table
    // is empty, yet open() still refuses: a parameter's value is checked whether or not any row
    // could match.
    void unboundParameterIsRefusedAtOpen() {
        auto q = queryView(kGrade, QStringLiteral("Query3"));
        QCOMPARE(q->paramCount(), 1);
        q->prepare();
        QCOMPARE(errorOf([&] { q->open(); }), QStringLiteral("Query3: No value for parameter 'B'"));
        q->paramByName(QStringLiteral("B")).setDataType(FieldType::Number);
        // Empty text counts as a value, so the complaint changes from a missing value to an
        // invalid one, because it cannot be read as a number.
        q->paramByName(QStringLiteral("B")).setAsString(QString());
        QCOMPARE(errorOf([&] { q->open(); }), QStringLiteral("Invalid value for parameter 'B'"));
        QVERIFY(!q->isActive());
    }

    // No questions are stored, so the result has no rows; an empty result still counts as open,
    // and the query must be closed before it is prepared again.
    void prepareOnlyWhileClosed() {
        auto q = queryView(questionSql(1), QStringLiteral("Q1"));
        run(*q);
        QCOMPARE(errorOf([&] { q->prepare(); }),
                 QStringLiteral("Q1: Cannot perform this operation on an open dataset"));
    }

    // Put between quotes in the statement, this value would read Data = 'x' OR '1'='1' and match
    // the stored row. Bound, it is compared as one whole text with "x", so the result is empty.
    void parameterIsBoundNotSpliced() {
        db->addGrade(1, QStringLiteral("x"), 2);
        auto q = queryView({QStringLiteral("SELECT N, Data FROM \"Res.db\" WHERE Data = :B")});
        q->prepare();
        q->paramByName(QStringLiteral("B")).setAsString(QStringLiteral("x' OR '1'='1"));
        q->open();
        QVERIFY(q->isEmpty());
    }
};

// The guiless main runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(QueryTest)
#include "tst_query.moc"
