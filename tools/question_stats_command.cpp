// question-stats FILE: which questions work, as a spreadsheet or the pages of the examiner's
// preview, with the test's figures on standard output.

#include "exchange/question_stats_files.h"
#include "exchange/question_stats_report.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"
#include "tools/target_database.h"

namespace zachet::admin {

namespace {

int runQuestionStats(const CommandLine& line) {
    const QString path = line.arguments().at(0);
    const auto format = exchange::statisticsFormatOf(path);
    if (!format)
        usageError(QStringLiteral("FILE must end in .csv, .xlsx or .pdf, not '%1'").arg(path));
    // The date on the pages as the export's files write dates.
    db::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    const auto database = openTarget(line);
    const exchange::QuestionStatistics stats =
        exchange::readQuestionStatistics(database->databaseName());
    exchange::writeQuestionStatistics(path, stats, *format);
    for (const auto& lines : {exchange::summaryFigures(stats.test),
                              exchange::gradeLines(stats.test), exchange::groupLines(stats.test)})
        for (const exchange::SummaryLine& figure : lines) out() << figure.text() << Qt::endl;
    out() << "Wrote the statistics of " << stats.questions.size() << " questions to " << path
          << Qt::endl;
    return kExitOk;
}

}  // namespace

Command questionStatsCommand() {
    Command command{
        QStringLiteral("question-stats"),
        {QStringLiteral("question-stats FILE [--alias NAME | --dir DIR]")},
        QStringLiteral(
            "Write per-question statistics of the completed tests to FILE, by its extension: "
            ".csv (for a Russian-locale spreadsheet, as export-results writes), .xlsx (the "
            "questions on a first sheet, the summary on a second) or .pdf (the pages of the "
            "examiner's preview). Per question: answered, mean weight, highest weight, facility, "
            "spread and discrimination in percent, how many earned each weight 0 to 9, a remark. "
            "Prints the test's figures (candidates, partial tests, mean, median, standard "
            "deviation, Cronbach's alpha, ...), the candidates per grade and the mean score per "
            "group. Variances are population variances; the weights are those stored in the "
            "journal, the highest weight and the answers those of the bank today."),
        targetOptions(),
        1,
        1,
        runQuestionStats};
    command.paints = true;
    return command;
}

}  // namespace zachet::admin
