/*
 * Gathers the questions of one file and turns them into a QuestionFile with its list of problems.
 * add() checks the content of each question at once, but its number stays open until finish(),
 * since one later name that is no number switches the whole file to numbering by place. finish()
 * then settles the numbers, adds the number problems to those already noted and sorts them by
 * line. A failure set by fail() replaces all of that.
 */
#include "exchange/bank_reading.h"

#include "database/tables.h"
#include "exchange/text_decoding.h"

#include <QSet>
#include <algorithm>

namespace zachet::exchange {

namespace {

// Of a question's text, what a label can quote: enough to fill its 40 characters.
constexpr int kQuotedLength = 200;
constexpr int kShownWeightLength = 12;

// "1-10, 12, 14": numbers in order as runs.
QString runsOf(const QList<int>& numbers) {
    QStringList runs;
    for (qsizetype i = 0; i < numbers.size();) {
        // Needs ascending numbers without repeats. j moves to the last number of the run that
        // starts at i: 1, 2, 3, 5 gives "1-3, 5", and an empty list gives an empty text.
        qsizetype j = i;
        while (j + 1 < numbers.size() && numbers.at(j + 1) == numbers.at(j) + 1) ++j;
        runs << (j == i ? QString::number(numbers.at(i))
                        : QStringLiteral("%1-%2").arg(numbers.at(i)).arg(numbers.at(j)));
        i = j + 1;
    }
    return runs.join(QStringLiteral(", "));
}

QStringList contentProblems(const Question& q) {
    QStringList problems;
    if (q.text.trimmed().isEmpty()) problems << QStringLiteral("the question's text is empty");
    for (int a = 0; a < kAnswerCount; ++a) {
        const Answer& answer = q.answers[a];
        if (answer.text.trimmed().isEmpty())
            problems << QStringLiteral("answer %1 is empty").arg(a + 1);
        // An empty weight is accepted; only a weight that is present must be one digit.
        if (!answer.weight.isEmpty() && !isDigitWeight(answer.weight))
            problems << QStringLiteral("the weight \"%1\" of answer %2 is not one digit")
                            .arg(shownText(answer.weight.left(kShownWeightLength)))
                            .arg(a + 1);
    }
    return problems;
}

}  // namespace

void BankReading::NumberTally::add(int number) {
    // The range test comes first because the bitset has places 0 to 50 only, and test() throws
    // beyond them. Each repeat counts: 7, 7, 7 makes twice 2.
    if (number < 1 || number > db::kQuestionCount)
        ++outside;
    else if (seen.test(size_t(number)))
        ++twice;
    else
        seen.set(size_t(number));
}

void BankReading::add(qint64 line, const QString& name, const Question& question,
                      const QString& problem) {
    Entry e;
    e.line = line;
    e.place = ++m_count;
    e.text = question.text.left(kQuotedLength);
    if (m_numbering == Numbering::Given) {
        e.given = question.number;
        m_numbers.add(e.given);
    } else {
        bool isNumber = false;
        const int n = name.trimmed().toInt(&isNumber);
        if (isNumber) e.named = n;
        m_allNamed = m_allNamed && isNumber;
        // A name that is no number gives n = 0 and is tallied as outside. That does no harm:
        // m_allNamed is then false, and finish() leaves this tally unused.
        m_numbers.add(n);
    }
    // A problem from the reader stands alone, so a question that could not be read is not also
    // reported for empty text or answers.
    const QStringList problems =
        problem.isEmpty() ? contentProblems(question) : QStringList{problem};
    for (const QString& p : problems) this->problem(e, p);
    if (m_kept.size() < kKeptQuestions) {
        // Set only after problem() has copied the entry, so the copies carry no answers. A faulty
        // question is kept without its content, and its number still counts as present.
        if (problems.isEmpty()) e.question = question;
        m_kept << e;
    }
}

void BankReading::fail(const QString& problem) {
    if (!m_failure) m_failure = problem;
}

void BankReading::problem(const Entry& who, const QString& what) {
    if (m_problems.size() >= kShownProblems) {
        ++m_moreProblems;
        return;
    }
    m_problems << Problem{who.line, who, what};
}

// Valid only once every question has been added, as m_allNamed can still change before that. Names
// "3" and "x" give the numbers 1 and 2, their places.
int BankReading::numberOf(const Entry& e) const {
    if (m_numbering == Numbering::Given) return e.given;
    return m_allNamed ? e.named.value_or(0) : e.place;
}

QString BankReading::line(const Problem& p) const {
    // The label and the problem go in with one arg() call, so a "%1" inside the question's text is
    // not taken for a placeholder.
    return QStringLiteral("line %1: %2: %3")
        .arg(p.line)
        .arg(questionLabel(numberOf(p.who), p.who.text), p.what);
}

QString BankReading::countProblem() const {
    const int bank = db::kQuestionCount;
    if (m_count == 0) return QStringLiteral("the file holds no questions");
    if (m_count > bank)
        return QStringLiteral("the file holds %1 questions; a bank holds exactly %2")
            .arg(m_count)
            .arg(bank);
    // At most 50 questions get this far, and m_kept has room for 100, so it holds them all.
    QSet<int> present;
    for (const Entry& e : m_kept) present.insert(numberOf(e));
    QList<int> missing;
    for (int n = 1; n <= bank; ++n)
        if (!present.contains(n)) missing << n;
    if (missing.isEmpty()) return {};
    const QString numbers = runsOf(missing);
    const bool one = missing.size() == 1;
    // With 48 questions and 3 and 4 absent, the message ends "questions 3-4 are missing". Exactly
    // 50 questions can lack a number only through a repeated or outside one, which the last
    // message covers.
    if (m_count < bank)
        return QStringLiteral("the file holds %1, but a bank needs all %2: %3 %4 %5")
            .arg(m_count == 1 ? QStringLiteral("1 question")
                              : QStringLiteral("%1 questions").arg(m_count))
            .arg(bank)
            .arg(one ? QStringLiteral("question") : QStringLiteral("questions"), numbers,
                 one ? QStringLiteral("is missing") : QStringLiteral("are missing"));
    return QStringLiteral("no question of the file has the %1 %2")
        .arg(one ? QStringLiteral("number") : QStringLiteral("numbers"), numbers);
}

QuestionFile BankReading::finish() {
    QuestionFile file;
    if (m_failure) {
        file.problems = QStringList{*m_failure};
        file.problemCount = 1;
        return file;
    }
    // The number problems are shown for the questions kept, and counted for all of them: in
    // file order, only the places past 50 are numbers outside the bank.
    const bool byPlace = m_numbering == Numbering::ByNames && !m_allNamed;
    // By place, a file of 53 questions has 3 number problems: places 51, 52 and 53.
    const int numberProblems =
        byPlace ? std::max(0, m_count - db::kQuestionCount) : m_numbers.outside + m_numbers.twice;
    QList<Problem> found = m_problems;
    QSet<int> seen;
    for (const Entry& e : m_kept) {
        const int n = numberOf(e);
        if (n < 1 || n > db::kQuestionCount)
            found << Problem{
                e.line, e,
                QStringLiteral("its number is not one of 1 to %1").arg(db::kQuestionCount)};
        else if (seen.contains(n))
            found << Problem{e.line, e, QStringLiteral("number %1 is given twice").arg(n)};
        seen.insert(n);
        if (e.question) {
            Question q = *e.question;
            q.number = n;
            file.questions << q;
        }
    }
    // The stable sort keeps the order within a line: content problems first, then the number
    // problem.
    std::stable_sort(found.begin(), found.end(),
                     [](const Problem& x, const Problem& y) { return x.line < y.line; });
    // Counted from the tallies and not from found, which lacks the problems past the limits.
    file.problemCount = int(m_problems.size()) + m_moreProblems + numberProblems;
    if (const QString count = countProblem(); !count.isEmpty()) {
        file.problems << count;
        ++file.problemCount;
    }
    for (const Problem& p : found) {
        // The count problem, when there is one, takes one of the 100 places. With 250 problems in
        // all, 100 are shown and the closing line says 150 more.
        if (file.problems.size() >= kShownProblems) break;
        file.problems << line(p);
    }
    if (file.problemCount > file.problems.size())
        file.problems << (file.problemCount - file.problems.size() == 1
                              ? QStringLiteral("\u2026and 1 more problem")
                              : QStringLiteral("\u2026and %1 more problems")
                                    .arg(file.problemCount - file.problems.size()));
    return file;
}

}  // namespace zachet::exchange
