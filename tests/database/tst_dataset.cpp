// The operations of a table view and their edges, on real table files.
#include "database/database.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_database.h"
#include "tests/support/views.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <unistd.h>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::tableView;
using zachet::testing::TempDatabase;

// Something done to a view, as a table's data column.
using ViewOperation = std::function<void(Table&)>;
// A QtTest data column needs a type known to the meta-type system. The macro specialises a
// template of Qt's, so it has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(ViewOperation)

namespace {

// The results journal as the test program sees it: every field, Id order, and `ball`.
std::unique_ptr<Table> journal(const QString& name = QStringLiteral("test.db")) {
    // The second argument is the name that the view puts before its error messages, which the
    // tests compare as "Table1: ...".
    auto t = tableView(name, QStringLiteral("Table1"));
    t->setIndexFieldNames(QStringLiteral("Id"));
    t->addFields(resultsJournalTable().fields);
    t->addField(FieldDef{QStringLiteral("ball"), FieldType::Number, 0, false, true});
    // Adds up the answers Q1 to Q kQuestionCount; an empty one counts as 0, so answers of 1, 0 and
    // 2 give 3. The handler captures nothing and reaches the fields through its argument, so it
    // stays valid after this function returns.
    t->setOnCalcFields([](Dataset& d) {
        long double sum = 0;
        for (int n = 1; n <= kQuestionCount; ++n)
            sum += d.fieldByName(QStringLiteral("Q%1").arg(n)).asFloat();
        d.fieldByName(QStringLiteral("ball")).setValue(double(sum));
    });
    return t;
}

std::unique_ptr<Table> questions() {
    auto t = tableView(QStringLiteral("que.db"), QStringLiteral("Table1"));
    QList<FieldDef> defs = questionBankTable().fields;
    // The list is a copy, so the shared definition keeps its own flags. The two positions rely on
    // Id and Nom being the first fields of the question bank.
    defs[0].readOnly = defs[1].readOnly = true;  // Id, Nom
    t->addFields(defs);
    return t;
}

// Leaves the view in browse mode on the new row, whose Id is assigned by post(). Tests rely on
// this when they call edit() straight afterwards without moving.
void appendCandidate(Table& t, const QString& fam) {
    t.insert();
    t.fieldByName(QStringLiteral("Fam")).setAsString(fam);
    t.post();
}

}  // namespace

// The database is a member, not a local, so that init() and cleanup() can renew it around each
// test. Views are locals of the test functions and are therefore gone before cleanup() removes the
// database under them.
class DatasetTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDatabase> db;
private slots:
    // QtTest calls this before every data row as well as every plain test, so no row sees records
    // left by another. The locale is fixed because setAsString() reads numbers by the default
    // locale.
    void init() {
        db = std::make_unique<TempDatabase>();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The default locale belongs to the whole process, and some tests switch it to Russian.
    void cleanup() {
        db.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Each data row carries the operation itself as a function, so one test body checks that all
    // of them fail alike.
    void closedViewRefusesWithItsName_data() {
        QTest::addColumn<ViewOperation>("operation");
        QTest::newRow("next") << ViewOperation([](Table& t) { t.next(); });
        QTest::newRow("prior") << ViewOperation([](Table& t) { t.prior(); });
        QTest::newRow("last") << ViewOperation([](Table& t) { t.last(); });
        QTest::newRow("first") << ViewOperation([](Table& t) { t.first(); });
        QTest::newRow("edit") << ViewOperation([](Table& t) { t.edit(); });
        QTest::newRow("insert") << ViewOperation([](Table& t) { t.insert(); });
        QTest::newRow("post") << ViewOperation([](Table& t) { t.post(); });
        QTest::newRow("reposition") << ViewOperation([](Table& t) { t.reposition(); });
    }
    void closedViewRefusesWithItsName() {
        QFETCH(ViewOperation, operation);
        auto t = journal();
        // The view has its fields but was never opened. Every operation must be refused with the
        // same text, headed by the view's name.
        QCOMPARE(errorOf([&] { operation(*t); }),
                 QStringLiteral("Table1: Cannot perform this operation on a closed dataset"));
        t->close();  // closing a closed view does nothing
        QVERIFY(!t->isActive());
    }

    void fieldNamesMatchInAnyLetterCase_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("found");  // empty: none
        QTest::newRow("as defined") << "Q25"
                                    << "Q25";
        QTest::newRow("other case") << "q25"
                                    << "Q25";
        QTest::newRow("among names of its length") << "PRIM"
                                                   << "Prim";
        // "q2" is also the beginning of Q25, so only a comparison of whole names gives the right
        // field.
        QTest::newRow("a shorter name of the family") << "q2"
                                                      << "Q2";
        QTest::newRow("no such number") << "Q51"
                                        << "";
        QTest::newRow("the calculated field") << "BALL"
                                              << "ball";
    }
    void fieldNamesMatchInAnyLetterCase() {
        QFETCH(QString, asked);
        QFETCH(QString, found);
        // The view stays closed here: names are looked up in its field list, which is complete
        // before open(). An unknown name is repeated in the message as it was asked for.
        auto t = journal();
        if (found.isEmpty())
            QCOMPARE(errorOf([&] { t->fieldByName(asked); }),
                     QStringLiteral("Table1: Field '%1' not found").arg(asked));
        else
            QCOMPARE(t->fieldByName(asked).name(), found);
    }

    // In the first two cases Id is an INTEGER PRIMARY KEY, which SQLite can order by without a
    // further index, so the field list is all that is wrong. The third asks only for a field that
    // exists and matches, which leaves the missing index as the fault.
    void openChecksTheFieldList_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("fields");  // of the view, defined as in the journal
        QTest::addColumn<QString>("message");
        const QStringList idFamIm{"Id", "Fam", "Im"};
        QTest::newRow("missing field")
            << "CREATE TABLE t (Id INTEGER PRIMARY KEY AUTOINCREMENT, Fam VARCHAR(25))" << idFamIm
            << "Table1: Field 'Im' not found";
        QTest::newRow("type mismatch")
            << "CREATE TABLE t (Id INTEGER PRIMARY KEY AUTOINCREMENT, Fam REAL)" << idFamIm
            << "Table1: Type mismatch for field 'Fam', expecting: String actual: Float";
        QTest::newRow("no index on Id") << "CREATE TABLE t (Id INTEGER, Fam VARCHAR(25))"
                                        << QStringList{"Fam"} << "Table1: No index for fields 'Id'";
    }
    void openChecksTheFieldList() {
        if (db->onServer()) QSKIP("about table files");
        QFETCH(QString, setup);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        // The journal made by init() is replaced by a file of no bytes, which SQLite takes as an
        // empty database. The setup statement can then create a table of any shape in it.
        QFile::remove(db->filePath(QStringLiteral("test.db")));
        QFile f(db->filePath(QStringLiteral("test.db")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        db->exec(QStringLiteral("test.db"), setup);
        auto t = tableView(QStringLiteral("test.db"), QStringLiteral("Table1"));
        t->setIndexFieldNames(QStringLiteral("Id"));
        // The definitions are those of the real journal, so the mismatch case compares its text
        // field Fam with the REAL column of the file.
        for (const FieldDef& f : resultsJournalTable().fields)
            if (fields.contains(f.name)) t->addField(f);
        QCOMPARE(errorOf([&] { t->open(); }), message);
        // A failed open() must leave the view closed, not half open with some fields bound.
        QVERIFY(!t->isActive());
        // Nothing is held open, and a file that is no results journal is not emptied.
        QVERIFY(errorOf([&] { t->emptyTable(); })
                    .startsWith(QStringLiteral("Table 'test.db' was not emptied: the file does "
                                               "not hold the results journal: field ")));
    }

    void idIndexOtherThanTheKeyAlsoOrders() {
        if (db->onServer()) QSKIP("about table files");
        // A table of no definition of the engine's, so any Id index may order it.
        QFile f(db->filePath(QStringLiteral("orders.db")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The rows are inserted as 3, 1, 2, so that the order a, b, c can come only from the index
        // on Id and not from the order of storage.
        db->exec(
            QStringLiteral("orders.db"),
            QStringLiteral("CREATE TABLE t (Id INTEGER, Fam VARCHAR(25)); CREATE INDEX i ON t(Id);"
                           "INSERT INTO t VALUES (3,'c'),(1,'a'),(2,'b');"));
        auto t = tableView(QStringLiteral("orders.db"));
        t->setIndexFieldNames(QStringLiteral("Id"));
        t->open();
        QStringList order;
        // The loop ends with eof() true but the view still on its last row, c. That is why the
        // prior() after it reaches b.
        for (; !t->eof(); t->next()) order << t->fieldByName(QStringLiteral("Fam")).asString();
        QCOMPARE(order, (QStringList{"a", "b", "c"}));
        t->prior();
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("b"));
        // A new Id moves the row: b now stands after c.
        t->edit();
        t->fieldByName(QStringLiteral("Id")).setAsString(QStringLiteral("5"));
        t->post();
        // With b at Id 5 the order is a (1), c (3), b (5). The view stays on b through the post,
        // so the row before it is now c.
        t->prior();
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("c"));
    }

    void navigationStopsAtTheEnds() {
        auto t = journal();
        t->open();
        QVERIFY(t->isEmpty());
        t->next();
        t->prior();
        t->last();  // an empty view: nothing changes
        QVERIFY(t->isEmpty());
        for (const char* fam : {"Аверин", "Борисов", "Воронин"})
            appendCandidate(*t, QString::fromUtf8(fam));
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("Воронин"));
        // A move past the end keeps the current row and only turns eof() true, so the fields still
        // show the last surname. prior() on the first row does the same with bof().
        t->next();
        QVERIFY(t->eof());
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("Воронин"));
        t->first();
        t->prior();
        QVERIFY(t->bof());
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("Аверин"));
        t->next();
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("Борисов"));
        t->last();
        QCOMPARE(t->fieldByName(QStringLiteral("Id")).asString(), QStringLiteral("3"));
    }

    void postOutsideEditIsRefused() {
        auto t = journal();
        t->open();
        appendCandidate(*t, QStringLiteral("Иванов"));
        // The post inside appendCandidate() has already ended insert mode, so neither a second
        // post nor a change of a field is allowed until edit() or insert() is called.
        QCOMPARE(errorOf([&] { t->post(); }),
                 QStringLiteral("Table1: Dataset not in edit or insert mode"));
        QCOMPARE(errorOf([&] {
                     t->fieldByName(QStringLiteral("Fam")).setAsString(QStringLiteral("x"));
                 }),
                 QStringLiteral("Table1: Dataset not in edit or insert mode"));
        // An unknown field gives its own error in browse mode too; the lookup fails before the
        // mode matters.
        QCOMPARE(errorOf([&] { t->fieldByName(QStringLiteral("Nope")); }),
                 QStringLiteral("Table1: Field 'Nope' not found"));
    }

    void setAFieldConverts_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariant>("stored");  // as read back from the file
        const QString en = QStringLiteral("en_US"), ru = QStringLiteral("ru_RU");
        // The 25th letter is the ч, and what follows it is dropped without an error. A view cuts a
        // long text to its field, whereas appendRows() refuses one.
        QTest::newRow("surname of 30 cut to 25")
            << "Fam"
            << "Абвгдеёжзийклмнопрстуфхцчш" + QStringLiteral("ЩЪЫЬЭ") << en
            << QVariant(QStringLiteral("Абвгдеёжзийклмнопрстуфхцч"));
        QTest::newRow("group of 12 cut to 10")
            << "Grupp"
            << "123456789012" << en << QVariant(QStringLiteral("1234567890"));
        QTest::newRow("Cyrillic unchanged")
            << "Otch"
            << "Ёлкина-Щукина" << en << QVariant(QStringLiteral("Ёлкина-Щукина"));
        // Empty text is stored as NULL, which reads back as an invalid QVariant.
        QTest::newRow("empty text stays empty") << "Im"
                                                << "" << en << QVariant();
        QTest::newRow("weight digit") << "Q7"
                                      << "5" << en << QVariant(5.0);
        // Zero must be stored as 0.0 and not as NULL, so that an answer worth nothing differs from
        // a question not answered.
        QTest::newRow("weight zero is a number") << "Q7"
                                                 << "0" << en << QVariant(0.0);
        // The same number, 4.5, is typed with the decimal sign of each locale and must reach the
        // file as the same value.
        QTest::newRow("decimal comma") << "Itog"
                                       << "4,5" << ru << QVariant(4.5);
        QTest::newRow("decimal point") << "Itog"
                                       << "4.5" << en << QVariant(4.5);
    }
    void setAFieldConverts() {
        QFETCH(QString, field);
        QFETCH(QString, given);
        QFETCH(QString, locale);
        QFETCH(QVariant, stored);
        // The locale has to be set before setAsString(), which is where the text is turned into a
        // number.
        QLocale::setDefault(QLocale(locale));
        auto t = journal();
        t->open();
        t->insert();
        t->fieldByName(field).setAsString(given);
        t->post();
        // The value is fetched by a query of the temporary database, past the view, so it shows
        // what was stored and not what the view remembers.
        const QVariant got =
            db->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT %1 FROM test").arg(field));
        QCOMPARE(got, stored);
    }

    void refusedValueLeavesTheField_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("given");
        // A number field refuses empty text, while a text field takes it and stores NULL.
        QTest::newRow("empty") << "en_US"
                               << "";
        QTest::newRow("letter") << "en_US"
                                << "x";
        // In the Russian locale the decimal sign is a comma, so a point makes the text no number
        // at all; it is refused and not read as 45 or 4.
        QTest::newRow("point under comma") << "ru_RU"
                                           << "4.5";
    }
    void refusedValueLeavesTheField() {
        QFETCH(QString, locale);
        QFETCH(QString, given);
        QLocale::setDefault(QLocale(locale));
        auto t = journal();
        t->open();
        appendCandidate(*t, QStringLiteral("Петров"));
        t->edit();
        // A first, valid value is set so that the test can tell a field left alone (3) from one
        // that the refused text has cleared.
        t->fieldByName(QStringLiteral("Q7")).setAsString(QStringLiteral("3"));
        QCOMPARE(errorOf([&] { t->fieldByName(QStringLiteral("Q7")).setAsString(given); }),
                 QStringLiteral("Invalid value for field 'Q7'"));
        // The refusal does not end the edit: the view stays in edit mode with the 3 still pending,
        // and the post below stores it.
        QCOMPARE(t->state(), DatasetState::Edit);
        QCOMPARE(t->fieldByName(QStringLiteral("Q7")).asFloat(), 3.0);
        t->post();
        QCOMPARE(db->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT Q7 FROM test")),
                 QVariant(3.0));
    }

    void dateKeepsTheDayAlone() {
        auto t = journal();
        t->open();
        t->insert();
        t->fieldByName(QStringLiteral("Date"))
            .setValue(QDateTime(QDate(2026, 12, 22), QTime(15, 45, 10)));
        t->post();
        // The field was given a date with a time of 15:45:10; the column holds the ISO date alone,
        // so the time is dropped before storing.
        QCOMPARE(db->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT Date FROM test")),
                 QVariant(QStringLiteral("2026-12-22")));
        // The display format is read when displayText() is called, so a change shows at once on a
        // view that is already open.
        setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(t->fieldByName(QStringLiteral("Date")).displayText(),
                 QStringLiteral("22.12.2026"));
        // The format is not tied to this view and would otherwise reach the tests that run later.
        setShortDateFormat(QString());
    }

    void postAssignsTheIdAndRepositionKeepsTheRow() {
        auto t = journal();
        t->open();
        appendCandidate(*t, QStringLiteral("Первый"));
        appendCandidate(*t, QStringLiteral("Второй"));
        // The view learns the Id that the table assigned during post(), without being reopened.
        // reposition() then has a key by which to find the same row again.
        QCOMPARE(t->fieldByName(QStringLiteral("Id")).asString(), QStringLiteral("2"));
        t->reposition();
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("Второй"));
        // Later changes go to this row, never to the first.
        t->edit();
        t->fieldByName(QStringLiteral("Q1")).setAsString(QStringLiteral("9"));
        t->post();
        // Ordering by Id fixes which value belongs to which row: the first row's Q1 is still empty
        // and the 9 went to the second.
        QCOMPARE(db->column(QStringLiteral("test.db"),
                            QStringLiteral("SELECT Q1 FROM test ORDER BY Id")),
                 (QVariantList{QVariant(), QVariant(9.0)}));
    }

    void automaticSaveOnMoving() {
        auto t = journal();
        t->open();
        appendCandidate(*t, QStringLiteral("А"));
        appendCandidate(*t, QStringLiteral("Б"));
        t->first();
        t->edit();
        t->fieldByName(QStringLiteral("Im")).setAsString(QStringLiteral("changed"));
        t->next();  // saves the change
        QCOMPARE(t->state(), DatasetState::Browse);
        // The first row is looked up by its Id because the view has already moved on to the second
        // one.
        QCOMPARE(db->scalar(QStringLiteral("test.db"),
                            QStringLiteral("SELECT Im FROM test WHERE Id = 1")),
                 QVariant("changed"));
        t->edit();
        t->prior();  // nothing set: the edit is dropped and the lock released
        QCOMPARE(t->state(), DatasetState::Browse);
        auto other = journal();
        other->open();
        // After next() the edit that was dropped was on the second row. last() brings the other
        // view to that same row, so its edit() asks for the very lock that should be free.
        other->last();
        other->edit();  // would fail if the lock were still held
        other->cancel();
        // Insert while editing saves first, too.
        t->edit();
        t->fieldByName(QStringLiteral("Im")).setAsString(QStringLiteral("again"));
        // prior() had brought the view back to the first row, so that is the row whose change must
        // be saved before the new one begins.
        t->insert();
        QCOMPARE(db->scalar(QStringLiteral("test.db"),
                            QStringLiteral("SELECT Im FROM test WHERE Id = 1")),
                 QVariant("again"));
        // Cancelling an insert discards the new row and returns to the row the view stood on
        // before it.
        t->cancel();
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("А"));
    }

    void closeDropsAPendingChange() {
        auto t = journal();
        t->open();
        appendCandidate(*t, QStringLiteral("Сидоров"));
        t->edit();
        t->fieldByName(QStringLiteral("Fam")).setAsString(QStringLiteral("Другой"));
        // Closing differs from moving: next() and insert() save a pending change, close() throws
        // it away.
        t->close();
        t->open();
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("Сидоров"));
        // The same holds for a row begun but not posted; the table still has only the one
        // candidate.
        t->insert();
        t->fieldByName(QStringLiteral("Fam")).setAsString(QStringLiteral("Новый"));
        t->close();
        QCOMPARE(db->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*) FROM test")),
                 QVariant(qint64(1)));
    }

    void editRereadsTheRow() {
        auto t = journal();
        t->open();
        appendCandidate(*t, QStringLiteral("Старое"));
        // The change goes in over another connection, so the view is not told of it and goes on
        // showing its own copy until edit().
        db->exec(QStringLiteral("test.db"), QStringLiteral("UPDATE test SET Fam = 'Новое'"));
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("Старое"));
        t->edit();
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("Новое"));
    }

    // Edit finds another writer's change or deletion of the row however the view came to hold
    // it: read, or written by its own post (one that changed a value, or one that wrote the
    // value the row already had, which commits nothing).
    void editFindsWhatOthersDidSinceTheRowWasHeld_data() {
        QTest::addColumn<QStringList>("ownAnswers");  // Q1 posted by the view, one after another
        QTest::addColumn<QString>("other");           // what another connection then runs
        QTest::addColumn<QString>("expected");        // Fam in edit mode, or the error
        const QString gone = QStringLiteral("Record was deleted by another user: table 'test.db'");
        // The list gives the values the view posts itself. In the last case the second 5 equals
        // what the row already holds. Three ways of holding the row, each with three changes by
        // others, make nine data rows.
        const std::pair<const char*, QStringList> held[] = {
            {"read", {}}, {"own post", {"7"}}, {"own post of the same value", {"5", "5"}}};
        for (const auto& [name, answers] : held) {
            const QString how = QString::fromLatin1(name);
            QTest::newRow(qPrintable(how + QStringLiteral(", changed")))
                << answers << "UPDATE test SET Fam = 'Новое'"
                << "Новое";
            QTest::newRow(qPrintable(how + QStringLiteral(", deleted")))
                << answers << "DELETE FROM test" << gone;
            // This changes the table but not the row held, so edit() must succeed and show the old
            // surname.
            QTest::newRow(qPrintable(how + QStringLiteral(", another row added")))
                << answers << "INSERT INTO test (Fam) VALUES ('Другой')"
                << "Старое";
        }
    }
    void editFindsWhatOthersDidSinceTheRowWasHeld() {
        QFETCH(QStringList, ownAnswers);
        QFETCH(QString, other);
        QFETCH(QString, expected);
        auto t = journal();
        t->open();
        appendCandidate(*t, QStringLiteral("Старое"));
        // With no answers the loop does nothing, and the row is held just as appendCandidate()
        // left it.
        for (const QString& answer : ownAnswers) {
            t->edit();
            t->fieldByName(QStringLiteral("Q1")).setAsString(answer);
            t->post();
        }
        db->exec(QStringLiteral("test.db"), other);
        const QString error = errorOf([&] { t->edit(); });
        // Only the beginning is compared, as the message may go on after the table's name. The
        // view must then be back in browse mode, with no edit begun on a row that is gone.
        if (expected.startsWith(QStringLiteral("Record was deleted"))) {
            QVERIFY2(error.startsWith(expected), qPrintable(error));
            QCOMPARE(t->state(), DatasetState::Browse);
            return;
        }
        QCOMPARE(error, QStringLiteral("<no error>"));
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), expected);
        // The other connection never touches Q1, so reading the row again must bring back the
        // view's own last answer, or nothing if it posted none.
        QCOMPARE(t->fieldByName(QStringLiteral("Q1")).asString(),
                 ownAnswers.isEmpty() ? QString() : ownAnswers.last());
        // Q2 marks the row being edited. Where another row was added the table holds two, and the
        // query below finds the right one by this value.
        t->fieldByName(QStringLiteral("Q2")).setAsString(QStringLiteral("1"));
        t->post();
        QCOMPARE(db->scalar(QStringLiteral("test.db"),
                            QStringLiteral("SELECT Fam FROM test WHERE Q2 = 1")),
                 QVariant(expected));
    }

    // Post does not read the changed row again: what Edit read under the row's lock, with the
    // change, is what the table holds, another program's earlier change included.
    void postKeepsTheRowAsStored() {
        auto t = journal();
        t->open();
        appendCandidate(*t, QStringLiteral("Старое"));
        // The view read the row before this change, so its copy of Im is still empty. If edit()
        // kept that copy, the post could put the empty value back over the other program's text.
        db->exec(QStringLiteral("test.db"), QStringLiteral("UPDATE test SET Im = 'Чужое'"));
        t->edit();
        t->fieldByName(QStringLiteral("Q7")).setAsString(QStringLiteral("4"));
        t->post();
        QCOMPARE(t->fieldByName(QStringLiteral("Im")).asString(), QStringLiteral("Чужое"));
        QCOMPARE(t->fieldByName(QStringLiteral("Q7")).asString(), QStringLiteral("4"));
        // Q7 is the only answer given, so the sum is 4; the calculated field has to be right after
        // the post as well, though the row is not read again.
        QCOMPARE(t->fieldByName(QStringLiteral("ball")).asFloat(), 4.0);
        QCOMPARE(db->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT Im FROM test")),
                 QVariant(QStringLiteral("Чужое")));
    }

    void editOnAnEmptyViewBeginsANewRow() {
        auto t = questions();
        t->open();
        // There is no row to edit, so edit() acts as insert() and the state is Insert, not Edit.
        t->edit();
        QCOMPARE(t->state(), DatasetState::Insert);
        t->fieldByName(QStringLiteral("Q")).setAsString(QStringLiteral("Новый вопрос"));
        // Nom is refused because questions() marks it read-only in the view; this holds for a new
        // row too and leaves the insert in progress.
        QCOMPARE(errorOf([&] {
                     t->fieldByName(QStringLiteral("Nom")).setAsString(QStringLiteral("3"));
                 }),
                 QStringLiteral("Field 'Nom' cannot be modified"));
        t->post();
        // The post still succeeds without a number: Nom stays NULL, and the Id, also read-only in
        // the view, is assigned by the table.
        QCOMPARE(
            db->scalar(QStringLiteral("que.db"),
                       QStringLiteral("SELECT COUNT(*) FROM que WHERE Nom IS NULL AND Id = 1")),
            QVariant(qint64(1)));
    }

    void weightsStayTexts() {
        db->addQuestion(1, QStringLiteral("5"), QStringLiteral("0"), QString());
        auto t = questions();
        t->open();
        t->edit();
        // The field holds one character, so the second 7 is cut off.
        t->fieldByName(QStringLiteral("B2")).setAsString(QStringLiteral("77"));  // one character
        t->fieldByName(QStringLiteral("B3")).setAsString(QString());
        t->post();
        // Joining the two texts checks both at once: B1 is the untouched "5" and B2 the shortened
        // "7", which gives "57".
        QCOMPARE(db->scalar(QStringLiteral("que.db"), QStringLiteral("SELECT B1 || B2 FROM que")),
                 QVariant(QStringLiteral("57")));
        if (!db->onServer())  // a digit in a file keeps its text affinity
            QCOMPARE(
                db->scalar(QStringLiteral("que.db"), QStringLiteral("SELECT typeof(B1) FROM que")),
                QVariant(QStringLiteral("text")));
        QVERIFY(t->fieldByName(QStringLiteral("B3")).isNull());
    }

    void readOnlyTableRefusesChanges() {
        if (db->onServer()) QSKIP("about table files");
        db->addQuestion(1, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
        if (::geteuid() == 0)
            QSKIP("root may write any file (the lock tests cover it with another user)");
        // Taking away the owner's write permission must not stop the view from opening and
        // reading; it only makes canModify() false and edit() fail.
        QFile::setPermissions(db->filePath(QStringLiteral("que.db")),
                              QFile::ReadOwner | QFile::ReadGroup);
        auto t = questions();
        t->open();
        QCOMPARE(t->fieldByName(QStringLiteral("Nom")).asString(), QStringLiteral("1"));
        QVERIFY(!t->canModify());
        QCOMPARE(errorOf([&] { t->edit(); }),
                 QStringLiteral("Table1: Cannot modify a read-only dataset"));
    }

    void readOnlyViewRefusesChanges() {
        auto t = questions();
        // Here the table itself can be written and the restriction belongs to the view. The bank
        // is empty, where edit() would otherwise begin a new row, so that way in must be closed as
        // well.
        t->setReadOnly(true);
        t->open();
        QCOMPARE(errorOf([&] { t->edit(); }),
                 QStringLiteral("Table1: Cannot modify a read-only dataset"));
        QCOMPARE(errorOf([&] { t->insert(); }),
                 QStringLiteral("Table1: Cannot modify a read-only dataset"));
    }

    void calculatedFieldFollowsTheRow() {
        auto t = journal();
        t->open();
        t->insert();
        QVERIFY(t->fieldByName(QStringLiteral("ball")).isNull());  // nothing calculated yet
        // Setting any field runs the calculation, even one the sum does not use. With every answer
        // empty it gives 0, no longer null.
        t->fieldByName(QStringLiteral("Fam")).setAsString(QStringLiteral("Х"));
        QCOMPARE(t->fieldByName(QStringLiteral("ball")).displayText(), QStringLiteral("0"));
        t->post();
        // Posted one by one, the answers add up to 1 + 0 + 2 = 3, so the sum has to follow the row
        // through several edits.
        const QList<std::pair<int, QString>> answers{{1, "1"}, {2, "0"}, {3, "2"}};
        for (const auto& [n, w] : answers) {
            t->edit();
            t->fieldByName(QStringLiteral("Q%1").arg(n)).setAsString(w);
            t->post();
        }
        QCOMPARE(t->fieldByName(QStringLiteral("ball")).displayText(), QStringLiteral("3"));
        // The spy is attached only now, so it counts the signals of the following edit and none
        // from the posts above.
        QSignalSpy changed(t.get(), &Dataset::fieldChanged);
        t->edit();
        t->fieldByName(QStringLiteral("Q4")).setAsString(QStringLiteral("9"));
        // The sum is already 3 + 9 = 12 while the change is still pending; it does not wait for
        // the post.
        QCOMPARE(t->fieldByName(QStringLiteral("ball")).asFloat(), 12.0);
        QVERIFY(changed.count() >= 2);  // Q4 and ball
    }

    // A control that follows the mode reads the calculated field the moment edit mode begins.
    void enteringEditShowsTheCalculatedFieldsAtOnce() {
        QStringList seen;  // outlives the table, which still changes mode as it closes
        auto t = journal();
        t->open();
        appendCandidate(*t, QStringLiteral("Х"));
        t->edit();
        t->fieldByName(QStringLiteral("Q1")).setAsString(QStringLiteral("4"));
        t->post();
        // Connected only after the first edit and post, so their changes of mode are not recorded.
        connect(t.get(), &Dataset::stateChanged, this,
                [&] { seen << t->fieldByName(QStringLiteral("ball")).displayText(); });
        t->edit();
        // Exactly one entry means that edit() announced the new mode once, and the 4 means that
        // the sum was calculated before the announcement.
        QCOMPARE(seen, QStringList{QStringLiteral("4")});
        t->cancel();
    }

    // A calculation that fails as edit begins leaves the view in browse mode, the row unlocked.
    void failedCalculationAtEditLeavesTheRowFree() {
        auto t = journal();
        t->open();
        appendCandidate(*t, QStringLiteral("Х"));
        bool fail = true;
        // Replaces the handler set by journal(), and only after the row is posted, since setting
        // its surname would already have run the failing calculation.
        t->setOnCalcFields([&fail](Dataset&) {
            if (fail) throw DatabaseError(ErrorKind::Engine, QStringLiteral("calculation failed"));
        });
        // The handler's own error comes out of edit() unchanged, and the view is put back to
        // browse mode with its row still readable.
        QCOMPARE(errorOf([&] { t->edit(); }), QStringLiteral("calculation failed"));
        QCOMPARE(t->state(), DatasetState::Browse);
        QCOMPARE(t->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("Х"));
        fail = false;
        // This view has the ordinary handler from journal(), so its edit() does not meet the
        // failing calculation and tests the lock alone.
        auto other = journal();
        other->open();
        other->last();
        other->edit();  // not locked by the failed edit
        other->cancel();
    }

    void sameTableWhateverTheLetterCase() {
        auto lower = journal(QStringLiteral("test.db"));
        lower->open();
        appendCandidate(*lower, QStringLiteral("Один"));
        // Both views are open at the same time, so the differently written name must lead to the
        // same table and show the row posted through the first.
        auto upper = journal(QStringLiteral("test.DB"));
        upper->open();
        QCOMPARE(upper->fieldByName(QStringLiteral("Fam")).asString(), QStringLiteral("Один"));
    }

    void emptyingKeepsIdsUnique() {
        auto t = journal();
        t->open();
        appendCandidate(*t, QStringLiteral("Раз"));
        appendCandidate(*t, QStringLiteral("Два"));
        // A table open in any view cannot be emptied, so this one is closed first and opened again
        // afterwards.
        t->close();
        auto t2 = tableView(QStringLiteral("test.DB"));
        t2->emptyTable();
        t->open();
        QVERIFY(t->isEmpty());
        appendCandidate(*t, QStringLiteral("Три"));
        // The two deleted rows had Ids 1 and 2. Numbering goes on from there instead of starting
        // at 1 again, so an Id is not given to a second candidate.
        QCOMPARE(t->fieldByName(QStringLiteral("Id")).asString(), QStringLiteral("3"));
    }

    void twoViewsInOneProcess() {
        db->addQuestion(1, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
        auto a = questions();
        auto b = questions();
        a->open();
        b->open();
        // The lock is taken by edit(), not by the first change of a field, and it holds against
        // another view of the same process too.
        a->edit();
        const QString locked = errorOf([&] { b->edit(); });
        QVERIFY2(locked.startsWith(QStringLiteral("Record locked by another user")),
                 qPrintable(locked));
        // A view that was refused the lock stays in browse mode and can simply try again once the
        // other has cancelled.
        QCOMPARE(b->state(), DatasetState::Browse);
        a->cancel();
        b->edit();
        QCOMPARE(b->state(), DatasetState::Edit);
        // While any view has the journal open, nobody can empty it.
        auto j = journal();
        // Opening the view is enough to prevent emptying; it has no edit in progress. The question
        // views still open above belong to another table and do not matter.
        j->open();
        auto empty = tableView(QStringLiteral("test.db"));
        QVERIFY(
            errorOf([&] { empty->emptyTable(); }).contains(QStringLiteral("cannot be emptied")));
        j->close();
        // The same view, refused a moment ago, now succeeds; an error here would leave the test as
        // an exception and fail it.
        empty->emptyTable();
    }
};

QTEST_GUILESS_MAIN(DatasetTest)
#include "tst_dataset.moc"
