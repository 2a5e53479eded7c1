#include "exchange/question_files.h"

#include "exchange/exchange_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zachet::exchange {

namespace {

QuestionFormat formatOrRefuse(const QString& path) {
    const auto format = questionFormatOf(path);
    if (!format)
        throw ExchangeError(
            QStringLiteral("'%1': the file name must end in .csv, .gift or .xml").arg(path));
    return *format;
}

}  // namespace

std::optional<QuestionFormat> questionFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("csv")) return QuestionFormat::Csv;
    if (suffix == QStringLiteral("gift")) return QuestionFormat::Gift;
    if (suffix == QStringLiteral("xml")) return QuestionFormat::MoodleXml;
    return std::nullopt;
}

QByteArray writeQuestions(const QList<Question>& questions, QuestionFormat format) {
    switch (format) {
        case QuestionFormat::Csv: return questionsCsv(questions);
        case QuestionFormat::Gift: return questionsGift(questions);
        case QuestionFormat::MoodleXml: return questionsXml(questions);
    }
    return {};
}

QuestionFile readQuestions(const QByteArray& bytes, QuestionFormat format) {
    switch (format) {
        case QuestionFormat::Csv: return readQuestionsCsv(bytes);
        case QuestionFormat::Gift: return readQuestionsGift(bytes);
        case QuestionFormat::MoodleXml: return readQuestionsXml(bytes);
    }
    return {};
}

void saveQuestions(const QString& path, const QList<Question>& questions) {
    const QuestionFormat format = formatOrRefuse(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(writeQuestions(questions, format)) < 0 ||
        !file.commit())
        throw ExchangeError(QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString()));
}

QuestionFile loadQuestions(const QString& path) {
    const QuestionFormat format = formatOrRefuse(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeError(QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString()));
    QuestionFile read = readQuestions(file.readAll(), format);
    if (read.problems.isEmpty()) read.problems = checkBank(read.questions);
    return read;
}

}  // namespace zachet::exchange
