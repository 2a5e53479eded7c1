// The question statistics as pages of the report pack (report/), the same for the examiner's
// preview and for the PDF the admin tool writes; and the statistics written to a file by its
// extension (.csv, .xlsx or .pdf).
//
// The pages, A4 portrait with 10 mm margins:
//  - on the first page a title band: the title and today's date, the test's figures in two
//    columns, the histogram of the scores (bars per score interval, the grade scale's
//    boundaries as dashed marks) and the candidates per grade beside it;
//  - column headings on every page, then one band per question (rows 0..49 are questions
//    1..50): its number, the beginning of its text, the figures and the remark on one line, and
//    below them each answer's weight, how many earned that weight and the answer's text. A
//    question with a remark prints bold;
//  - after the last question the mean score per group.
//
// This part draws, so it links the report pack; a program that writes PDF needs a
// QGuiApplication (the admin tool makes one on the offscreen platform).
#pragma once

#include "exchange/question_stats.h"
#include "report/report_definition.h"
#include "report/report_rows.h"
#include "report/sheet_layout.h"

#include <QDate>
#include <memory>
#include <optional>

namespace zachet::exchange {

report::ReportDefinition statisticsReport(const QuestionStatistics& stats);
// The rows of the question bands, one per question in the order of stats.questions.
std::shared_ptr<report::TableRows> statisticsRows(const QuestionStatistics& stats);
report::LaidOutSheet statisticsSheet(const QuestionStatistics& stats, const QDate& today);

// Writes the pages as a PDF file. Throws ExchangeError naming the file when it cannot.
void writeStatisticsPdf(const QString& path, const QuestionStatistics& stats);

enum class StatisticsFormat {
    Csv,
    Xlsx,
    Pdf
};
// The format a file name asks for by its extension (.csv, .xlsx, .pdf, any letter case).
std::optional<StatisticsFormat> statisticsFormatOf(const QString& path);
// Writes the statistics to `path` in `format`. Throws ExchangeError naming the file.
void writeQuestionStatistics(const QString& path, const QuestionStatistics& stats,
                             StatisticsFormat format);

}  // namespace zachet::exchange
