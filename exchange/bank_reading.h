// Where the three readers put what they read: each question as it is read, with its line, its
// name and the problem that keeps it out, if any. BankReading checks the bank as the questions
// come (text and answers not empty, weights one digit) and at the end (numbers 1 to 50, each
// once, all of them there), and gives every problem of the file at once, each with its line and
// question, in the order of the file.
//
// Memory stays small whatever the file holds: a bank is 50 questions, so BankReading keeps
// the first kKeptQuestions of a file and only counts the rest, and keeps the first
// kShownProblems problems and only counts the rest ("...and 520950 more problems").
#pragma once

#include "database/tables.h"
#include "exchange/question_files.h"

#include <bitset>
#include <optional>

namespace zachet::exchange {

inline constexpr int kShownProblems = 100;
inline constexpr int kKeptQuestions = 2 * db::kQuestionCount;

class BankReading {
public:
    // GIFT and Moodle XML: a question's number is its name when every name in the file is a
    // number, else its place in the file. CSV: the number is given (Nom), 0 when it is none.
    enum class Numbering {
        ByNames,
        Given
    };
    explicit BankReading(Numbering numbering) : m_numbering(numbering) {}

    // One question of the file, from `line`. `name` is its GIFT or XML name (ByNames) or its
    // Nom (Given: question.number is then set); `problem` says why it cannot be taken, empty
    // when it can.
    void add(qint64 line, const QString& name, const Question& question, const QString& problem);
    // A problem that ends the reading (a file cut short, a header that is not ours): reported
    // alone, whatever was read before.
    void fail(const QString& problem);

    QuestionFile finish();

private:
    struct Entry {
        qint64 line = 0;
        std::optional<int> named;          // the name as a number, when it is one
        int given = 0;                     // Numbering::Given
        int place = 0;                     // 1 for the file's first question
        QString text;                      // for the label; the question's own text
        std::optional<Question> question;  // when it can be taken
    };
    struct Problem {
        qint64 line = 0;
        Entry who;  // its question (without the answers)
        QString what;
    };
    // The number problems of every question, kept or not: numbers outside 1 to 50 and numbers
    // given twice.
    struct NumberTally {
        int outside = 0, twice = 0;
        std::bitset<51> seen;
        void add(int number);
    };

    int numberOf(const Entry& e) const;
    void problem(const Entry& who, const QString& what);
    QString line(const Problem& p) const;
    QString countProblem() const;

    Numbering m_numbering;
    bool m_allNamed = true;
    int m_count = 0;
    NumberTally m_numbers;  // of the given numbers, or of the names as numbers
    QList<Entry> m_kept;
    QList<Problem> m_problems;
    int m_moreProblems = 0;
    std::optional<QString> m_failure;
};

}  // namespace zachet::exchange
