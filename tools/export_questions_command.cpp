// export-questions FILE: the question bank as CSV, GIFT or Moodle XML.

#include "exchange/question_files.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"
#include "tools/target_database.h"

namespace zachet::admin {

namespace {

// Passes the bank through memory in one piece: rows become questions, and saveQuestions writes
// them. The file is not touched until every row has been read and converted, so an error before
// that leaves an existing FILE as it was.
int runExportQuestions(const CommandLine& line) {
    const QString path = line.arguments().at(0);
    const auto database = openTarget(line);
    const auto questions = exchange::questionsFromRows(database->readRows(db::questionBankTable()));
    // What the format cannot carry comes back as warnings, not as an exception. They go to stderr
    // after the summary and the exit code stays 0, so a script has to look at stderr to notice
    // them.
    const QStringList warnings = exchange::saveQuestions(path, questions);
    out() << "Wrote " << questions.size() << " questions to " << path << Qt::endl;
    for (const QString& warning : warnings)
        err() << "zachet-admin: warning: " << warning << Qt::endl;
    return kExitOk;
}

}  // namespace

Command exportQuestionsCommand() {
    return {QStringLiteral("export-questions"),
            {QStringLiteral("export-questions FILE [--alias NAME | --dir DIR]")},
            QStringLiteral(
                "Write the question bank to FILE, by its extension: .csv "
                "(Nom;Q;Ans1;B1;Ans2;B2;Ans3;B3), .gift or .txt (Moodle's GIFT) or .xml (Moodle "
                "XML). GIFT and Moodle XML carry each weight as a fraction of the question's "
                "highest weight, that one marked as the right answer. A warning names each "
                "question the file cannot carry exactly and each that Moodle would refuse."),
            targetOptions(),
            1,
            1,
            runExportQuestions};
}

}  // namespace zachet::admin
