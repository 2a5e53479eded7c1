// The local-SQL parser against the statements the two programs run, their harmless variations,
// and the texts it must refuse with a message a user can act on.
#include "database/error.h"
#include "database/sql/local_sql.h"

#include <QtTest>

using namespace zachet::db;
using namespace zachet::db::sql;

namespace {

// Checks the SELECT parser and the search for parameter names by comparing texts. The describe()
// functions flatten a parsed statement into one line, which is compared with an expected plan,
// while a refused statement is compared by its whole message, line number included. The statements
// used by more than one table are built once, ahead of the test class, and each table of rows
// feeds the test function of the same name. parameterNames() is tested apart from parseSelect(),
// partly on fragments that are not complete statements.
QString describe(const ColumnRef& column) {
    return column.qualifier.isEmpty() ? column.name : column.qualifier + u'.' + column.name;
}

// One line per plan, so that a failing row shows the whole difference at once. A literal is
// written with its type: "7 (number)" or "'x' (text)".
QString describe(const SelectStatement& s) {
    QStringList columns;
    for (const ColumnRef& column : s.columns) columns.append(describe(column));
    // Both values go into one arg() call, which fills the markers in a single pass, so a %2 inside
    // a column name would stay as it is. The bars and brackets show where each name begins and
    // ends, even if it contains blanks or dots.
    QString text = QStringLiteral("SELECT %1 FROM [%2]")
                       .arg(s.allColumns ? QStringLiteral("*") : columns.join(u'|'), s.table);
    if (!s.alias.isEmpty()) text += QStringLiteral(" AS [%1]").arg(s.alias);
    if (s.where) {
        QString value;
        // A parameter name that is not empty decides the case, and the literal is then not looked
        // at.
        if (!s.where->parameter.isEmpty()) {
            value = u':' + s.where->parameter;
        } else if (s.where->literal.typeId() == QMetaType::Double) {
            // QString::number() gives six significant digits by default: 4.5 and 50 come out
            // whole, but a literal such as 1234567 would read 1.23457e+06 in a plan.
            value = QString::number(s.where->literal.toDouble()) + QStringLiteral(" (number)");
        } else if (s.where->literal.typeId() == QMetaType::QString) {
            // The value is shown as parsed, without doubling its quotes again, so O''Brien in a
            // statement appears as O'Brien in the plan.
            value = u'\'' + s.where->literal.toString() + QStringLiteral("' (text)");
        } else {
            // No expected plan contains this text, so a condition with neither a parameter nor a
            // literal of the two types makes its row fail visibly.
            value = QStringLiteral("<no value>");
        }
        text += QStringLiteral(" WHERE %1 = %2").arg(describe(s.where->column), value);
    }
    if (s.orderBy) {
        text += QStringLiteral(" ORDER BY %1 %2")
                    .arg(describe(s.orderBy->column),
                         s.orderBy->descending ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    }
    return text;
}

// The lines are joined with plain line feeds, which two rows below replace to show that the layout
// does not matter.
const QString kResultsSheet =
    QStringList{
        QStringLiteral("SELECT Test.Fam, Test.Im, Test.Otch, Test.Grupp, Test.\"Date\", Test.Summ, "
                       "Test.Itog, Test.Prim"),
        QStringLiteral("FROM \"test.DB\" Test"),
        QStringLiteral("ORDER BY Test.Fam"),
    }
        .join(u'\n');

// The number is written into the text as a literal, so this query has no parameters. The two
// blanks after WHERE are part of the case.
QString questionQuery(int n) {
    return QStringList{
        QStringLiteral("SELECT Nom, Q, Ans1, B1, Ans2, B2, Ans3, B3"),
        QStringLiteral("FROM \"que.db\" Que"),
        QStringLiteral("WHERE  Nom = %1").arg(n),
    }
        .join(u'\n');
}

// The colon follows the equals sign directly and the text ends in a blank, which must not become
// part of the parameter name B.
const QString kGradeLookup =
    QStringList{
        QStringLiteral("SELECT N, Data, Ocenka"),
        QStringLiteral("FROM \"Res.db\" Res"),
        QStringLiteral("WHERE  N =:B "),
    }
        .join(u'\n');

// The marker is filled in for each question: arg(7) ends the plan with "WHERE Nom = 7 (number)".
const QString kQuestionPlan = QStringLiteral(
    "SELECT Nom|Q|Ans1|B1|Ans2|B2|Ans3|B3 FROM [que.db] AS [Que] WHERE Nom = %1 (number)");

}  // namespace

// Qt Test finds its functions among the private slots and runs a function ending in _data before
// the test it is named after. A test moved out of this section would silently no longer run.
class TestLocalSql : public QObject {
    Q_OBJECT

private slots:
    void parsesStatement_data();
    void parsesStatement();
    void refusesStatement_data();
    void refusesStatement();
    void findsParameterNames_data();
    void findsParameterNames();
};

void TestLocalSql::parsesStatement_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plan");

    // The quotes around Date are gone, since they only delimit the name, and the order reads ASC
    // because a statement without a direction sorts ascending.
    const QString sheetPlan = QStringLiteral(
        "SELECT Test.Fam|Test.Im|Test.Otch|Test.Grupp|Test.Date|Test.Summ|Test.Itog|Test.Prim "
        "FROM [test.DB] AS [Test] ORDER BY Test.Fam ASC");
    const QString gradePlan =
        QStringLiteral("SELECT N|Data|Ocenka FROM [Res.db] AS [Res] WHERE N = :B");

    QTest::newRow("results sheet") << kResultsSheet << sheetPlan;
    QTest::newRow("question 1") << questionQuery(1) << kQuestionPlan.arg(1);
    QTest::newRow("question 7") << questionQuery(7) << kQuestionPlan.arg(7);
    QTest::newRow("question 50") << questionQuery(50) << kQuestionPlan.arg(50);
    QTest::newRow("grade lookup") << kGradeLookup << gradePlan;

    // Blanks, case and line breaks change nothing.
    QTest::newRow("results sheet on one line")
        << QString(kResultsSheet).replace(u'\n', u' ') << sheetPlan;
    // Each line feed becomes a carriage return, a line feed and a tab, so all three must count as
    // blanks. The replacement works in place, hence the copy of the constant.
    QTest::newRow("results sheet, CRLF and tabs")
        << QString(kResultsSheet).replace(QStringLiteral("\n"), QStringLiteral("\r\n\t"))
        << sheetPlan;
    QTest::newRow("lower-case keywords")
        << QStringLiteral("select N, Data, Ocenka from \"Res.db\" Res where N = :B") << gradePlan;
    // Only keywords ignore case: N, Data and Ocenka must reach the plan as written. The equals
    // sign and the colon separate tokens without any blanks.
    QTest::newRow("mixed-case keywords, no blanks around =")
        << QStringLiteral("SeLeCt N,Data,Ocenka FrOm \"Res.db\" Res WhErE N=:B") << gradePlan;
    QTest::newRow("a name per line")
        << QStringLiteral(
               "\n  SELECT\nN\n,\nData\n,Ocenka\nFROM\n\"Res.db\"\nRes\nWHERE\nN\n=\n:B\n\n")
        << gradePlan;
    QTest::newRow("ORDER and BY on separate lines")
        << QStringLiteral("SELECT Fam FROM t ORDER\n  BY\nFam")
        << QStringLiteral("SELECT Fam FROM [t] ORDER BY Fam ASC");

    // Table names, aliases and columns.
    QTest::newRow("bare table name with a dot")
        << QStringLiteral("SELECT * FROM test.DB Test")
        << QStringLiteral("SELECT * FROM [test.DB] AS [Test]");
    QTest::newRow("no alias") << QStringLiteral("SELECT * FROM \"que.db\"")
                              << QStringLiteral("SELECT * FROM [que.db]");
    QTest::newRow("quoted alias and quoted qualifier")
        << QStringLiteral("SELECT \"T\".\"Date\" FROM \"test.db\" \"T\"")
        << QStringLiteral("SELECT T.Date FROM [test.db] AS [T]");
    // Within quotes, a doubled quote stands for one quote and does not end the name: "a""b" gives
    // a"b, and the table becomes my "x".db.
    QTest::newRow("doubled quote inside a quoted name")
        << QStringLiteral("SELECT \"a\"\"b\" FROM \"my \"\"x\"\".db\"")
        << QStringLiteral("SELECT a\"b FROM [my \"x\".db]");
    // The table is a Latin t and its alias a Cyrillic т. They look alike but are different
    // characters, so take care when retyping either of them here or in the plan.
    QTest::newRow("Cyrillic names")
        << QStringLiteral("SELECT Фамилия, т.Имя FROM t т WHERE Балл = :Балл")
        << QStringLiteral("SELECT Фамилия|т.Имя FROM [t] AS [т] WHERE Балл = :Балл");

    // Literals.
    QTest::newRow("string literal")
        << QStringLiteral("SELECT * FROM t WHERE Fam = 'Иванов'")
        << QStringLiteral("SELECT * FROM [t] WHERE Fam = 'Иванов' (text)");
    // The three quotes at the end are one doubled quote and the closing one. The colon belongs to
    // the string and starts no parameter.
    QTest::newRow("string with doubled quotes and a colon")
        << QStringLiteral("SELECT * FROM t WHERE Fam = 'O''Brien: ''x'''")
        << QStringLiteral("SELECT * FROM [t] WHERE Fam = 'O'Brien: 'x'' (text)");
    // An empty string is still a value of type text and must not be mistaken for a missing
    // literal.
    QTest::newRow("empty string") << QStringLiteral("SELECT * FROM t WHERE Fam = ''")
                                  << QStringLiteral("SELECT * FROM [t] WHERE Fam = '' (text)");
    QTest::newRow("decimal number") << QStringLiteral("SELECT * FROM t WHERE N = 4.5")
                                    << QStringLiteral("SELECT * FROM [t] WHERE N = 4.5 (number)");
    QTest::newRow("negative number") << QStringLiteral("SELECT * FROM t WHERE N = -2")
                                     << QStringLiteral("SELECT * FROM [t] WHERE N = -2 (number)");

    // Order.
    QTest::newRow("DESC") << QStringLiteral("SELECT Fam FROM t ORDER BY Fam DESC")
                          << QStringLiteral("SELECT Fam FROM [t] ORDER BY Fam DESC");
    // The parser records the qualifier t as written, although the statement gives its table no
    // alias.
    QTest::newRow("explicit asc") << QStringLiteral("SELECT Fam FROM t ORDER BY t.Fam asc")
                                  << QStringLiteral("SELECT Fam FROM [t] ORDER BY t.Fam ASC");
    QTest::newRow("WHERE and ORDER BY")
        << QStringLiteral("SELECT * FROM t WHERE N = :B ORDER BY N desc")
        << QStringLiteral("SELECT * FROM [t] WHERE N = :B ORDER BY N DESC");
}

void TestLocalSql::parsesStatement() {
    QFETCH(QString, text);
    QFETCH(QString, plan);
    QCOMPARE(describe(parseSelect(text)), plan);
}

void TestLocalSql::refusesStatement_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString from = QStringLiteral("SELECT N, Data\nFROM \"Res.db\" Res\n");
    // Adds the prefix that all these messages share. The parts are joined with + and not with
    // arg(), so a percent sign in a detail stays untouched.
    const auto row = [](const char* name, const QString& text, const char* detail) {
        QTest::newRow(name) << text
                            << QStringLiteral("Invalid SQL statement: ") +
                                   QString::fromUtf8(detail);
    };

    row("empty text", QString(), "expected SELECT, found an empty text");
    row("blanks only", QStringLiteral("  \n\t "), "expected SELECT, found an empty text");
    row("another statement", QStringLiteral("DELETE FROM t"),
        "expected SELECT, found 'DELETE' (line 1)");
    row("missing FROM", QStringLiteral("SELECT Nom, Q\nWHERE Nom = 7"),
        "expected FROM after the column list, found 'WHERE' (line 2)");
    // A bare keyword does not pass as a column name; otherwise FROM would be taken as the column
    // and the complaint would come later and be misleading.
    row("no columns", QStringLiteral("SELECT FROM t"),
        "expected a column name or '*' after SELECT, found 'FROM' (line 1)");
    row("column after *", QStringLiteral("SELECT *, Nom FROM t"),
        "expected FROM after the column list, found ',' (line 1)");
    row("trailing comma", QStringLiteral("SELECT Nom,\nFROM t"),
        "expected a column name after ',', found 'FROM' (line 2)");
    row("qualifier without column", QStringLiteral("SELECT Test. FROM t"),
        "expected a column name after 'Test.', found 'FROM' (line 1)");
    // A quoted token is reported in its own double quotes, while other tokens appear in single
    // ones.
    row("empty quoted name", QStringLiteral("SELECT \"\" FROM t"),
        "expected a name between the quotes, found \"\" (line 1)");
    row("unknown character", QStringLiteral("SELECT Nom # FROM t"),
        "expected FROM after the column list, found '#' (line 1)");
    row("no table", QStringLiteral("SELECT Nom FROM"),
        "expected a table name after FROM, found the end of the text (line 1)");
    // The blank ends the table name at que. The dot that follows cannot begin an alias, so it is
    // reported as the unexpected token.
    row("blank inside a bare file name", QStringLiteral("SELECT Nom FROM que .db"),
        "expected WHERE, ORDER BY or the end of the statement, found '.' (line 1)");
    row("token after the alias", QStringLiteral("SELECT Nom FROM que.db Que X"),
        "expected WHERE, ORDER BY or the end of the statement, found 'X' (line 1)");
    // The list of what may follow shrinks as clauses are used up: after a condition WHERE is no
    // longer offered, and after ORDER BY only the end is left.
    row("trailing semicolon", from + QStringLiteral("WHERE N = 7;"),
        "expected ORDER BY or the end of the statement, found ';' (line 3)");
    row("second condition", from + QStringLiteral("WHERE N = 7 AND Data = 'x'"),
        "expected ORDER BY or the end of the statement, found 'AND' (line 3)");
    row("token after ORDER BY", from + QStringLiteral("ORDER BY N DESC\nN"),
        "expected the end of the statement, found 'N' (line 4)");
    row("WHERE without column", from + QStringLiteral("WHERE = 7"),
        "expected a column name after WHERE, found '=' (line 3)");
    row("LIKE", from + QStringLiteral("WHERE Data LIKE 'a%'"),
        "expected '=' after the column in WHERE, found 'LIKE' (line 3)");
    row("less than", from + QStringLiteral("WHERE N < 7"),
        "the comparison '<' is not supported, expected '=' (line 3)");
    // The two characters must be read as one operator, or the message would name '>' alone.
    row("greater or equal", from + QStringLiteral("WHERE N >= 7"),
        "the comparison '>=' is not supported, expected '=' (line 3)");
    row("not equal <>", from + QStringLiteral("WHERE N <> 7"),
        "the comparison '<>' is not supported, expected '=' (line 3)");
    row("not equal !=", from + QStringLiteral("WHERE N != 7"),
        "the comparison '!=' is not supported, expected '=' (line 3)");
    row("no value", from + QStringLiteral("WHERE N ="),
        "expected a number, a 'string' or a :parameter after '=', found the end of the text "
        "(line 3)");
    row("column as value", from + QStringLiteral("WHERE N = Data"),
        "expected a number, a 'string' or a :parameter after '=', found 'Data' (line 3)");
    // Double quotes make a name, so this is no string value. The %1 must survive in the message,
    // which it would not if a later arg() call were applied to text already holding it.
    row("percent sign in the quoted text", from + QStringLiteral("WHERE N = \"%1x\""),
        "expected a number, a 'string' or a :parameter after '=', found \"%1x\" (line 3)");
    row("minus without number", from + QStringLiteral("WHERE N = -x"),
        "expected a number after '-', found 'x' (line 3)");
    // Blanks are free around the equals sign but not between the colon and the name, and the
    // message says which kind of gap was found.
    row("parameter without name", from + QStringLiteral("WHERE N = : B"),
        "expected a parameter name after ':', found a blank (line 3)");
    row("colon at the end", from + QStringLiteral("WHERE N =:"),
        "expected a parameter name after ':', found the end of the text (line 3)");
    row("colon before a line break", from + QStringLiteral("WHERE N =:\nB"),
        "expected a parameter name after ':', found a line break (line 3)");
    row("unterminated string", from + QStringLiteral("WHERE Data = 'abc"),
        "expected a closing ' for the string that begins on line 3, found the end of the text "
        "(line 3)");
    // The string runs over the line break and takes ORDER BY with it. The message therefore gives
    // two lines: 3, where the string begins, and 4, where the text ends.
    row("unterminated string across lines", from + QStringLiteral("WHERE Data = 'abc\nORDER BY N"),
        "expected a closing ' for the string that begins on line 3, found the end of the text "
        "(line 4)");
    // The last two quotes are one doubled quote inside the string, so nothing closes it.
    row("string ending in a doubled quote", from + QStringLiteral("WHERE Data = 'abc''"),
        "expected a closing ' for the string that begins on line 3, found the end of the text "
        "(line 3)");
    row("unterminated quoted name", QStringLiteral("SELECT N\nFROM \"Res.db Res\nWHERE N = 1"),
        "expected a closing \" for the name that begins on line 2, found the end of the text "
        "(line 3)");
    row("ORDER without BY", QStringLiteral("SELECT Fam FROM t\nORDER Fam"),
        "expected BY after ORDER, found 'Fam' (line 2)");
    row("ORDER BY without column", QStringLiteral("SELECT Fam FROM t\nORDER BY"),
        "expected a column name after ORDER BY, found the end of the text (line 2)");
    row("ORDER BY a keyword", QStringLiteral("SELECT Fam FROM t\nORDER BY DESC"),
        "expected a column name after ORDER BY, found 'DESC' (line 2)");
}

void TestLocalSql::refusesStatement() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        const SelectStatement statement = parseSelect(text);
        // QFAIL returns from the test, and the plan in its message shows how the unwanted
        // statement was understood.
        QFAIL(qPrintable(QStringLiteral("accepted as: ") + describe(statement)));
    } catch (const DatabaseError& error) {
        QCOMPARE(error.message(), message);
        QCOMPARE(error.kind(), ErrorKind::Engine);
    }
}

void TestLocalSql::findsParameterNames_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("grade lookup") << kGradeLookup << QStringList{QStringLiteral("B")};
    QTest::newRow("question query") << questionQuery(7) << QStringList{};
    QTest::newRow("results sheet") << kResultsSheet << QStringList{};
    // :second is the same parameter as :Second, so it is listed once, in the spelling that came
    // first. The fragment has no SELECT, because the search does not need a valid statement.
    QTest::newRow("in order, each once, any case")
        << QStringLiteral(":Second = :First OR :second = :x1")
        << QStringList{QStringLiteral("Second"), QStringLiteral("First"), QStringLiteral("x1")};
    QTest::newRow("inside a string")
        << QStringLiteral("WHERE Data = 'at 10:30' AND N = :B") << QStringList{QStringLiteral("B")};
    // The doubled quote leaves the string open, so :s is still text and only B is found.
    QTest::newRow("after a doubled quote inside a string")
        << QStringLiteral("WHERE Data = 'it'':s' AND N = :B") << QStringList{QStringLiteral("B")};
    QTest::newRow("inside a quoted name")
        << QStringLiteral("SELECT \"a:b\" FROM \"c:\"\":d.db\" WHERE N = :B")
        << QStringList{QStringLiteral("B")};
    // An open string takes the rest of the text, B included. The search raises no error for it,
    // whereas parseSelect() refuses such a string.
    QTest::newRow("in an unterminated string")
        << QStringLiteral("WHERE N = :A AND Data = ':B") << QStringList{QStringLiteral("A")};
    // A colon followed by a blank names nothing and is passed over, and the search goes on to find
    // B.
    QTest::newRow("colon without a name")
        << QStringLiteral("WHERE N = : AND M = :B") << QStringList{QStringLiteral("B")};
}

void TestLocalSql::findsParameterNames() {
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    // The lists are compared element by element, so the order of first appearance counts as well
    // as the names.
    QCOMPARE(parameterNames(text), names);
}

QTEST_GUILESS_MAIN(TestLocalSql)
#include "tst_local_sql.moc"
