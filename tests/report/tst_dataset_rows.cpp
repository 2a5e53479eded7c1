// Reading a view's rows for a report: the results sheet's query on a real journal file.
#include "database/database.h"
#include "report/dataset_rows.h"
#include "report/sheet_layout.h"
#include "tests/report/results_sheet_fixture.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_database.h"
#include "tests/support/views.h"

#include <QtTest>

using namespace zachet;
using zachet::testing::errorOf;

namespace {

// The rows reach the report in the order this ORDER BY gives. Date is quoted because it is also an
// SQL keyword.
const QStringList kSheetSql{QStringLiteral("SELECT Test.Fam, Test.Im, Test.Otch, Test.Grupp, "
                                           "Test.\"Date\", Test.Summ, Test.Itog, Test.Prim"),
                            QStringLiteral("FROM \"test.DB\" Test"),
                            QStringLiteral("ORDER BY Test.Fam")};

}  // namespace

class DatasetRowsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::TempDatabase> db;
    // The query reads from the database's files, so it must go first; members are destroyed in
    // reverse order, which gives the same result as cleanup(). The member named db does not hide
    // the namespace here, since a name before "::" is looked up among namespaces and types alone.
    std::unique_ptr<db::Query> query;

    // Closing first lets a test call this whatever state the view is in, and opening again picks
    // up rows inserted since.
    void runQuery() {
        query->close();
        query->prepare();
        query->open();
    }

private slots:
    void init() {
        // The default locale belongs to the whole process and supplies the decimal comma in "4,5";
        // cleanup() sets it back to the C locale.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        db::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
        db = std::make_unique<testing::TempDatabase>(QStringList{QStringLiteral("test.db")});
        query = testing::queryView(kSheetSql, QStringLiteral("Q46"));
    }
    void cleanup() {
        query.reset();
        db.reset();
        QLocale::setDefault(QLocale::c());
    }

    void readsDisplayTextsInTheQueryOrder() {
        // The rows go in out of order, and one has NULL in five fields, among them the date and
        // the numbers. An expected row that matches thus shows both the sorting and the empty
        // texts.
        db->exec(QStringLiteral("test.db"),
                 QStringLiteral(
                     "INSERT INTO test (Fam, Im, Otch, Grupp, Date, Summ, Itog, Prim) VALUES "
                     "('Сидоров', 'Олег', 'Ильич', '103', '2024-05-16', 4.5, 3, 'удовл.'),"
                     "('Алексеев', 'Иван', 'Петрович', '101', '2024-05-15', 37, 5, 'отлично'),"
                     "('Ёлкин', 'Пётр', NULL, '102', NULL, NULL, NULL, NULL)"));
        runQuery();
        const report::ReportDefinition def = testing::resultsSheetDefinition();
        const report::TableRows rows = report::readDatasetRows(*query, def.fieldNames());
        QCOMPARE(rows.rowCount(), 3);
        const QStringList fields = testing::resultsSheetColumns();
        auto row = [&](int i) {
            QStringList texts;
            for (const QString& f : fields) texts.append(rows.text(i, f));
            return texts;
        };
        QCOMPARE(row(0), (QStringList{"Алексеев", "Иван", "Петрович", "101", "15.05.2024", "37",
                                      "5", "отлично"}));
        // Ё sorts beside Е, before С; its empty values stay empty.
        QCOMPARE(row(1), (QStringList{"Ёлкин", "Пётр", "", "102", "", "", "", ""}));
        // The number 4.5 comes back as "4,5": the reader takes the text a user would see, not the
        // stored value.
        QCOMPARE(row(2), (QStringList{"Сидоров", "Олег", "Ильич", "103", "16.05.2024", "4,5", "3",
                                      "удовл."}));

        // The rows outlive the view: a sheet can be laid out again after it has moved on.
        query->close();
        // The view is already closed, so the layout can use nothing but the texts copied into
        // `rows`.
        const report::LaidOutSheet sheet = report::layOutSheet(def, rows, QDate(2024, 5, 20));
        QCOMPARE(sheet.pages.size(), 1);
        // "summ" in lower case finds the column asked for as "Summ": field names are matched
        // without regard to case.
        QCOMPARE(rows.text(2, QStringLiteral("summ")), QStringLiteral("4,5"));
    }

    void anEmptyJournalGivesNoRows() {
        runQuery();
        // An open view with no records is a valid source and must not raise an error.
        QCOMPARE(report::readDatasetRows(*query, testing::resultsSheetColumns()).rowCount(), 0);
    }

    // The errors come through unchanged, with the name Q46 that init() gave the view in front. The
    // second case asks for no fields at all, so the closed view must be noticed even when there is
    // nothing to look up.
    void aMissingFieldOrAClosedViewIsTheViewsOwnError() {
        runQuery();
        QCOMPARE(
            errorOf([&] {
                report::readDatasetRows(*query, {QStringLiteral("Fam"), QStringLiteral("Ball")});
            }),
            QStringLiteral("Q46: Field 'Ball' not found"));
        query->close();
        QCOMPARE(errorOf([&] { report::readDatasetRows(*query, {}); }),
                 QStringLiteral("Q46: Cannot perform this operation on a closed dataset"));
    }
};

QTEST_GUILESS_MAIN(DatasetRowsTest)
#include "tst_dataset_rows.moc"
