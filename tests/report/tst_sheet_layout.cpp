// Laying the results sheet out: where pages break, what repeats, the empty journal, blanks.
//
// The page numbers below follow from the bands' heights and the 277 mm between the margins:
//  - page 1 holds the title (17.7) and the headings (6.35), 24.05 mm, leaving 252.95 mm:
//    39 rows of 6.35 mm (247.65); a 40th would need 254.0;
//  - a following page holds the headings, leaving 270.65 mm: 42 rows (266.7); a 43rd would
//    need 273.05;
//  - the summary (25.4) fits after at most 35 rows on page 1 (24.05 + 222.25 + 25.4 = 271.7;
//    36 rows make 278.05) and after at most 38 rows on a following page
//    (6.35 + 241.3 + 25.4 = 273.05; 39 rows make 279.4).
#include "database/formats.h"
#include "report/sheet_layout.h"
#include "tests/report/results_sheet_fixture.h"

#include <QtTest>

using namespace zachet::report;
using zachet::testing::journalRows;
using zachet::testing::resultsSheetDefinition;

namespace {

const QDate kToday(2024, 5, 20);

QList<int> detailCounts(const LaidOutSheet& sheet) {
    QList<int> counts;
    for (const LaidOutPage& page : sheet.pages)
        counts.append(
            int(std::count_if(page.bands.cbegin(), page.bands.cend(),
                              [](const PlacedBand& b) { return b.kind == BandKind::Detail; })));
    return counts;
}

int pageOf(const LaidOutSheet& sheet, BandKind kind) {
    for (int p = 0; p < sheet.pages.size(); ++p) {
        for (const PlacedBand& band : sheet.pages.at(p).bands)
            if (band.kind == kind) return p;
    }
    return -1;
}

QList<BandKind> kindsOn(const LaidOutPage& page) {
    QList<BandKind> kinds;
    for (const PlacedBand& band : page.bands) kinds.append(band.kind);
    return kinds;
}

// The texts placed in the band that starts at `topMm`, by their left edge.
QMap<double, QString> textsInBand(const LaidOutPage& page, double topMm, double heightMm) {
    QMap<double, QString> texts;
    for (const PlacedItem& item : page.items) {
        if (item.kind == PlacedItem::Kind::Text && item.yMm >= topMm - 1e-9 &&
            item.yMm < topMm + heightMm)
            texts.insert(std::round(item.xMm * 100) / 100, item.text);
    }
    return texts;
}

}  // namespace

class SheetLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { zachet::db::setShortDateFormat(QStringLiteral("dd.MM.yyyy")); }

    void pagesBreakWhereTheBandsStopFitting_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("detailsPerPage");
        QTest::addColumn<int>("summaryPage");
        QTest::newRow("one row") << 1 << QList<int>{1} << 0;
        QTest::newRow("summary just fits on page 1") << 35 << QList<int>{35} << 0;
        QTest::newRow("summary just misses page 1") << 36 << QList<int>{36, 0} << 1;
        QTest::newRow("page 1 full") << 39 << QList<int>{39, 0} << 1;
        QTest::newRow("first row of page 2") << 40 << QList<int>{39, 1} << 1;
        QTest::newRow("summary just fits on page 2") << 77 << QList<int>{39, 38} << 1;
        QTest::newRow("summary just misses page 2") << 78 << QList<int>{39, 39, 0} << 2;
        QTest::newRow("page 2 full") << 81 << QList<int>{39, 42, 0} << 2;
        QTest::newRow("hundred rows") << 100 << QList<int>{39, 42, 19} << 2;
    }
    void pagesBreakWhereTheBandsStopFitting() {
        QFETCH(int, rows);
        QFETCH(QList<int>, detailsPerPage);
        QFETCH(int, summaryPage);
        const LaidOutSheet sheet = layOutSheet(resultsSheetDefinition(), journalRows(rows), kToday);
        QCOMPARE(detailCounts(sheet), detailsPerPage);
        QCOMPARE(pageOf(sheet, BandKind::Summary), summaryPage);
        QCOMPARE(sheet.pages.last().bands.last().kind, BandKind::Summary);
    }

    void rowsFollowInOrderAndPagesStartWithTheNextRow() {
        const LaidOutSheet sheet = layOutSheet(resultsSheetDefinition(), journalRows(100), kToday);
        QList<int> order, firstRowOfPage;
        for (const LaidOutPage& page : sheet.pages) {
            firstRowOfPage.append(-1);
            for (const PlacedBand& band : page.bands) {
                if (band.kind != BandKind::Detail) continue;
                if (firstRowOfPage.last() < 0) firstRowOfPage.last() = band.row;
                order.append(band.row);
            }
        }
        QList<int> expected(100);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(order, expected);
        QCOMPARE(firstRowOfPage, (QList<int>{0, 39, 81}));
    }

    void headingsRepeatAndTheTitleDoesNot() {
        const LaidOutSheet sheet = layOutSheet(resultsSheetDefinition(), journalRows(100), kToday);
        QCOMPARE(sheet.pages.size(), 3);
        QCOMPARE(kindsOn(sheet.pages[0]).mid(0, 3),
                 (QList<BandKind>{BandKind::Title, BandKind::ColumnHeader, BandKind::Detail}));
        for (int p = 1; p < sheet.pages.size(); ++p) {
            const QList<BandKind> kinds = kindsOn(sheet.pages[p]);
            QCOMPARE(kinds.first(), BandKind::ColumnHeader);
            QCOMPARE(kinds.count(BandKind::ColumnHeader), 1);
            QVERIFY(!kinds.contains(BandKind::Title));
            // The headings stand at the top of the printable area, where the title stood on page 1.
            QCOMPARE(sheet.pages[p].bands.first().topMm, 10.0);
        }
        // The summary follows the last row directly, its signature 16.9 mm down the band.
        const LaidOutPage& last = sheet.pages.last();
        const PlacedBand& lastRow = last.bands.at(last.bands.size() - 2);
        QCOMPARE(lastRow.row, 99);
        QCOMPARE(last.bands.last().topMm, lastRow.topMm + 6.35);
        QCOMPARE(last.items.last().text, QStringLiteral("Преподаватель   _______________________"));
        QCOMPARE(last.items.last().xMm, 124.3);
        QCOMPARE(last.items.last().yMm, last.bands.last().topMm + 16.9);
    }

    void itemsLandAtTheirPositionsOnThePaper() {
        const LaidOutSheet sheet = layOutSheet(resultsSheetDefinition(), journalRows(2), kToday);
        const LaidOutPage& page = sheet.pages.first();
        // Title at the top margin; the date of laying out in the short format.
        QCOMPARE(page.items.at(0).text, QStringLiteral("В Е Д О М О С Т Ь"));
        QCOMPARE(page.items.at(0).xMm, 84.1);
        QCOMPARE(page.items.at(0).yMm, 12.1);
        QCOMPARE(page.items.at(0).font, (ReportFont{QStringLiteral("Arial"), 11, true, false}));
        QCOMPARE(page.items.at(2).text, QStringLiteral("20.05.2024"));
        QCOMPARE(page.items.at(2).xMm, 170.9);
        // Headings under the title, rules two pixels wide.
        QCOMPARE(page.bands.at(1).topMm, 27.7);
        const PlacedItem& topRule = page.items.at(3 + 7);
        QCOMPARE(topRule.kind, PlacedItem::Kind::Rule);
        QCOMPARE(topRule.xMm, 10.0);
        QCOMPARE(topRule.x2Mm, 198.6);
        QCOMPARE(topRule.yMm, 28.9);
        QCOMPARE(topRule.penWidthPx, 2);
        // The second row 6.35 mm below the first, its grade wording bold italic.
        QCOMPARE(page.bands.at(2).topMm, 34.05);
        QCOMPARE(page.bands.at(3).topMm, 40.4);
        const QMap<double, QString> second = textsInBand(page, 40.4, 6.35);
        QCOMPARE(second.keys(),
                 (QList<double>{10.0, 35.4, 56.6, 90.4, 109.5, 134.9, 151.8, 160.3}));
        QCOMPARE(second.first(), QStringLiteral("Фамилия00002"));
        const auto prim =
            std::find_if(page.items.cbegin(), page.items.cend(),
                         [](const PlacedItem& i) { return i.text == QStringLiteral("хорошо"); });
        QVERIFY(prim != page.items.cend());
        QCOMPARE(prim->font, (ReportFont{QStringLiteral("Arial"), 10, true, true}));
    }

    void anEmptyJournalGivesTitleOneEmptyRowAndSummary() {
        const LaidOutSheet sheet =
            layOutSheet(resultsSheetDefinition(),
                        zachet::report::TableRows(zachet::testing::resultsSheetColumns()), kToday);
        QCOMPARE(sheet.pages.size(), 1);
        const LaidOutPage& page = sheet.pages.first();
        QCOMPARE(kindsOn(page),
                 (QList<BandKind>{BandKind::Title, BandKind::Detail, BandKind::Summary}));
        QCOMPARE(page.bands.at(1).row, -1);
        QCOMPARE(page.bands.at(1).topMm, 27.7);  // right under the title: no headings
        QStringList texts;
        QList<PlacedItem> rules;
        for (const PlacedItem& item : page.items) {
            if (item.kind == PlacedItem::Kind::Rule)
                rules.append(item);
            else
                texts.append(item.text);
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("В Е Д О М О С Т Ь"),
                                     QStringLiteral("сдачи зачетов"), QStringLiteral("20.05.2024"),
                                     QStringLiteral("Преподаватель   _______________________")}));
        QCOMPARE(rules.size(), 1);  // the empty row's own rule
        QCOMPARE(rules.first().yMm, 27.7 + 5.4);
        QCOMPARE(rules.first().penWidthPx, 1);
    }

    void anEmptyValuePrintsNothing() {
        TableRows rows(zachet::testing::resultsSheetColumns());
        rows.addRow({QStringLiteral("Петров"), QStringLiteral("Пётр"), QString(),
                     QStringLiteral("102"), QStringLiteral("16.05.2024"), QString(), QString(),
                     QString()});
        const LaidOutSheet sheet = layOutSheet(resultsSheetDefinition(), rows, kToday);
        const LaidOutPage& page = sheet.pages.first();
        const QMap<double, QString> row = textsInBand(page, page.bands.at(2).topMm, 6.35);
        // Patronymic, score, grade and wording are absent; the others at their columns.
        QCOMPARE(row.keys(), (QList<double>{10.0, 35.4, 90.4, 109.5}));
        QVERIFY(std::none_of(page.items.cbegin(), page.items.cend(), [](const PlacedItem& i) {
            return i.kind == PlacedItem::Kind::Text && i.text.isEmpty();
        }));
    }

    void aBandTallerThanAPageStillEndsTheLayout() {
        ReportDefinition def = resultsSheetDefinition();
        def.detail->heightMm = 300;
        const LaidOutSheet sheet = layOutSheet(def, journalRows(3), kToday);
        // The title alone on page 1, each row on a page of its own after the headings, then
        // the summary on a page of its own.
        QCOMPARE(detailCounts(sheet), (QList<int>{0, 1, 1, 1, 0}));
        QCOMPARE(pageOf(sheet, BandKind::Summary), 4);
    }

    // A bar chart lands in its box with its marks turned into positions on the paper; a text
    // keeps the room it has; a field prints bold on the rows where another field is not empty.
    void barsRoomAndBoldRowsAreLaidOutAsDefined() {
        ReportDefinition def;
        def.title = Band{
            BandKind::Title, 50, {ReportItem::bars(20, 5, 100, 40, {1, 0, 3}, {0.0, 0.25, 1.0})}};
        ReportItem name = ReportItem::field(0, 0, QStringLiteral("Name"));
        name.widthMm = 30;
        name.boldWhenField = QStringLiteral("Flag");
        def.detail = Band{BandKind::Detail, 5, {name}};
        TableRows rows({QStringLiteral("Name"), QStringLiteral("Flag")});
        rows.addRow({QStringLiteral("plain"), QString()});
        rows.addRow({QStringLiteral("flagged"), QStringLiteral("x")});
        QCOMPARE(def.fieldNames(), (QStringList{QStringLiteral("Name"), QStringLiteral("Flag")}));

        const LaidOutSheet sheet = layOutSheet(def, rows, kToday);
        const QVector<PlacedItem>& items = sheet.pages.first().items;
        QCOMPARE(items.size(), 3);
        const PlacedItem& bars = items.at(0);
        QCOMPARE(bars.kind, PlacedItem::Kind::Bars);
        QCOMPARE(QRectF(QPointF(bars.xMm, bars.yMm), QPointF(bars.x2Mm, bars.y2Mm)),
                 QRectF(30, 15, 100, 40));  // the band at the 10 mm margins
        QCOMPARE(bars.values, (QVector<double>{1, 0, 3}));
        QCOMPARE(bars.marks, (QVector<double>{30, 55, 130}));
        QCOMPARE(items.at(1).text, QStringLiteral("plain"));
        QCOMPARE(items.at(1).font.bold, false);
        QCOMPARE(items.at(1).widthMm, 30.0);
        QCOMPARE(items.at(2).text, QStringLiteral("flagged"));
        QCOMPARE(items.at(2).font.bold, true);
    }
};

QTEST_GUILESS_MAIN(SheetLayoutTest)
#include "tst_sheet_layout.moc"
