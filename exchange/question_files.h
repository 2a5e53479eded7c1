// Question files in and out, by the file's extension:
//
//   .csv        Nom;Q;Ans1;B1;Ans2;B2;Ans3;B3, a header row and one row per question
//               (csv_format.h)
//   .gift,      Moodle's GIFT text format, multiple choice: "::12::text{=right ~%40%near ~wrong}"
//   .txt        (Moodle's own GIFT files are often named .gift.txt or .txt)
//   .xml        Moodle XML, <question type="multichoice"> with <single>true</single>
//
// The bytes are read as UTF-8, UTF-16 with a byte-order mark, or Windows-1251
// (text_decoding.h). GIFT and Moodle XML carry a weight as a fraction of the question's highest
// weight, snapped to Moodle's grades, the highest marked as the right answer; reading turns the
// fractions back into digits (100 % is 9). Their question name is its number; a file whose
// questions are not all named by numbers is numbered in file order. Their texts are read as
// Moodle reads them (edges trimmed) and as a candidate would see them (text_formats.h: HTML
// and Markdown become plain text; a question that shows an image is refused).
//
// Reading reports every problem of a file at once: each question it cannot take (another
// question type, not three answers, a missing column, an image), each that is no part of a
// bank (an empty text or answer, a weight that is not one digit, a number outside 1 to 50 or
// given twice), and a bank that is not all 50 questions; each with its line and question, at
// most kShownProblems lines and then "...and N more problems". The caller then imports none of
// the file.
//
// Writing gives back the same bank on reading: CSV exactly; Moodle XML and GIFT except what
// their readers cannot carry, each such question named in a warning (see writeQuestions).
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

// The largest question file read: far more than any 50 questions, small enough that reading it
// whole is safe.
inline constexpr qint64 kMaxQuestionFileBytes = 64 * 1024 * 1024;

struct QuestionFile {
    QList<Question> questions;  // those that can be taken, in file order
    QStringList problems;       // one line each; empty when the file is a sound bank
    int problemCount = 0;       // all of them, those past the shown lines included
    QString note;               // how the file was read, when that is worth a line
};

// Reads a question file's bytes and checks the bank they hold (see above). The bytes are let go
// of once decoded: a caller that moves them in does not hold the file twice.
QuestionFile readQuestions(QByteArray bytes, QuestionFormat format);

struct WrittenQuestions {
    QByteArray bytes;
    // One line per question that will not read back as it is, or that Moodle would refuse:
    //   - GIFT and Moodle XML keep no white space at the edges of a text (Moodle trims it);
    //   - Moodle XML cannot carry the control characters of XML 1.0's exclusions (all below
    //     U+0020 but tab, LF and CR), nor a NUL in any format: they are left out;
    //   - Moodle takes a single-answer question only with an answer worth 100 %.
    QStringList warnings;
};
WrittenQuestions writeQuestions(const QList<Question>& questions, QuestionFormat format);

// The file level, for the admin tool: the format from the extension (an unknown one refused),
// the file written whole or not at all, a file over kMaxQuestionFileBytes refused before it is
// read. Both throw ExchangeError naming the file when it cannot be read or written;
// saveQuestions returns the warnings of writeQuestions.
QStringList saveQuestions(const QString& path, const QList<Question>& questions);
QuestionFile loadQuestions(const QString& path);

// The readers and writers of each format, for readQuestions and writeQuestions (which leaves
// out what a format cannot carry before its writer sees the questions).
QuestionFile readQuestionsCsv(QByteArray bytes);
QuestionFile readQuestionsGift(QByteArray bytes);
QuestionFile readQuestionsXml(QByteArray bytes);
QByteArray questionsCsv(const QList<Question>& questions);
QByteArray questionsGift(const QList<Question>& questions);
QByteArray questionsXml(const QList<Question>& questions);

}  // namespace zachet::exchange
