#include "exchange/question_stats_files.h"

#include "database/formats.h"
#include "exchange/csv_format.h"
#include "exchange/xlsx_book.h"

#include <QLocale>
#include <cmath>

namespace zachet::exchange {

namespace {

// Made once: a figure is shown a thousand times for one page of statistics.
const QLocale& russian() {
    static const QLocale locale = [] {
        QLocale l(QLocale::Russian, QLocale::Russia);
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    return locale;
}

// Decimals of the figures.
constexpr int kWeightDecimals = 2;   // the mean weight
constexpr int kPercentDecimals = 1;  // facility, spread, discrimination
constexpr int kScoreDecimals = 2;    // the mean score, the standard deviation
constexpr int kAlphaDecimals = 2;    // alpha, and the standard error of measurement

QVariant cell(std::optional<double> v) { return v ? QVariant(*v) : QVariant(); }
QVariant count(int n) { return QVariant(double(n)); }

QString gradeLabel(const GradeCount& g) {
    if (!g.grade) return QStringLiteral("Без оценки (%1)").arg(g.text);
    const QString grade = db::generalNumberText(*g.grade, russian());
    return g.text.isEmpty() ? QStringLiteral("Оценка %1").arg(grade)
                            : QStringLiteral("Оценка %1 (%2)").arg(grade, g.text);
}

QString groupLabel(const GroupMean& g) {
    return g.group.isEmpty() ? QStringLiteral("Без группы") : QStringLiteral("Группа ") + g.group;
}

// The format string of an Excel number with `decimals`: "0.00"; the general one for none.
QByteArray excelNumberFormat(int decimals) {
    if (decimals <= 0) return QByteArrayLiteral("General");
    return QByteArrayLiteral("0.") + QByteArray(decimals, '0');
}

}  // namespace

QString figureText(std::optional<double> value, int decimals) {
    if (!value || !std::isfinite(*value)) return QString();
    if (decimals == kGeneralForm) return db::generalNumberText(*value, russian());
    // A rounded value that is zero prints without a sign.
    const double rounded = std::round(*value * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    return russian().toString(rounded == 0 ? 0.0 : rounded, 'f', decimals);
}

QString SummaryLine::text() const {
    QString line = label + QLatin1Char(':');
    const QString shown = figureText(value, decimals);
    if (!shown.isEmpty()) line += QLatin1Char(' ') + shown;
    if (!note.isEmpty()) line += QStringLiteral("; ") + note;
    return line;
}

StatisticsTable statisticsTable(const QuestionStatistics& stats) {
    StatisticsTable table;
    table.header = QStringList{QStringLiteral("№"),          QStringLiteral("Вопрос"),
                               QStringLiteral("Ответили"),   QStringLiteral("Средний вес"),
                               QStringLiteral("Макс. вес"),  QStringLiteral("Лёгкость, %"),
                               QStringLiteral("Разброс, %"), QStringLiteral("Различение, %")};
    table.decimals = {kGeneralForm, kGeneralForm,     kGeneralForm,     kWeightDecimals,
                      kGeneralForm, kPercentDecimals, kPercentDecimals, kPercentDecimals};
    for (int w = 0; w < kWeightValues; ++w) {
        table.header << QStringLiteral("Вес %1").arg(w);
        table.decimals << kGeneralForm;
    }
    table.header << QStringLiteral("Замечание");
    table.decimals << kGeneralForm;

    for (const QuestionFigures& q : stats.questions) {
        QVariantList row{count(q.number),
                         q.inBank ? QVariant(q.text) : QVariant(),
                         count(q.answered),
                         cell(q.meanWeight),
                         q.maxWeight ? count(*q.maxWeight) : QVariant(),
                         cell(q.facility),
                         cell(q.spread),
                         cell(q.discrimination)};
        for (int w = 0; w < kWeightValues; ++w) {
            const int n = q.weightCounts[size_t(w)];
            row << (n > 0 || q.isAnswerWeight(w) ? count(n) : QVariant());
        }
        row << (q.remark.isEmpty() ? QVariant() : QVariant(q.remark));
        table.rows << row;
    }
    return table;
}

QList<SummaryLine> summaryFigures(const TestFigures& t) {
    return {
        {QStringLiteral("Кандидатов"), double(t.completed), kGeneralForm, {}},
        {QStringLiteral("Незавершённых тестов"), double(t.partial), kGeneralForm, {}},
        {QStringLiteral("Средний балл"), t.mean, kScoreDecimals, {}},
        {QStringLiteral("Медиана"), t.median, kGeneralForm, {}},
        {QStringLiteral("Стандартное отклонение"), t.sd, kScoreDecimals, {}},
        {QStringLiteral("Наименьший балл"), t.lowest, kGeneralForm, {}},
        {QStringLiteral("Наибольший балл"), t.highest, kGeneralForm, {}},
        {QStringLiteral("Альфа Кронбаха"), t.alpha, kAlphaDecimals, {}},
        {QStringLiteral("Стандартная ошибка измерения"), t.measurementError, kAlphaDecimals, {}},
    };
}

QList<SummaryLine> gradeLines(const TestFigures& t) {
    QList<SummaryLine> lines;
    for (const GradeCount& g : t.grades)
        lines.append({gradeLabel(g), double(g.candidates), kGeneralForm, {}});
    if (t.outsideScale > 0)
        lines.append(
            {QStringLiteral("Балл вне шкалы оценок"), double(t.outsideScale), kGeneralForm, {}});
    return lines;
}

QList<SummaryLine> groupLines(const TestFigures& t) {
    QList<SummaryLine> lines;
    for (const GroupMean& g : t.groups)
        lines.append({groupLabel(g), g.meanScore, kScoreDecimals,
                      QStringLiteral("кандидатов: %1").arg(g.candidates)});
    return lines;
}

QByteArray statisticsCsv(const QuestionStatistics& stats) {
    const StatisticsTable table = statisticsTable(stats);
    QList<QStringList> rows{table.header};
    for (const QVariantList& values : table.rows) {
        QStringList cells;
        for (int c = 0; c < values.size(); ++c) {
            const QVariant& v = values.at(c);
            if (v.typeId() == QMetaType::QString)
                cells << csv::guardText(v.toString());
            else
                cells << figureText(v.isNull() ? std::nullopt : std::optional(v.toDouble()),
                                    table.decimals.at(c));
        }
        rows << cells;
    }
    return csv::write(rows);
}

namespace {

void writeQuestionSheet(lxw_workbook* book, const StatisticsTable& table, lxw_format* bold) {
    lxw_worksheet* page = xlsx::addSheet(book, "Вопросы");
    xlsx::writeHeader(page, 0, table.header, bold);
    QList<lxw_format*> formats;
    for (const int decimals : table.decimals) {
        lxw_format* f = xlsx::numberFormat(book, excelNumberFormat(decimals));
        formats << f;
    }
    for (int r = 0; r < table.rows.size(); ++r)
        for (int c = 0; c < table.rows.at(r).size(); ++c)
            xlsx::writeCell(page, r + 1, c, table.rows.at(r).at(c), nullptr, formats.at(c));
    xlsx::setColumnWidth(page, 1, 1, 50);    // the question
    xlsx::setColumnWidth(page, 2, 7, 13);    // the figures
    xlsx::setColumnWidth(page, 18, 18, 22);  // the remark
}

// Label | value rows from `row` on; returns the row after them.
int writeLines(lxw_workbook* book, lxw_worksheet* page, int row, const QList<SummaryLine>& lines) {
    for (const SummaryLine& line : lines) {
        xlsx::writeCell(page, row, 0, line.label);
        lxw_format* f = xlsx::numberFormat(book, excelNumberFormat(line.decimals));
        xlsx::writeCell(page, row, 1, cell(line.value), nullptr, f);
        ++row;
    }
    return row;
}

void writeSummarySheet(lxw_workbook* book, const TestFigures& t, lxw_format* bold) {
    lxw_worksheet* page = xlsx::addSheet(book, "Сводка");
    xlsx::writeHeader(page, 0, {QStringLiteral("Показатель"), QStringLiteral("Значение")}, bold);
    int row = writeLines(book, page, 1, summaryFigures(t));
    ++row;
    xlsx::writeHeader(page, row++, {QStringLiteral("Оценка"), QStringLiteral("Кандидатов")}, bold);
    row = writeLines(book, page, row, gradeLines(t));
    ++row;
    xlsx::writeHeader(
        page, row++,
        {QStringLiteral("Группа"), QStringLiteral("Средний балл"), QStringLiteral("Кандидатов")},
        bold);
    lxw_format* score = xlsx::numberFormat(book, excelNumberFormat(kScoreDecimals));
    for (const GroupMean& g : t.groups) {
        xlsx::writeCell(page, row, 0, groupLabel(g));
        xlsx::writeCell(page, row, 1, g.meanScore, nullptr, score);
        xlsx::writeCell(page, row, 2, count(g.candidates));
        ++row;
    }
    xlsx::setColumnWidth(page, 0, 0, 34);
    xlsx::setColumnWidth(page, 1, 2, 14);
}

}  // namespace

void writeStatisticsXlsx(const QString& path, const QuestionStatistics& stats) {
    xlsx::writeBook(path, [&](lxw_workbook* book) {
        lxw_format* bold = xlsx::boldFormat(book);
        writeQuestionSheet(book, statisticsTable(stats), bold);
        writeSummarySheet(book, stats.test, bold);
    });
}

}  // namespace zachet::exchange
