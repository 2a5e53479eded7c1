// What a table file does for the writes of an answer, counted: the statements it compiles and
// the rows it reads (sqlite_table.h's counts). What each operation stores is tested with the
// views themselves; here, that a write prepared ahead compiles nothing, and that Edit reads the
// row again exactly when somebody may have written it since it was read.
#include "database/database.h"
#include "database/storage/files/sqlite_file.h"
#include "tests/support/temp_database.h"
#include "tests/support/views.h"

#include <QtTest>
#include <functional>
#include <memory>

using namespace zachet::db;
using zachet::testing::tableView;
using zachet::testing::TempDatabase;

namespace {

std::unique_ptr<Table> journal() {
    auto t = tableView(QStringLiteral("test.db"), QStringLiteral("Table1"));
    t->setIndexFieldNames(QStringLiteral("Id"));
    t->open();
    return t;
}

void answer(Table& t, int n, const QString& weight) {
    t.edit();
    t.fieldByName(QStringLiteral("Q%1").arg(n)).setAsString(weight);
    t.post();
}

// What happens between a view's taking the row and its next Edit, as a table's data column.
using Meanwhile = std::function<void(Table& view, const TempDatabase& db)>;

}  // namespace

Q_DECLARE_METATYPE(Meanwhile)

class FileWorkTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDatabase> db;
private slots:
    void init() { db = std::make_unique<TempDatabase>(); }
    void cleanup() { db.reset(); }

    void preparedWritesCompileNothing() {
        auto t = journal();
        t->insert();
        t->post();
        t->prepareWrites();
        const qint64 before = fileWorkCounts().statementsPrepared;
        for (int n = 1; n <= kQuestionCount; ++n) answer(*t, n, QStringLiteral("1"));
        QCOMPARE(fileWorkCounts().statementsPrepared, before);
        // A write of two fields is another statement, compiled once and kept.
        for (int i = 0; i < 2; ++i) {
            t->edit();
            t->fieldByName(QStringLiteral("Summ")).setAsString(QStringLiteral("50"));
            t->fieldByName(QStringLiteral("Itog")).setAsString(QStringLiteral("5"));
            t->post();
        }
        QCOMPARE(fileWorkCounts().statementsPrepared, before + 1);
        QCOMPARE(db->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT Q50 FROM test")),
                 QVariant(1.0));
    }

    void editReadsTheRowAgainOnlyWhenItMayHaveChanged_data() {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<int>("reads");  // by the next Edit
        const auto nothing = [](Table&, const TempDatabase&) {};
        QTest::newRow("the view's own post") << Meanwhile(nothing) << 0;
        QTest::newRow("the row read again")
            << Meanwhile([](Table& t, const TempDatabase&) { t.first(); }) << 0;
        QTest::newRow("another connection writes another row")
            << Meanwhile([](Table&, const TempDatabase& d) {
                   d.exec(QStringLiteral("test.db"),
                          QStringLiteral("INSERT INTO test (Id, Fam) VALUES (7, 'Другой')"));
               })
            << 1;
        QTest::newRow("another view of this process writes")
            << Meanwhile([](Table&, const TempDatabase&) {
                   auto other = journal();
                   other->insert();
                   other->post();
               })
            << 1;
        QTest::newRow("the view adds a row and comes back")
            << Meanwhile([](Table& t, const TempDatabase&) {
                   t.insert();
                   t.post();
                   t.first();
               })
            << 0;
        // Nothing is committed then, so the stamp tells nothing about the write.
        QTest::newRow("the view's post of the value the row had")
            << Meanwhile([](Table& t, const TempDatabase&) { answer(t, 1, QStringLiteral("3")); })
            << 1;
    }
    void editReadsTheRowAgainOnlyWhenItMayHaveChanged() {
        QFETCH(Meanwhile, meanwhile);
        QFETCH(int, reads);
        auto t = journal();
        t->insert();
        t->post();
        answer(*t, 1, QStringLiteral("3"));
        meanwhile(*t, *db);
        const qint64 before = fileWorkCounts().rowsRead;
        t->edit();
        QCOMPARE(fileWorkCounts().rowsRead - before, qint64(reads));
        t->cancel();
    }
};

QTEST_GUILESS_MAIN(FileWorkTest)
#include "tst_file_work.moc"
