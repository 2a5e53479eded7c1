// Whole-table work through the admin face of the engine: rows written with their own Ids, in
// one transaction, only while nobody has the table open; and read back as they were written.
#include "database/database.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_database.h"

#include <QtTest>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::TempDatabase;

namespace {

// A journal row with the given Id and surname; every other field empty but the date and Q1.
QVariantList journalRow(qint64 id, const QString& surname) {
    // Each element starts as an invalid QVariant, which stands for an empty field both when the
    // row is written and when it is read back. The list needs one value for each field, since
    // appendRows() refuses a row of another length.
    QVariantList row(resultsJournalTable().fields.size());
    row[0] = id;
    row[1] = surname;
    // These positions follow the order of fields in resultsJournalTable(): the date is at 5 and Q1
    // at 6. A field put in before them would shift both.
    row[5] = QDate(2026, 12, 22);
    row[6] = 7.0;
    return row;
}

// Takes the Id from the first value of each row and keeps the order of the rows, so a comparison
// also checks the order in which they were read.
QList<qint64> ids(const QList<QVariantList>& rows) {
    QList<qint64> result;
    for (const QVariantList& r : rows) result << r.at(0).toLongLong();
    return result;
}

}  // namespace

// Every test makes its own TempDatabase before it opens the alias, so the exact rows, counts and
// Ids expected below start from a known state.
class DatabaseAdminTest : public QObject {
    Q_OBJECT
private slots:
    void appendKeepsIdsAndNewRowsComeAfterThem() {
        TempDatabase temp;
        auto db = Database::openAlias(QStringLiteral("db"));
        db->appendRows(resultsJournalTable(),
                       {journalRow(40, QStringLiteral("Ёлкин")), journalRow(7, "Петров")});
        // The rows went in as 40, then 7, and come back by Id as 7, 40; that is why the row with
        // Id 40 is compared at position 1.
        const QList<QVariantList> rows = db->readRows(resultsJournalTable());
        QCOMPARE(ids(rows), (QList<qint64>{7, 40}));
        QCOMPARE(rows.at(1), journalRow(40, QStringLiteral("Ёлкин")));

        // A row the programs add later gets an Id after every restored one.
        auto view = db->view(resultsJournalTable());
        view->open();
        view->insert();
        view->fieldByName(QStringLiteral("Fam")).setAsString(QStringLiteral("Новый"));
        view->post();
        // The next Id is one above the highest in the table (40 + 1), not one above the row
        // written last, which would give 8.
        QCOMPARE(view->fieldByName(QStringLiteral("Id")).value().toLongLong(), 41);
    }

    // Each data row names one way to spoil the write and a part of the message it must give. The
    // "duplicate" case needs no special step, because the rows are built with Id 3 already
    // repeated.
    void refusedWritesChangeNothing_data() {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("expected");
        QTest::newRow("an Id already present") << "duplicate"
                                               << "already has a row with Id 3";
        QTest::newRow("a text longer than its field") << "long"
                                                      << "longer than 25 characters";
        QTest::newRow("the table open in a view") << "open"
                                                  << "is open in another program";
        QTest::newRow("a row with too few values") << "short"
                                                   << "58 values for 59 fields";
    }
    void refusedWritesChangeNothing() {
        QFETCH(QString, refusal);
        QFETCH(QString, expected);
        TempDatabase temp;
        auto db = Database::openAlias(QStringLiteral("db"));
        db->appendRows(resultsJournalTable(), {journalRow(3, "Иванов")});

        // The first row is good and only the second is spoiled. If the rows were not written in
        // one transaction, the row with Id 10 would remain and the last comparison would fail.
        QList<QVariantList> rows{journalRow(10, "Сидоров"), journalRow(3, "Другой")};
        if (refusal == QLatin1String("long")) rows[1] = journalRow(11, QString(26, QChar(u'Ж')));
        if (refusal == QLatin1String("short")) rows[1].removeLast();
        // The view is made in every case but opened in one only; closing it later does nothing in
        // the others.
        auto holder = db->view(resultsJournalTable());
        if (refusal == QLatin1String("open")) holder->open();

        const QString message = errorOf([&] { db->appendRows(resultsJournalTable(), rows); });
        QVERIFY2(message.contains(expected), qPrintable(message));
        holder->close();
        QCOMPARE(db->readRows(resultsJournalTable()),
                 (QList<QVariantList>{journalRow(3, "Иванов")}));
    }

    void replaceDeletesEveryRowInTheSameWrite() {
        TempDatabase temp;
        auto db = Database::openAlias(QStringLiteral("db"));
        db->appendRows(resultsJournalTable(), {journalRow(1, "А"), journalRow(2, "Б")});
        // Id 2 belongs to an old row and to the new one, so the write succeeds only if the old
        // rows are deleted before the new one is inserted.
        db->replaceRows(resultsJournalTable(), {journalRow(2, "В")});
        QCOMPARE(db->readRows(resultsJournalTable()), (QList<QVariantList>{journalRow(2, "В")}));
        QCOMPARE(db->rowCount(QStringLiteral("test.DB")), 1);
    }

    // The test program reads one question at a time by its number: a bank the engine makes is
    // indexed by it, and still reads as it was written.
    void aBankTheEngineMakesIsIndexedByTheQuestionNumber() {
        TempDatabase temp(QStringList{});
        auto db = Database::openAlias(QStringLiteral("db"));
        db->createTable(questionBankTable());
        const QString indexed =
            temp.onServer() ? QStringLiteral(
                                  "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON "
                                  "a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                                  "WHERE i.indrelid = 'que'::regclass AND NOT i.indisprimary")
                            : QStringLiteral(
                                  "SELECT ii.name FROM pragma_index_list('que') AS il, "
                                  "pragma_index_info(il.name) AS ii");
        // The query gives one row per indexed column, so a size of 1 means a single index on a
        // single column. The name is lowered because PostgreSQL folds unquoted names to lower
        // case.
        QCOMPARE(temp.column(QStringLiteral("que.db"), indexed).size(), 1);
        QCOMPARE(temp.column(QStringLiteral("que.db"), indexed).first().toString().toLower(),
                 QStringLiteral("nom"));

        temp.addQuestions(3);
        Query q;
        q.setDatabaseName(QStringLiteral("db"));
        q.setSql({QStringLiteral("SELECT Nom, B2 FROM \"que.db\" WHERE Nom = 2")});
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("Nom")).asFloat(), 2.0);
        // eof() turns true when a move past the last row is tried, so one next() reaching it
        // proves that the condition found a single row.
        q.next();
        QVERIFY(q.eof());
    }

    // What `check` opens: nothing it reaches can change, on a directory or on a server.
    void aReadOnlyDatabaseChangesNothing() {
        TempDatabase temp;
        // The row gives edit() something to refuse, and the count of 1 at the end shows that
        // nothing was added to it and nothing was emptied.
        temp.exec(QStringLiteral("test.db"), QStringLiteral("INSERT INTO test (Fam) VALUES ('Я')"));
        auto db = Database::openAlias(QStringLiteral("db"), Database::Access::ReadOnly);
        auto view = db->view(resultsJournalTable());
        view->open();
        QCOMPARE(errorOf([&] { view->edit(); }),
                 QStringLiteral("Cannot modify a read-only dataset"));
        // Whole-table work is also refused while a view has the table open. Closing first leaves
        // read-only access as the reason for the refusals that follow.
        view->close();
        const QString readOnly = QStringLiteral("open only for reading");
        QVERIFY(errorOf([&] {
                    db->appendRows(resultsJournalTable(), {journalRow(9, "Ж")});
                }).contains(readOnly));
        // This Table is not made by db->view(); it knows the database by its name alone, and the
        // read-only access must hold for it too.
        Table journal;
        journal.setDatabaseName(db->databaseName());
        journal.setTableName(QStringLiteral("test.db"));
        QVERIFY(errorOf([&] { journal.emptyTable(); }).contains(readOnly));
        QVERIFY(errorOf([&] { journal.archiveAndEmptyTable(); }).contains(readOnly));
        QCOMPARE(db->rowCount(QStringLiteral("test.db")), 1);
    }

    void inUseFollowsTheViewsOfThisAndOtherPrograms() {
        TempDatabase temp;
        auto db = Database::openAlias(QStringLiteral("db"));
        // An open database does not count as use of its tables; an open view does, and use ends
        // with close() although the view object lives on.
        QVERIFY(!db->isInUse(QStringLiteral("test.db")));
        auto view = db->view(resultsJournalTable());
        view->open();
        QVERIFY(db->isInUse(QStringLiteral("test.db")));
        view->close();
        QVERIFY(!db->isInUse(QStringLiteral("test.db")));
    }
};

QTEST_GUILESS_MAIN(DatabaseAdminTest)
#include "tst_database_admin.moc"
