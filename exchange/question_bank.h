// The question bank as the exchange formats carry it: questions with their number, text and
// three answers, each answer with its one-digit weight.
//
// Every reader (question_files.h) turns a file into Questions and checks them as a bank
// (bank_reading.h) before anything is written, so that an import either takes every question
// of a file or none.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <optional>

namespace zachet::exchange {

inline constexpr int kAnswerCount = 3;

struct Answer {
    QString text;
    QString weight;  // one digit "0".."9", or empty
    bool operator==(const Answer&) const = default;
};

struct Question {
    int number = 0;  // Nom; 0 when the bank has none for it
    QString text;
    std::array<Answer, kAnswerCount> answers;
    bool operator==(const Question&) const = default;
};

// A weight as the bank holds it: one digit "0".."9" (or empty, which is no digit).
bool isDigitWeight(const QString& weight);

// "Question 12 "Столица Франции…"" — how every message names a question: the text's first 40
// characters, white space runs as one space, characters that do not print escaped
// (shownText).
QString questionLabel(int number, const QString& text);
QString questionLabel(const Question& question);

// The rows of que.db (as db::Database::readRows gives them) as questions, in the order of
// their numbers (rows without a number last, as they came); and questions as rows for
// db::Database::replaceRows, each with its number as its Id.
QList<Question> questionsFromRows(const QList<QVariantList>& rows);
QList<QVariantList> rowsFromQuestions(const QList<Question>& questions);

// Moodle's answer grades: a weight becomes a fraction of the question's highest weight
// (percent), snapped to the nearest of the fractions Moodle accepts; back, a percentage
// becomes a digit, 100 % being 9, rounded.
QList<double> moodleFractions();  // percent, highest first
double weightPercent(const QString& weight, int highest);
std::optional<QString> weightFromPercent(double percent);  // nullopt outside 0..100
int highestWeight(const Question& question);               // 0 when no weight is given

// Percent as the formats write it: "100", "40", "33.33333".
QString percentText(double percent);

// The weights line that GIFT and Moodle XML files of ours carry beside each question
// ("9 4 -", "-" for an empty weight), so that a round trip gives back the very digits; a file
// from elsewhere has none and its fractions are turned into digits.
QString weightsNote(const Question& question);
// The weights of a note, when it is one and agrees with the fractions read from the file.
std::optional<std::array<QString, kAnswerCount>> weightsFromNote(
    const QString& note, const std::array<double, kAnswerCount>& percents);

}  // namespace zachet::exchange
