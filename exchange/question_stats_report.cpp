/*
 * Lays the question statistics out as report pages and writes them to a file in one of three
 * formats. The bands are built first, with positions in millimetres; the title and group bands
 * carry finished texts, while the question band holds named fields. statisticsRows fills those
 * fields, one row per question, and the layout joins rows and bands by field name, so kColumns
 * serves the headings, the fields and the rows alike. The same sheet goes to a caller for preview
 * and to the PDF writer.
 */
#include "exchange/question_stats_report.h"

#include "exchange/exchange_error.h"
#include "exchange/question_stats_files.h"
#include "exchange/whole_file.h"
#include "report/page_painter.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace zachet::exchange {

namespace {

using report::Band;
using report::BandKind;
using report::ReportFont;
using report::ReportItem;

ReportFont arial(double points, bool bold = false) {
    return ReportFont{QStringLiteral("Arial"), points, bold, false};
}

// Every length in mm from the band's top-left corner; the printable width is 190 mm.
constexpr double kLine = 4.6;  // the pitch of the lines of figures
// Half of the 190 mm width, where the second column of figures and of groups starts.
constexpr double kRightColumn = 95;

// The histogram's box, and the grades' block beside it.
constexpr double kChartHeadline = 34;
constexpr double kChartLeft = 10;
constexpr double kChartTop = 46;
constexpr double kChartWidth = 115;
constexpr double kChartHeight = 38;
constexpr double kGradesLeft = 135;
constexpr double kGradesTop = 40;
constexpr double kGradesWidth = 55;
constexpr int kMostAxisLabels = 12;
constexpr double kDigitHalfWidth = 0.8;  // about half a digit of 8 pt, to centre a label

// The columns of a question's band: where each starts and the room it has.
struct Column {
    // The name that ties the item in questionBand to the column in statisticsRows; both take it
    // from here.
    const char* field;
    const char* heading;  // UTF-8
    double left;
    double width;
};
// The order is fixed by statisticsRows, which adds the first eight cells of the statistics table
// and then the remark. Widths are set by hand: the last column ends at 159 + 31 = 190, so widening
// one means moving those to its right.
constexpr Column kColumns[] = {
    {"Nom", "№", 0, 5},
    {"Text", "Вопрос", 5, 57},
    {"Answered", "Ответили", 63, 14},
    {"Mean", "Ср. вес", 79, 12},
    {"Max", "Макс.", 92, 9},
    {"Facility", "Лёгкость, %", 102, 17},
    {"Spread", "Разброс, %", 120, 16},
    {"Discrimination", "Различение, %", 137, 21},
    {"Remark", "Замечание", 159, 31},
};
// The answers, on the band's second line.
constexpr double kAnswerLeft[] = {5, 66, 127};
// The starts lie 61 mm apart, which leaves a 1 mm gap, and the third answer ends at 127 + 60 =
// 187.
constexpr double kAnswerWidth = 60;
constexpr double kQuestionBandHeight = 9.0;
constexpr double kHeadingBandHeight = 10.0;

// Has to equal the field name of the last entry in kColumns, or the bold print finds no field to
// look at.
const QString kRemarkField = QStringLiteral("Remark");

QString oneLine(const QString& text) { return text.simplified(); }

// For a weight of "9" that 4 candidates earned the cell reads "9: 4 — text".
QString answerCell(const QuestionFigures& q, int a) {
    const Answer& answer = q.answers[size_t(a)];
    const QString text = oneLine(answer.text);
    // isDigit also accepts digits of other scripts; the bound at '9' leaves '0' to '9', so the
    // weight below is a valid index 0..9 into weightCounts.
    const bool digit = answer.weight.size() == 1 && answer.weight.front().isDigit() &&
                       answer.weight.front().unicode() <= '9';
    if (!digit) return QStringLiteral("без веса — %1").arg(text);
    const int w = answer.weight.front().unicode() - '0';
    // The answer's text is put in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("%1: %2 — %3").arg(w).arg(q.weightCounts[size_t(w)]).arg(text);
}

void addLines(Band& band, double left, double top, const QList<SummaryLine>& lines,
              double width = 0) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        ReportItem item =
            ReportItem::fixedText(left, top + double(i) * kLine, lines.at(i).text(), arial(9));
        item.widthMm = width;
        band.items << item;
    }
}

// The score axis's labels: the bins' edges, at most kMostAxisLabels of them.
void addAxisLabels(Band& band, const ScoreHistogram& h) {
    const int bins = int(h.counts.size());
    // 25 bins give a step of 3, so the edges 0, 3, … 24 get a label.
    const int step = std::max(1, int(std::ceil(double(bins) / kMostAxisLabels)));
    for (int edge = 0; edge <= bins; edge += step) {
        const QString label = QString::number(qint64(edge) * h.binWidth);
        // Centres the label on its edge by moving it left 0.8 mm per character: "150" starts 2.4
        // mm before the edge.
        const double x =
            kChartLeft + kChartWidth * edge / bins - kDigitHalfWidth * double(label.size());
        band.items << ReportItem::fixedText(x, kChartTop + kChartHeight + 0.8, label, arial(8));
    }
    band.items << ReportItem::fixedText(kChartLeft + kChartWidth + 2,
                                        kChartTop + kChartHeight - 3.2, QStringLiteral("баллы"),
                                        arial(8));
}

// The bars and the marks share one horizontal scale, the chart's width standing for the score axis
// from 0 to axisEnd().
void addChart(Band& band, const ScoreHistogram& h) {
    band.items << ReportItem::fixedText(0, kChartHeadline, QStringLiteral("Распределение баллов"),
                                        arial(9, true));
    QVector<double> values, marks;
    for (const int n : h.counts) values << n;
    // max_element on an empty list returns the end, which must not be dereferenced.
    const int highest =
        h.counts.isEmpty() ? 0 : *std::max_element(h.counts.begin(), h.counts.end());
    // Far enough to the left that the first label is never taken for a close neighbour.
    double lastLabelX = -100;
    bool raised = false;
    for (const GradeBoundary& b : h.boundaries) {
        // The boundary as a share of the axis: at 0.5 a one-character label starts at 10 + 57.5 -
        // 0.8 = 66.7 mm.
        const double at = b.score / h.axisEnd();
        marks << at;
        // The grade that begins here, above the mark; one that would touch the last is raised.
        const QString label = b.grade ? figureText(*b.grade, kGeneralForm) : QStringLiteral("—");
        const double x = kChartLeft + kChartWidth * at - kDigitHalfWidth * double(label.size());
        // A label is raised only if the one before it was not, so close ones alternate: starts at
        // 40, 43 and 46 mm give low, raised, low. The distance is signed, so it measures closeness
        // only while the boundaries come in ascending order.
        raised = x - lastLabelX < 5 && !raised;
        lastLabelX = x;
        band.items << ReportItem::fixedText(x, kChartTop - (raised ? 7.6 : 4.2), label, arial(8));
    }
    band.items << ReportItem::bars(kChartLeft, kChartTop, kChartWidth, kChartHeight, values, marks);
    band.items << ReportItem::fixedText(0, kChartTop - 1.4, QString::number(highest), arial(8));
    band.items << ReportItem::fixedText(5.5, kChartTop + kChartHeight - 3.2, QStringLiteral("0"),
                                        arial(8));
    addAxisLabels(band, h);
    if (!h.boundaries.isEmpty()) {
        band.items << ReportItem::fixedText(
            kChartLeft, kChartTop + kChartHeight + 5.2,
            QStringLiteral("Пунктир — граница оценок шкалы; над ним оценка, что начинается там."),
            arial(8));
    }
}

// The figures start at 10 mm and the chart's headline stands at 34, which leaves room for five
// lines a column, ten figures together.
Band titleBand(const QuestionStatistics& stats) {
    Band band{BandKind::Title, 0, {}};
    band.items << ReportItem::fixedText(0, 1.5, QStringLiteral("Статистика вопросов"),
                                        arial(12, true))
               << ReportItem::systemDate(160.9, 2.1, arial(10));
    const QList<SummaryLine> figures = summaryFigures(stats.test);
    // An odd figure goes to the left column: 7 split into 4 and 3.
    const qsizetype leftCount = (figures.size() + 1) / 2;
    addLines(band, 0, 10, figures.mid(0, leftCount));
    addLines(band, kRightColumn, 10, figures.mid(leftCount));
    addChart(band, stats.histogram);

    band.items << ReportItem::fixedText(kGradesLeft, kChartHeadline, QStringLiteral("Оценки"),
                                        arial(9, true));
    const QList<SummaryLine> grades = gradeLines(stats.test);
    addLines(band, kGradesLeft, kGradesTop, grades, kGradesWidth);
    // The taller of the two blocks decides. The chart needs 46 + 38 + 11 = 95 mm; the grades pass
    // that from 12 lines on, with 40 + 55.2 + 4 = 99.2.
    band.heightMm =
        std::max(kChartTop + kChartHeight + 11, kGradesTop + double(grades.size()) * kLine + 4);
    return band;
}

Band headingBand() {
    Band band{BandKind::ColumnHeader, kHeadingBandHeight, {}};
    // Headings start where their fields do in questionBand, so the two stay aligned.
    for (const Column& c : kColumns)
        band.items << ReportItem::fixedText(c.left, 1.4, QString::fromUtf8(c.heading), arial(8));
    band.items << ReportItem::fixedText(
        kAnswerLeft[0], 5.4,
        QStringLiteral("Ответы — вес: сколько кандидатов его получили — текст"), arial(8));
    band.items << ReportItem::rule(0, 190, 0.6, 2) << ReportItem::rule(0, 190, 9.6, 2);
    return band;
}

Band questionBand() {
    Band band{BandKind::Detail, kQuestionBandHeight, {}};
    for (const Column& c : kColumns) {
        ReportItem item = ReportItem::field(c.left, 0.8, QString::fromLatin1(c.field), arial(8));
        item.widthMm = c.width;
        // Set on the first line's items alone; the answers below stay in the regular face.
        item.boldWhenField = kRemarkField;
        band.items << item;
    }
    for (int a = 0; a < kAnswerCount; ++a) {
        // Gives Answer1 to Answer3, the names statisticsRows spells out. Another kAnswerCount
        // would need changes there and in kAnswerLeft.
        ReportItem item =
            ReportItem::field(kAnswerLeft[a], 4.6, QStringLiteral("Answer%1").arg(a + 1), arial(8));
        item.widthMm = kAnswerWidth;
        band.items << item;
    }
    band.items << ReportItem::rule(0, 190, 8.7, 1);
    return band;
}

std::optional<Band> groupsBand(const TestFigures& test) {
    QList<SummaryLine> lines = groupLines(test);
    // Without groups the report gets no summary band at all, not even its headline.
    if (lines.isEmpty()) return std::nullopt;
    // Two columns, never more than a page holds.
    constexpr int kPerColumn = 56;
    // 112 groups still print in full. Of 120, the first 111 stay and the last line counts the
    // other 9, so the total is again 112.
    if (lines.size() > 2 * kPerColumn) {
        const qsizetype more = lines.size() - (2 * kPerColumn - 1);
        lines = lines.mid(0, 2 * kPerColumn - 1);
        lines.append({QStringLiteral("…и ещё групп"), double(more), kGeneralForm, {}});
    }
    Band band{BandKind::Summary, 0, {}};
    band.items << ReportItem::fixedText(0, 3, QStringLiteral("Средний балл по группам"),
                                        arial(9, true));
    const qsizetype leftCount = (lines.size() + 1) / 2;
    addLines(band, 0, 8.6, lines.mid(0, leftCount), kRightColumn - 3);
    addLines(band, kRightColumn, 8.6, lines.mid(leftCount), kRightColumn - 3);
    // The left column is never the shorter one, so it sets the height: 56 lines take 268.2 mm of
    // the 277 an A4 page has between its margins.
    band.heightMm = 8.6 + double(leftCount) * kLine + 2;
    return band;
}

}  // namespace

// The title and the summary depend on the figures; the heading and question bands are the same for
// any statistics.
report::ReportDefinition statisticsReport(const QuestionStatistics& stats) {
    report::ReportDefinition def;  // A4 portrait, 10 mm margins all round
    def.title = titleBand(stats);
    def.columnHeader = headingBand();
    def.detail = questionBand();
    def.summary = groupsBand(stats.test);
    return def;
}

// Cells are added in the order of `columns`: the nine of kColumns, then the three answers.
std::shared_ptr<report::TableRows> statisticsRows(const QuestionStatistics& stats) {
    QStringList columns;
    for (const Column& c : kColumns) columns << QString::fromLatin1(c.field);
    columns << QStringLiteral("Answer1") << QStringLiteral("Answer2") << QStringLiteral("Answer3");
    auto rows = std::make_shared<report::TableRows>(columns);
    const StatisticsTable table = statisticsTable(stats);
    for (qsizetype r = 0; r < stats.questions.size(); ++r) {
        const QuestionFigures& q = stats.questions.at(r);
        // Relies on statisticsTable giving its rows in the order of stats.questions.
        const QVariantList& cells = table.rows.at(r);
        // The table's columns up to the discrimination, then the remark.
        QStringList texts;
        for (int c = 0; c < 8; ++c) {
            const QVariant& v = cells.at(c);
            if (c == 1)
                texts << (q.inBank ? oneLine(q.text) : QStringLiteral("(нет в банке вопросов)"));
            else
                texts << (v.isNull() ? QString() : figureText(v.toDouble(), table.decimals.at(c)));
        }
        texts << q.remark;
        // A question missing from the bank still gets its three cells, empty, so the row keeps its
        // full length.
        for (int a = 0; a < kAnswerCount; ++a) texts << (q.inBank ? answerCell(q, a) : QString());
        rows->addRow(texts);
    }
    return rows;
}

// The rows are released once this call ends, so the laid-out sheet must not refer to them.
report::LaidOutSheet statisticsSheet(const QuestionStatistics& stats, const QDate& today) {
    return report::layOutSheet(statisticsReport(stats), *statisticsRows(stats), today);
}

void writeStatisticsPdf(const QString& path, const QuestionStatistics& stats) {
    if (!report::writePdf(statisticsSheet(stats, QDate::currentDate()), path))
        throw ExchangeError(QStringLiteral("Cannot write '%1': the PDF cannot be made").arg(path));
}

std::optional<StatisticsFormat> statisticsFormatOf(const QString& path) {
    // Only the part after the last dot counts: "stats.old.PDF" is a PDF.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("csv")) return StatisticsFormat::Csv;
    if (suffix == QStringLiteral("xlsx")) return StatisticsFormat::Xlsx;
    if (suffix == QStringLiteral("pdf")) return StatisticsFormat::Pdf;
    return std::nullopt;
}

void writeQuestionStatistics(const QString& path, const QuestionStatistics& stats,
                             StatisticsFormat format) {
    // Each format returns from its own case; a new one without a case would write nothing and
    // raise no error.
    switch (format) {
        case StatisticsFormat::Csv: writeWholeFile(path, statisticsCsv(stats)); return;
        case StatisticsFormat::Xlsx: writeStatisticsXlsx(path, stats); return;
        case StatisticsFormat::Pdf: writeStatisticsPdf(path, stats); return;
    }
}

}  // namespace zachet::exchange
