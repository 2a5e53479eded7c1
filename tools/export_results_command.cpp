// export-results FILE [--format csv|xlsx]: the results journal as a spreadsheet file.

#include "exchange/results_export.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"
#include "tools/target_database.h"

namespace zachet::admin {

namespace {

const QString kFormat = QStringLiteral("format");

// An explicit --format wins over the file's extension: results.xlsx with --format csv gets CSV
// content under that name.
exchange::SheetFormat formatFor(const CommandLine& line, const QString& path) {
    // Without the option the file name decides, and a name that sheetFormatOf does not recognise
    // falls back to CSV.
    if (!line.isSet(kFormat))
        return exchange::sheetFormatOf(path).value_or(exchange::SheetFormat::Csv);
    const QString name = line.value(kFormat).toLower();
    if (name == QStringLiteral("csv")) return exchange::SheetFormat::Csv;
    if (name == QStringLiteral("xlsx")) return exchange::SheetFormat::Xlsx;
    // No return is needed after this, as usageError always throws. The message quotes the value as
    // it was typed, not the lower-cased copy.
    usageError(QStringLiteral("--format is csv or xlsx, not '%1'").arg(line.value(kFormat)));
}

int runExportResults(const CommandLine& line) {
    const QString path = line.arguments().at(0);
    // Settled before the database is opened, so a wrong --format is reported as a usage error even
    // when the database cannot be reached.
    const exchange::SheetFormat format = formatFor(line, path);
    const auto database = openTarget(line);
    // The reader is given the database's name, not the object opened above. The whole sheet is in
    // memory before writeResults starts, so a failed read leaves FILE alone.
    const exchange::ResultsSheet sheet = exchange::readResultsSheet(database->databaseName());
    exchange::writeResults(path, sheet, format);
    out() << "Wrote " << sheet.rows.size() << " results to " << path << Qt::endl;
    return kExitOk;
}

}  // namespace

Command exportResultsCommand() {
    // Starts from the shared target options, which openTarget reads, and adds the one that
    // formatFor looks up.
    QList<QCommandLineOption> options = targetOptions();
    options << QCommandLineOption(kFormat, QStringLiteral("csv or xlsx (default: by FILE's name)."),
                                  QStringLiteral("FORMAT"));
    return {QStringLiteral("export-results"),
            {QStringLiteral("export-results FILE [--format csv|xlsx] [--alias NAME | --dir DIR]")},
            QStringLiteral(
                "Write every row of the results journal to FILE, sorted by surname as the results "
                "sheet is: Id, names, group, date, the 50 weights, score, grade and grade text. "
                "CSV is made for a Russian-locale Excel or LibreOffice (UTF-8 with a byte-order "
                "mark, ';' between fields, dates dd.mm.yyyy, decimal comma); xlsx is an Excel "
                "workbook."),
            options,
            1,
            1,
            runExportResults};
}

}  // namespace zachet::admin
