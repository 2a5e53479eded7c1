/*
 * Builds the inputs of the report tests in code: a definition made of title, heading, detail and
 * summary bands, and rows made by formula under the column names that the detail band reads.
 * sheetWithBarChart lays both out for a fixed date and then alters the first page. pageTexts goes
 * the other way and turns a PDF into one string a page.
 */
#include "tests/report/results_sheet_fixture.h"

#include <QProcess>

namespace zachet::testing {

using report::Band;
using report::BandKind;
using report::ReportFont;
using report::ReportItem;

namespace {

ReportFont arial(double points, bool bold = false, bool italic = false) {
    return ReportFont{QStringLiteral("Arial"), points, bold, italic};
}

}  // namespace

report::ReportDefinition resultsSheetDefinition() {
    report::ReportDefinition def;  // A4 portrait, 10 mm margins

    def.title = Band{
        BandKind::Title,
        17.7,
        {
            ReportItem::fixedText(74.1, 2.1, QStringLiteral("В Е Д О М О С Т Ь"), arial(11, true)),
            ReportItem::fixedText(78.3, 8.5, QStringLiteral("сдачи зачетов"), arial(10, true)),
            ReportItem::systemDate(160.9, 2.1, arial(10)),
        }};

    Band headings{BandKind::ColumnHeader, 6.35, {}};
    const struct {
        double left;
        const char* text;
    } columns[] = {{0.0, "Фамилия"},     {29.6, "Имя"},    {46.6, "Отчество"}, {78.3, "группа №"},
                   {99.5, "Дата сдачи"}, {122.8, "Баллы"}, {152.4, "Оценка"}};
    // The headings have left edges of their own: "Имя" stands at 29.6 but its field at 25.4, so
    // neither list can be derived from the other.
    for (const auto& c : columns)
        headings.items.append(
            ReportItem::fixedText(c.left, 1.6, QString::fromUtf8(c.text), arial(9)));
    // Both rules lie inside the band's 6.35 mm, one above the heading texts and one below.
    headings.items.append(ReportItem::rule(0.0, 188.6, 1.2, 2));
    headings.items.append(ReportItem::rule(0.0, 188.6, 6.0, 2));
    def.columnHeader = headings;

    def.detail =
        Band{BandKind::Detail,
             6.35,
             {
                 ReportItem::field(0.0, 0.0, QStringLiteral("Fam"), arial(10)),
                 ReportItem::field(25.4, 0.0, QStringLiteral("Im"), arial(10)),
                 ReportItem::field(46.6, 0.0, QStringLiteral("Otch"), arial(10)),
                 ReportItem::field(80.4, 0.0, QStringLiteral("Grupp"), arial(10)),
                 ReportItem::field(99.5, 0.0, QStringLiteral("Date"), arial(10)),
                 ReportItem::field(124.9, 0.0, QStringLiteral("Summ"), arial(10)),
                 ReportItem::field(141.8, 0.0, QStringLiteral("Itog"), arial(10)),
                 ReportItem::field(150.3, 0.0, QStringLiteral("Prim"), arial(10, true, true)),
                 ReportItem::rule(0.0, 188.6, 5.4, 1),
             }};

    def.summary = Band{
        BandKind::Summary,
        25.4,
        {
            ReportItem::fixedText(
                114.3, 16.9, QStringLiteral("Преподаватель   _______________________"), arial(10)),
        }};
    return def;
}

// Must name every field of the detail band; journalRows fills its values in this same order.
QStringList resultsSheetColumns() {
    return {QStringLiteral("Fam"),   QStringLiteral("Im"),   QStringLiteral("Otch"),
            QStringLiteral("Grupp"), QStringLiteral("Date"), QStringLiteral("Summ"),
            QStringLiteral("Itog"),  QStringLiteral("Prim")};
}

report::TableRows journalRows(int count) {
    report::TableRows rows(resultsSheetColumns());
    for (int i = 1; i <= count; ++i) {
        // Row 1 is "Фамилия00001", group 101, score 31, mark 3. The five padded digits keep text
        // order equal to number order up to 99999.
        rows.addRow(
            {QStringLiteral("Фамилия%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Иван"),
             QStringLiteral("Петрович"), QString::number(100 + i % 7), QStringLiteral("15.05.2024"),
             QString::number(30 + i % 20), QString::number(2 + i % 4), QStringLiteral("хорошо")});
    }
    return rows;
}

QStringList pageTexts(const QString& pdftotext, const QString& pdf) {
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // A program that does not start, runs over a minute or reports an error gives the empty list.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

report::LaidOutSheet sheetWithBarChart(int rows) {
    report::LaidOutSheet sheet =
        report::layOutSheet(resultsSheetDefinition(), journalRows(rows), QDate(2024, 5, 20));
    report::PlacedItem bars;
    bars.kind = report::PlacedItem::Kind::Bars;
    bars.xMm = 20;
    bars.yMm = 56;
    bars.x2Mm = 135;
    bars.y2Mm = 94;
    bars.values = {0, 2, 1, 5};
    bars.marks = {60.5, 90};
    sheet.pages.first().items.append(bars);
    // The chart was appended at the end, so the first item is still one that the layout placed.
    sheet.pages.first().items.first().widthMm = 40;
    return sheet;
}

}  // namespace zachet::testing
