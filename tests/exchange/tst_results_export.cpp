// The results spreadsheet: the CSV's bytes as a Russian-locale spreadsheet wants them, the
// sheet's order, and LibreOffice reading the CSV and the workbook back cell by cell.

#include "database/database.h"
#include "exchange/csv_format.h"
#include "exchange/exchange_error.h"
#include "exchange/results_export.h"
#include "exchange/xlsx_book.h"
#include "exchange/xlsx_library.h"
#include "libreoffice.h"
#include "tests/support/temp_database.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zachet;
using namespace zachet::exchange;
using zachet::testing::throughLibreOffice;

namespace {

// Begins with "=" and holds both semicolons and double quotes, so a single value exercises the
// formula guard, the field quoting and the doubling of inner quotes.
const QString kFormula = QStringLiteral("=HYPERLINK(\"x.ru\";\"y\")");

// A journal row: Id, names, group and date, the first weights, score, grade, grade text.
QVariantList journalRow(qint64 id, const QString& fam, const QString& im, const QString& otch,
                        const QDate& date, const QList<double>& weights, double summ,
                        const QVariant& itog, const QString& prim) {
    // The fields follow the journal table's order: these six come first, then one weight for each
    // question, then score, grade and grade text.
    QVariantList row{id, fam, im, otch, QStringLiteral("11-Б"), date};
    // Weights fill the row from Q1 on, and the questions past the end of the list become null,
    // which differs from a weight of 0. {9, 4.5} gives Q1 = 9, Q2 = 4.5 and Q3 to Q50 null.
    for (int n = 0; n < db::kQuestionCount; ++n)
        row << (n < weights.size() ? QVariant(weights.at(n)) : QVariant());
    // A null `itog` stands for a result without a grade; it still takes its place, so the grade
    // text stays in the last column.
    row << summ << itog << prim;
    return row;
}

}  // namespace

// Checks the export at three levels: the exact CSV bytes, the guard function by itself, and what
// LibreOffice makes of the written files. init() gives each test, and each data row of a test, its
// own database with the same three results. m_work lives as long as the test object, so the tests
// share that folder and keep apart by file name.
class TestResultsExport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void csvBytesSuitARussianSpreadsheet();
    void rowsComeInTheSheetsOrder();
    void formulaGuardRoundTrips_data();
    void formulaGuardRoundTrips();
    void libreOfficeSeesTheColumns();
    void libreOfficeReadsTheWorkbook();
    void unwritableFileIsNamed();
    void workbookGivenUpLeavesNothing();
    void unloadableExcelLibraryIsNamed_data();
    void unloadableExcelLibraryIsNamed();

private:
    // Reads through the alias db, which points at the database made by init(), and reads afresh on
    // each call.
    ResultsSheet sheet() const { return readResultsSheet(QStringLiteral("db")); }

    std::unique_ptr<testing::TempDatabase> m_db;
    QTemporaryDir m_work;
};

void TestResultsExport::init() {
    m_db = std::make_unique<testing::TempDatabase>();
    QVERIFY(m_db->isValid());
    auto database = db::Database::openDirectory(m_db->path());
    // The three rows are appended as 3, 7, 5, which is not the sheet's order. Row 3 has a formula,
    // quotes with a semicolon, and a leading minus; row 7 has a line break, a leading "@", a
    // weight of 0 and no grade; row 5 has no patronymic and no weights.
    database->appendRows(
        db::resultsJournalTable(),
        {journalRow(3, kFormula, QStringLiteral("Анна;\"Мария\""), QStringLiteral("-1+2"),
                    QDate(2026, 12, 1), {9, 4.5}, 13.5, 5, QStringLiteral("отлично")),
         journalRow(7, QStringLiteral("Ёлкин"), QStringLiteral("Иван\nПётр"),
                    QStringLiteral("@SUM"), QDate(2026, 12, 2), {0}, 0, QVariant(), QString()),
         journalRow(5, QStringLiteral("Елизаров"), QStringLiteral("Олег"), QString(),
                    QDate(2026, 12, 3), {}, 0, 2, QStringLiteral("неудовлетворительно"))});
}

// The old database has to go before init() makes the next one. The assignment there would
// construct the new one first and destroy the old one after it, and a TempDatabase's end puts the
// engine configuration back.
void TestResultsExport::cleanup() { m_db.reset(); }

void TestResultsExport::csvBytesSuitARussianSpreadsheet() {
    const QByteArray bytes = resultsCsv(sheet());
    // The file opens with the UTF-8 byte order mark, by which a spreadsheet recognises the
    // encoding of the Cyrillic headings, and the heading row follows at once.
    QVERIFY(
        bytes.startsWith("\xEF\xBB\xBF"
                         "Id;Фамилия;Имя;Отчество;Группа;Дата;Q1;Q2;"));
    // Excel reads a leading "sep=" line as an instruction, while other readers would show it as a
    // row of data.
    QVERIFY(!bytes.contains("sep="));
    QVERIFY(bytes.contains(";Q50;Баллы;Оценка;Текст оценки\r\n"));
    // Each empty field adds just the semicolon before it, so Q3 to Q50 make 48 of them. The next
    // semicolon, before 13,5, belongs to the score.
    QString blanks;  // Q3..Q50 left empty
    for (int n = 3; n <= db::kQuestionCount; ++n) blanks += QLatin1Char(';');
    // The surname gets the guarding apostrophe first and is then quoted, because it holds
    // semicolons and quotes; "-1+2" gets the apostrophe alone, as nothing in it needs quoting.
    // Numbers carry a decimal comma, and the whole weight 9 has no fraction.
    const QByteArray first =
        (QStringLiteral("3;\"'=HYPERLINK(\"\"x.ru\"\";\"\"y\"\")\";\"Анна;\"\"Мария\"\"\";"
                        "'-1+2;11-Б;01.12.2026;9;4,5") +
         blanks + QStringLiteral(";13,5;5;отлично\r\n"))
            .toUtf8();
    // The CRLF put in front ties the match to the start of a row, and the one ending `first` ties
    // it to the row's end, so no extra field can slip in on either side.
    QVERIFY2(bytes.contains("\r\n" + first), bytes.constData());
    // A line break inside a field is quoted and stays a bare LF; rows end in CRLF.
    QVERIFY(bytes.contains("\r\n7;Ёлкин;\"Иван\nПётр\";'@SUM;11-Б;02.12.2026;0;"));
    // One heading row and three results make four row ends; the bare LF inside "Иван\nПётр" does
    // not count.
    QCOMPARE(bytes.count("\r\n"), 4);
    QVERIFY(!bytes.endsWith("\r\n\r\n"));
}

void TestResultsExport::rowsComeInTheSheetsOrder() {
    QList<qint64> ids;
    // The loop binds to a member of the temporary sheet, which keeps the temporary alive until the
    // loop ends. The first field of a row is its Id.
    for (const QVariantList& row : sheet().rows) ids << row.front().toLongLong();
    // "=" before letters; Е and Ё side by side, so Елизаров before Ёлкин.
    QCOMPARE(ids, (QList<qint64>{3, 5, 7}));
}

// Each row gives a text and the form the guard must write for it. The test then runs once per row
// and checks both directions.
void TestResultsExport::formulaGuardRoundTrips_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("equals") << "=1+1"
                            << "'=1+1";
    QTest::newRow("plus") << "+7 999"
                          << "'+7 999";
    QTest::newRow("minus") << "-5"
                           << "'-5";
    QTest::newRow("at") << "@a"
                        << "'@a";
    // A tab in front of the formula does not hide it: the guard goes before the tab, and the tab
    // itself is kept.
    QTest::newRow("tab") << "\t=1+1"
                         << "'\t=1+1";
    QTest::newRow("carriage return") << "\r=1+1"
                                     << "'\r=1+1";
    // The guard must add a second apostrophe here. If "'=1" were written as it stands, reading it
    // back would strip its own apostrophe and return "=1".
    QTest::newRow("apostrophe before a formula") << "'=1"
                                                 << "''=1";
    // With no formula sign after the apostrophe, nothing is added on writing, and so nothing may
    // be removed on reading.
    QTest::newRow("plain apostrophe stays") << "'так"
                                            << "'так";
    QTest::newRow("plain") << "Иванов"
                           << "Иванов";
    QTest::newRow("empty") << ""
                           << "";
}

void TestResultsExport::formulaGuardRoundTrips() {
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(csv::guardText(text), written);
    // The way back matters as much: a guard that altered ordinary text, or could not be undone,
    // would change names when a file is read in again.
    QCOMPARE(csv::unguardText(written), text);
}

void TestResultsExport::libreOfficeSeesTheColumns() {
    const QString path = m_work.filePath(QStringLiteral("results.csv"));
    writeResults(path, sheet(), SheetFormat::Csv);
    // The control: this reading does run a formula left bare.
    const QString control = m_work.filePath(QStringLiteral("control.csv"));
    // csv::write is called directly with "=1+1", so the cell reaches the file without an
    // apostrophe. If LibreOffice did not calculate it, the checks on the guarded cells below would
    // prove nothing.
    QFile c(control);
    QVERIFY(c.open(QIODevice::WriteOnly));
    c.write(csv::write({{QStringLiteral("a")}, {QStringLiteral("=1+1")}}));
    // Closing flushes the buffered bytes, which LibreOffice must find on disk.
    c.close();
    const auto controlCells = throughLibreOffice(control, m_work);
    QVERIFY(!controlCells.isEmpty());
    // value() yields an empty default for a missing row or cell, so a short answer fails the
    // comparison instead of indexing out of range.
    QCOMPARE(controlCells.value(1).value(0), QStringLiteral("2"));

    const QList<QStringList> cells = throughLibreOffice(path, m_work);
    // Still four rows, so the line break inside a name did not split its record. A failed QCOMPARE
    // leaves the test, which also keeps the indexing below within range.
    QCOMPARE(cells.size(), 4);
    // Six leading columns, 50 questions and three closing ones make 59. Question n is at index 5 +
    // n: Q2 at 7, Q50 at 55, and the score follows at 56.
    QCOMPARE(cells[0].size(), 59);
    QCOMPARE(cells[0].mid(0, 6),
             (QStringList{"Id", "Фамилия", "Имя", "Отчество", "Группа", "Дата"}));
    QCOMPARE(cells[0].mid(56), (QStringList{"Баллы", "Оценка", "Текст оценки"}));
    const QStringList& first = cells[1];
    QCOMPARE(first.size(), 59);
    QCOMPARE(first[0], QStringLiteral("3"));
    QCOMPARE(first[1], QLatin1Char('\'') + kFormula);  // text, never a live link
    QCOMPARE(first[2], QStringLiteral("Анна;\"Мария\""));
    QCOMPARE(first[3], QStringLiteral("'-1+2"));
    QCOMPARE(first[5], QStringLiteral("01.12.2026"));
    QCOMPARE(first[7], QStringLiteral("4.5"));  // read as a number: the decimal comma is one
    QCOMPARE(first[56], QStringLiteral("13.5"));
    QCOMPARE(first[58], QStringLiteral("отлично"));
    // cells[3] is result 7, the last in the sheet's order after the heading, 3 and 5.
    QCOMPARE(cells[3][2], QStringLiteral("Иван\nПётр"));
    QCOMPARE(cells[3][3], QStringLiteral("'@SUM"));
}

void TestResultsExport::libreOfficeReadsTheWorkbook() {
    const QString path = m_work.filePath(QStringLiteral("results.xlsx"));
    // The same sheet as in the CSV test, but here the texts must come back without an added
    // apostrophe, since a workbook stores the kind of each cell.
    writeResults(path, sheet(), SheetFormat::Xlsx);
    const QList<QStringList> cells = throughLibreOffice(path, m_work);
    QCOMPARE(cells.size(), 4);
    QCOMPARE(cells[0].size(), 59);
    QCOMPARE(cells[0][1], QStringLiteral("Фамилия"));
    const QStringList& first = cells[1];
    QCOMPARE(first[1], kFormula);  // a text cell: an .xlsx text is never a formula
    QCOMPARE(first[2], QStringLiteral("Анна;\"Мария\""));
    QCOMPARE(first[5], QStringLiteral("01.12.2026"));
    QCOMPARE(first[7], QStringLiteral("4.5"));
    QCOMPARE(first[58], QStringLiteral("отлично"));
    QCOMPARE(cells[3][2], QStringLiteral("Иван\nПётр"));
    QCOMPARE(cells[2][58], QStringLiteral("неудовлетворительно"));
}

void TestResultsExport::unwritableFileIsNamed() {
    // The folder "missing" is not there, and the export must report that instead of creating it.
    // The name has no extension, so the format comes from the argument alone.
    const QString path = m_work.filePath(QStringLiteral("missing/results"));
    for (SheetFormat format : {SheetFormat::Csv, SheetFormat::Xlsx}) {
        try {
            writeResults(path, sheet(), format);
            // QFAIL records the failure and returns from the test, so the catch below sees just
            // what writeResults threw.
            QFAIL("written into a missing folder");
        } catch (const ExchangeError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Cannot write '%1'").arg(path)),
                     qPrintable(e.message()));
        }
    }
}

// A workbook whose filling fails is neither at its path nor beside it as a partial file.
void TestResultsExport::workbookGivenUpLeavesNothing() {
    // A folder of its own, so that the listing at the end can hold nothing but what this workbook
    // left behind.
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("given-up.xlsx"));
    try {
        xlsx::writeBook(path, [](lxw_workbook* book) {
            // A sheet is added before the failure, so the book is given up half filled and not
            // while still empty.
            xlsx::addSheet(book, "Sheet");
            throw ExchangeError(QStringLiteral("stopped"));
        });
        QFAIL("written");
    } catch (const ExchangeError& e) {
        // The filler's own error must come through writeBook unchanged, not replaced by one about
        // the file.
        QCOMPARE(e.message(), QStringLiteral("stopped"));
    }
    // Hidden files are listed too, so a partial file under a dotted name would also be found.
    QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestResultsExport::unloadableExcelLibraryIsNamed_data() {
    QTest::addColumn<QByteArray>("library");
    QTest::newRow("missing") << QByteArray("/nonexistent/libxlsxwriter.so.4");
    // This library can be loaded, so the failure comes one step later than in the row above, when
    // the workbook functions are looked up; both must give the same kind of message.
    QTest::newRow("another library") << QByteArray("libc.so.6");  // lacks the functions
}

// A computer without libxlsxwriter4 writes no workbook, and is told which package it needs.
void TestResultsExport::unloadableExcelLibraryIsNamed() {
    QFETCH(QByteArray, library);
    try {
        loadXlsxWriter(library);
        QFAIL("loaded");
    } catch (const ExchangeError& e) {
        // The reason inside the bracket comes from the system and varies, so the test fixes just
        // the text before it and the advice at the end.
        QVERIFY2(e.message().startsWith(QStringLiteral("the Excel library %1 cannot be loaded (")
                                            .arg(QString::fromLatin1(library))),
                 qPrintable(e.message()));
        QVERIFY2(e.message().endsWith(QStringLiteral("install the package libxlsxwriter4")),
                 qPrintable(e.message()));
    }
}

// Runs with a QCoreApplication, so this test program needs no display of its own.
QTEST_GUILESS_MAIN(TestResultsExport)
#include "tst_results_export.moc"
