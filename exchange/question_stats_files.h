// The question statistics (question_stats.h) as a table, as texts and as spreadsheet files.
//
// The table has one row per question, numbered 1..50 in its first column, under the header
//
//   №, Вопрос, Ответили, Средний вес, Макс. вес, Лёгкость, %, Разброс, %, Различение, %,
//   Вес 0 … Вес 9, Замечание
//
// A weight's count is given where somebody earned that weight or one of the question's answers
// has it today, and left empty otherwise. The summary is a list of figures, one a line
// ("Кандидатов", "Альфа Кронбаха", …), then the candidates per grade and the mean score per
// group. Texts of figures use the Russian locale (a decimal comma) and a fixed number of
// decimals per figure; a figure that is not defined is the empty text.
//
// As files: CSV as the results export writes it (csv_format.h: byte-order mark, ';', decimal
// comma; the table alone), and an Excel workbook with the table on its first sheet "Вопросы"
// (numbers as numbers) and the summary on its second, "Сводка".
#pragma once

#include "exchange/question_stats.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace zachet::exchange {

// The decimals a figure is shown with; kGeneralForm: the general numeric form (37, 4,5).
inline constexpr int kGeneralForm = -1;

// `value` as the statistics show it: rounded to `decimals`, decimal comma; empty for nullopt.
QString figureText(std::optional<double> value, int decimals);

struct StatisticsTable {
    QStringList header;
    QList<int> decimals;  // per column, for the numbers in it
    // One row per question: each cell a QString, a double or a null QVariant (empty).
    QList<QVariantList> rows;
};
StatisticsTable statisticsTable(const QuestionStatistics& stats);

struct SummaryLine {
    QString label;                // "Альфа Кронбаха"
    std::optional<double> value;  // nullopt: not defined
    int decimals = kGeneralForm;
    QString note;  // after the value, for a group: "кандидатов: 12"

    // "Альфа Кронбаха: 0,87"; "Группа 101: 34,50; кандидатов: 12"; "Альфа Кронбаха:".
    QString text() const;
};
// The test's figures, in the order they are printed.
QList<SummaryLine> summaryFigures(const TestFigures& test);
// A line per grade of the scale ("Оценка 5 (отлично)": candidates), and one for scores outside
// the scale when there are any.
QList<SummaryLine> gradeLines(const TestFigures& test);
// A line per group ("Группа 101": mean score, with the candidates in its note).
QList<SummaryLine> groupLines(const TestFigures& test);

// The bytes of the table as CSV.
QByteArray statisticsCsv(const QuestionStatistics& stats);
// Writes the workbook at `path`; the file appears whole or not at all. Throws ExchangeError
// naming the file when it cannot be written.
void writeStatisticsXlsx(const QString& path, const QuestionStatistics& stats);

}  // namespace zachet::exchange
