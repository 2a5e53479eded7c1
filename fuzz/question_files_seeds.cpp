// Seeds for fuzz_question_files: banks written by the project's own writers in each format (the
// fixtures of other software are seeds too, where they are).
#include "exchange/question_files.h"
#include "fuzz/support/seed_corpus.h"
#include "tests/exchange/question_banks.h"

#include <QDir>
#include <QFile>

using namespace zachet;

int main(int argc, char* argv[]) {
    const QDir corpus = zachet::fuzz::seedCorpus(argc, argv);
    const QList<std::pair<const char*, QList<exchange::Question>>> banks{
        {"tricky", testing::trickyBank()}, {"special", testing::specialBank()}};
    const QList<std::pair<const char*, exchange::QuestionFormat>> formats{
        {"csv", exchange::QuestionFormat::Csv},
        {"gift", exchange::QuestionFormat::Gift},
        {"xml", exchange::QuestionFormat::MoodleXml}};
    for (const auto& [bank, questions] : banks)
        for (const auto& [extension, format] : formats) {
            QFile file(corpus.filePath(QStringLiteral("seed-%1.%2").arg(bank, extension)));
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(exchange::writeQuestions(questions, format).bytes) < 0)
                return 1;
        }
    return 0;
}
