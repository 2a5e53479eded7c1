// The question statistics as files and pages: the CSV's bytes, the workbook's two sheets as
// LibreOffice reads them, the pages of the preview (a band per question, bold where there is
// a remark, the histogram drawn by the report pack) and the same pages as PDF.
#include "exchange/exchange_error.h"
#include "exchange/question_stats_files.h"
#include "exchange/question_stats_report.h"
#include "libreoffice.h"
#include "report/sheet_layout.h"
#include "statistics_journal.h"
#include "tests/report/results_sheet_fixture.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <numeric>

using namespace zachet::exchange;
using zachet::report::BandKind;
using zachet::report::LaidOutSheet;
using zachet::report::PlacedItem;
using zachet::testing::throughLibreOffice;

namespace {

QuestionStatistics journal() { return zachet::testing::statisticsOfTheJournal(); }

// Line `index` of the CSV, after the byte-order mark.
QString line(const QByteArray& csv, int index) {
    // The mark takes three bytes and is cut off before decoding. An index past the end gives an
    // empty string, so a missing line shows up as a failed comparison and not as a crash.
    return QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n")).value(index);
}

// The items of the page that stand in the band of row `row`.
QList<PlacedItem> rowItems(const LaidOutSheet& sheet, int row, double bandHeight) {
    // The page keeps its items in one list apart from the bands, so they are matched by height: an
    // item belongs to the band if its top lies from topMm up to, but not including, topMm +
    // bandHeight. An item on the lower edge is thus the next row's. A row that was not laid out
    // gives an empty list.
    for (const auto& page : sheet.pages) {
        for (const auto& band : page.bands) {
            if (band.kind != BandKind::Detail || band.row != row) continue;
            QList<PlacedItem> items;
            for (const PlacedItem& item : page.items)
                if (item.yMm >= band.topMm && item.yMm < band.topMm + bandHeight) items << item;
            return items;
        }
    }
    return {};
}

}  // namespace

// The temporary folder is shared by the slots and lives as long as the test object, so the files
// written in it need different names.
class TestQuestionStatsFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_work;

private slots:
    void figuresAsText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("two decimals") << 0.8666 << 2 << "0,87";
        QTest::newRow("one decimal") << 97.777 << 1 << "97,8";
        QTest::newRow("negative") << -72.849 << 1 << "-72,8";
        // Rounded to one decimal, -0.001 would otherwise keep its minus and read "-0,0".
        QTest::newRow("a rounded zero has no sign") << -0.001 << 1 << "0,0";
        // The general form prints the digits the number needs, without padding: 29,5 and not
        // 29,50.
        QTest::newRow("general form") << 29.5 << kGeneralForm << "29,5";
        QTest::newRow("no thousands separator") << 1234.5 << 2 << "1234,50";
    }
    void figuresAsText() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(figureText(value, decimals), text);
        // An empty figure gives an empty text whatever the number of decimals, including the
        // general form.
        QCOMPARE(figureText(std::nullopt, decimals), QString());
    }

    void csvIsTheTableForARussianSpreadsheet() {
        const QByteArray csv = statisticsCsv(journal());
        // The byte-order mark lets a spreadsheet recognise the text as UTF-8; without it the
        // Cyrillic could be read in a local code page.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(line(csv, 0),
                 QStringLiteral("№;Вопрос;Ответили;Средний вес;Макс. вес;Лёгкость, %;Разброс, %;"
                                "Различение, %;Вес 0;Вес 1;Вес 2;Вес 3;Вес 4;Вес 5;Вес 6;Вес 7;"
                                "Вес 8;Вес 9;Замечание"));
        // One header and 50 questions, the last line ended like the others.
        QCOMPARE(csv.count("\r\n"), 51);
        // Weight counts where a weight was earned or an answer has it; empty figures empty.
        QCOMPARE(line(csv, 1),
                 QStringLiteral("1;Вопрос 1;5;9,00;9;100,0;0,0;;0;;0;;;;;;;5;все ответили верно"));
        QCOMPARE(
            line(csv, 2),
            QStringLiteral("2;Вопрос 2;5;2,00;5;40,0;49,0;-72,8;3;;;;;2;;;;;различает наоборот"));
        // For a question worth nothing the mean prints as 0,00 while the three percentages stay
        // blank, which keeps a real zero apart from an undefined figure.
        QCOMPARE(line(csv, 4), QStringLiteral("4;Вопрос 4;5;0,00;0;;;;5;;;;;;;;;;"));
        // The zeros under the weights 0, 1 and 2 say that the question has such answers and nobody
        // chose them. A blank cell means that no answer carries that weight.
        QCOMPARE(line(csv, 5), QStringLiteral("5;Вопрос 5;0;;2;;;;0;0;0;;;;;;;;"));
        QCOMPARE(line(csv, 8), QStringLiteral("8;Вопрос 8;5;1,80;9;20,0;40,0;56,3;4;0;;;;;;;;1;"));
        // A question missing from the bank keeps its line, with its number and a count of 0 and
        // the other 17 cells blank.
        QCOMPARE(line(csv, 50), QStringLiteral("50;;0;;;;;;;;;;;;;;;;"));
    }

    // A spreadsheet would evaluate a cell that begins with an equals sign. The apostrophe put in
    // front makes it plain text.
    void aQuestionTextIsNeverAFormula() {
        QuestionStatistics stats = journal();
        stats.questions[0].text = QStringLiteral("=1+1");
        QVERIFY(line(statisticsCsv(stats), 1).startsWith(QStringLiteral("1;'=1+1;")));
    }

    void libreOfficeReadsBothSheetsOfTheWorkbook() {
        const QString path = m_work.filePath(QStringLiteral("stats.xlsx"));
        writeQuestionStatistics(path, journal(), StatisticsFormat::Xlsx);
        // The last argument selects the sheet, counted from 1: the questions here, the summary
        // further down.
        const QList<QStringList> questions = throughLibreOffice(path, m_work, 1);
        QCOMPARE(questions.size(), 51);
        QCOMPARE(questions[0].size(), 19);
        QCOMPARE(questions[0][5], QStringLiteral("Лёгкость, %"));
        // The conversion writes a decimal point where the CSV has a comma, but the number of
        // decimals agrees: 2.00 here for the 2,00 there.
        QCOMPARE(questions[2].mid(0, 9),
                 (QStringList{"2", "Вопрос 2", "5", "2.00", "5", "40.0", "49.0", "-72.8", "3"}));
        QCOMPARE(questions[2][18], QStringLiteral("различает наоборот"));
        QCOMPARE(questions[5][3], QString());  // nobody answered: no mean

        const QList<QStringList> summary = throughLibreOffice(path, m_work, 2);
        QVERIFY(!summary.isEmpty());
        // Values are looked up by their label, so the order of the summary's lines is free. A
        // label that is absent gives a text equal to none of the expected ones, which names the
        // cause in the failure.
        auto valueOf = [&](const QString& label) {
            for (const QStringList& row : summary)
                if (row.value(0) == label) return row.value(1);
            return QStringLiteral("(missing)");
        };
        QCOMPARE(valueOf(QStringLiteral("Кандидатов")), QStringLiteral("5"));
        QCOMPARE(valueOf(QStringLiteral("Незавершённых тестов")), QStringLiteral("2"));
        QCOMPARE(valueOf(QStringLiteral("Медиана")), QStringLiteral("23"));
        QCOMPARE(valueOf(QStringLiteral("Альфа Кронбаха")), QStringLiteral("-0.11"));
        QCOMPARE(valueOf(QStringLiteral("Оценка 3 (удовл)")), QStringLiteral("3"));
        QCOMPARE(valueOf(QStringLiteral("Балл вне шкалы оценок")), QStringLiteral("1"));
        QCOMPARE(valueOf(QStringLiteral("Группа 101")), QStringLiteral("29.50"));
    }

    void thePagesShowEveryQuestionAndTheHistogram() {
        const QuestionStatistics stats = journal();
        const auto definition = statisticsReport(stats);
        const LaidOutSheet sheet = statisticsSheet(stats, QDate(2024, 5, 20));
        QVERIFY(sheet.pages.size() >= 2);
        QList<int> rows;
        for (qsizetype p = 0; p < sheet.pages.size(); ++p) {
            const auto& bands = sheet.pages.at(p).bands;
            // On the first page another band precedes the column headers, so they are second there
            // and first on the following pages. value() gives a default band if the page has too
            // few.
            QCOMPARE(bands.value(p == 0 ? 1 : 0).kind, BandKind::ColumnHeader);  // on every page
            for (const auto& band : bands)
                if (band.kind == BandKind::Detail) rows << band.row;
        }
        // Comparing with 0 to 49 in order proves at once that no row is lost, repeated or moved at
        // a page break.
        QList<int> all(50);
        std::iota(all.begin(), all.end(), 0);
        QCOMPARE(rows, all);
        QCOMPARE(sheet.pages.last().bands.last().kind, BandKind::Summary);  // the groups

        // A question with a remark prints bold, one without in the regular face; the texts
        // are cut to their columns when drawn.
        const double height = definition.detail->heightMm;
        // Rows count from 0: row 1 is question 2, which has a remark, and row 2 is question 3,
        // which has none.
        for (const int row : {1, 2}) {
            const QList<PlacedItem> items = rowItems(sheet, row, height);
            QVERIFY(!items.isEmpty());
            QCOMPARE(items.first().text, QString::number(row + 1));
            QCOMPARE(items.first().font.bold, row == 1);
            // Cutting a text to its column needs a width, so a text item without one would be a
            // mistake of the layout.
            QVERIFY(std::all_of(items.begin(), items.end(), [](const PlacedItem& i) {
                return i.kind != PlacedItem::Kind::Text || i.widthMm > 0;
            }));
        }
        QStringList texts;
        for (const PlacedItem& item : rowItems(sheet, 1, height)) texts << item.text;
        QVERIFY2(texts.contains(QStringLiteral("различает наоборот")), qPrintable(texts.join('|')));
        // A line of the answers reads weight, count and text: two candidates earned 5 and three
        // earned 0, the same counts as in the CSV.
        QVERIFY2(texts.contains(QStringLiteral("5: 2 — Ответ 2.1")), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("0: 3 — Ответ 2.2")));

        // The histogram: its bars are the counts, its marks the grade boundaries (21, 25, 31
        // on an axis of 42 points, 115 mm wide from 20 mm).
        const auto& first = sheet.pages.first().items;
        const auto bars = std::find_if(first.begin(), first.end(), [](const PlacedItem& i) {
            return i.kind == PlacedItem::Kind::Bars;
        });
        // Must come before the iterator is used, as a page without a histogram leaves it at the
        // end.
        QVERIFY(bars != first.end());
        QVector<double> counts;
        for (const int n : stats.histogram.counts) counts << n;
        QCOMPARE(bars->values, counts);
        QCOMPARE(bars->marks.size(), 3);
        // The scale is the 42 points that the 21 bars of 2 cover, not the highest score of 41. The
        // mark for 21 therefore falls exactly in the middle, 57.5 mm from the left edge.
        for (int i = 0; i < 3; ++i)
            QVERIFY(qFuzzyCompare(bars->marks[i],
                                  bars->xMm + 115.0 * (QList<int>{21, 25, 31}[i]) / 42));
    }

    void thePdfIsThePages() {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        const QString path = m_work.filePath(QStringLiteral("stats.pdf"));
        writeQuestionStatistics(path, journal(), StatisticsFormat::Pdf);
        const QStringList pages = zachet::testing::pageTexts(pdftotext, path);
        // The sheet is laid out again for the number of pages; its date may differ from the one in
        // the file without harm, as only the count is compared.
        QCOMPARE(pages.size(), statisticsSheet(journal(), QDate::currentDate()).pages.size());
        QVERIFY(pages[0].contains(QStringLiteral("Статистика вопросов")));
        QVERIFY(pages[0].contains(QStringLiteral("Альфа Кронбаха: -0,11")));
        QVERIFY(pages[0].contains(QStringLiteral("Распределение баллов")));
        // The remark and the groups may fall on any page, so they are looked for in all of them
        // together; the title, alpha and the histogram must be on the first.
        const QString all = pages.join(QLatin1Char('\f'));
        QVERIFY(all.contains(QStringLiteral("различает наоборот")));
        QVERIFY(all.contains(QStringLiteral("Средний балл по группам")));
        QVERIFY(all.contains(QStringLiteral("Группа 101: 29,50; кандидатов: 2")));
    }

    void formatsAndFailures() {
        // The format follows from the suffix whatever its case, and an unknown suffix gives an
        // empty result instead of a default.
        QCOMPARE(statisticsFormatOf(QStringLiteral("a.CSV")), StatisticsFormat::Csv);
        QCOMPARE(statisticsFormatOf(QStringLiteral("a.xlsx")), StatisticsFormat::Xlsx);
        QCOMPARE(statisticsFormatOf(QStringLiteral("a.Pdf")), StatisticsFormat::Pdf);
        QCOMPARE(statisticsFormatOf(QStringLiteral("a.txt")), std::nullopt);
        // The subfolder is never created, so opening the file must fail. The path needs no suffix
        // because the format is passed separately.
        const QString path = m_work.filePath(QStringLiteral("missing/stats"));
        for (const auto format :
             {StatisticsFormat::Csv, StatisticsFormat::Xlsx, StatisticsFormat::Pdf}) {
            try {
                writeQuestionStatistics(path, journal(), format);
                // Reached only if the call did not throw. All three formats must report the
                // failure with the same exception and with the path in the message.
                QFAIL("written into a missing folder");
            } catch (const ExchangeError& e) {
                QVERIFY2(e.message().startsWith(QStringLiteral("Cannot write '%1'").arg(path)),
                         qPrintable(e.message()));
            }
        }
    }
};

QTEST_MAIN(TestQuestionStatsFiles)
#include "tst_question_stats_files.moc"
