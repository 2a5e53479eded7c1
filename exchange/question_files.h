// Question files in and out, by the file's extension:
//
//   .csv   Nom;Q;Ans1;B1;Ans2;B2;Ans3;B3, a header row and one row per question (csv_format.h)
//   .gift  Moodle's GIFT text format, multiple choice: "::12::text{=right ~%40%near ~wrong}"
//   .xml   Moodle XML, <question type="multichoice"> with <single>true</single>
//
// GIFT and Moodle XML carry a weight as a fraction of the question's highest weight, snapped
// to Moodle's grades, the highest marked as the right answer; reading turns the fractions back
// into digits (100 % is 9). Their question name is its number; a file whose questions are not
// all named by numbers is numbered in file order.
//
// A reader reports every question it cannot take (another question type, not three answers,
// a missing column) by its number and name; the caller then imports none of the file.
#pragma once

#include "exchange/question_bank.h"

#include <QByteArray>
#include <optional>

namespace zachet::exchange {

enum class QuestionFormat {
    Csv,
    Gift,
    MoodleXml
};

std::optional<QuestionFormat> questionFormatOf(const QString& path);

struct QuestionFile {
    QList<Question> questions;
    QStringList problems;  // one line each, naming the question where there is one
};

QByteArray questionsCsv(const QList<Question>& questions);
QuestionFile readQuestionsCsv(const QByteArray& bytes);
QByteArray questionsGift(const QList<Question>& questions);
QuestionFile readQuestionsGift(const QByteArray& bytes);
QByteArray questionsXml(const QList<Question>& questions);
QuestionFile readQuestionsXml(const QByteArray& bytes);

QByteArray writeQuestions(const QList<Question>& questions, QuestionFormat format);
QuestionFile readQuestions(const QByteArray& bytes, QuestionFormat format);

// The file level, for the admin tool: the format from the extension (an unknown one refused),
// the file written whole or not at all. loadQuestions also checks the bank (checkBank), so
// that its problems are everything that keeps the file from replacing the bank. Both throw
// ExchangeError naming the file when it cannot be read or written.
void saveQuestions(const QString& path, const QList<Question>& questions);
QuestionFile loadQuestions(const QString& path);

}  // namespace zachet::exchange
