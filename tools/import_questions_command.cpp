// import-questions FILE: replaces the question bank with the questions of a file, whole or not
// at all, keeping the previous bank in the archive folder.

#include "exchange/question_files.h"
#include "exchange/text_decoding.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"
#include "tools/target_database.h"

#include <QFileInfo>

namespace zachet::admin {

namespace {

// Every problem of the file on a line of its own (at most exchange::kShownProblems, and a
// line for the rest); the last line ends the command.
[[noreturn]] void refuse(const QString& name, const exchange::QuestionFile& file) {
    if (file.problems.size() == 1)
        fail(QStringLiteral("%1: %2; nothing was imported").arg(name, file.problems.front()));
    for (const QString& problem : file.problems)
        err() << "zachet-admin: " << name << ": " << problem << Qt::endl;
    fail(QStringLiteral("%1: %2 problems; nothing was imported").arg(name).arg(file.problemCount));
}

int runImportQuestions(const CommandLine& line) {
    const QString path = line.arguments().at(0);
    const QString name = exchange::shownText(QFileInfo(path).fileName());
    const auto database = openTarget(line);
    const exchange::QuestionFile file = exchange::loadQuestions(path);
    if (!file.note.isEmpty()) out() << name << ": " << file.note << Qt::endl;
    if (!file.problems.isEmpty()) refuse(name, file);
    const db::TableDefinition& bank = db::questionBankTable();
    if (database->isInUse(bank.fileName))
        fail(
            QStringLiteral("the question bank is open in an examiner program; close it and try "
                           "again (nothing was imported)"));
    const QString kept = database->view(bank)->archiveTable();
    database->replaceRows(bank, exchange::rowsFromQuestions(file.questions));
    out() << "Imported " << file.questions.size() << " questions from " << path
          << "; the previous bank is kept in " << kept << Qt::endl;
    return kExitOk;
}

}  // namespace

Command importQuestionsCommand() {
    return {QStringLiteral("import-questions"),
            {QStringLiteral("import-questions FILE [--alias NAME | --dir DIR]")},
            QStringLiteral(
                "Replace the question bank with the questions of FILE (.csv, .gift, .txt (GIFT) "
                "or .xml, as export-questions writes them; GIFT and Moodle XML multiple-choice "
                "questions with three answers, a 100 % answer weighing 9, HTML read as plain "
                "text). UTF-8, UTF-16 with a byte-order mark and Windows-1251 files are read. "
                "The whole file is checked first: every problem is reported, naming its line and "
                "question, and nothing changes unless all 50 questions are sound. Refused while "
                "an examiner has the bank open. The previous bank is kept as "
                "archive/que-NNNN-YYYYMMDD-HHMMSS.db."),
            targetOptions(),
            1,
            1,
            runImportQuestions};
}

}  // namespace zachet::admin
