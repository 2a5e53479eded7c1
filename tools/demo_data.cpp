/*
 * Fills a database with demo questions and a matching grade scale. fillDemo has the whole resource
 * parsed and checked before it writes the first row, so a malformed question leaves the tables
 * untouched. The same list then feeds both tables: its questions go into the bank, and its best
 * weights, added up by maxScore, decide how many rows the grade scale gets.
 */
#include "tools/demo_data.h"

#include "database/database.h"
#include "tools/admin_error.h"
#include "tools/progress.h"

#include <QFile>
#include <QStringList>
#include <algorithm>

namespace zachet::admin {

namespace {

const QString kQuestionFile = QStringLiteral(":/demo/questions.tsv");
constexpr int kColumns = 7;  // question, then answer and weight three times

bool isDigit(const QString& weight) { return weight.size() == 1 && weight.at(0).isDigit(); }

// `number` serves the error messages only; the question's stored number comes from its place in
// the list.
DemoQuestion parseQuestion(const QString& line, int number) {
    const QStringList cols = line.split(QLatin1Char('\t'));
    if (cols.size() != kColumns)
        fail(QStringLiteral("demo question %1: %2 columns, expected %3")
                 .arg(number)
                 .arg(cols.size())
                 .arg(kColumns));
    DemoQuestion q;
    q.text = cols.at(0);
    for (int k = 0; k < 3; ++k) {
        // Answers sit in columns 1, 3 and 5, weights in 2, 4 and 6; k = 2 reads 5 and 6, the last
        // of the seven.
        q.answers[size_t(k)] = cols.at(1 + 2 * k);
        q.weights[size_t(k)] = cols.at(2 + 2 * k);
        if (!isDigit(q.weights[size_t(k)]))
            fail(QStringLiteral("demo question %1: weight %2 is not one digit")
                     .arg(number)
                     .arg(k + 1));
    }
    return q;
}

void fillQuestionBank(db::Database& database, const QList<DemoQuestion>& questions) {
    auto view = database.view(db::questionBankTable());
    view->open();
    Progress progress(view->tableName(), int(questions.size()));
    for (int i = 0; i < questions.size(); ++i) {
        const DemoQuestion& q = questions.at(i);
        view->insert();
        // Numbers start at 1 while the list starts at 0, so the order of the lines in the resource
        // is the numbering.
        view->fieldByName(QStringLiteral("Nom")).setValue(i + 1);
        view->fieldByName(QStringLiteral("Q")).setAsString(q.text);
        for (int k = 1; k <= 3; ++k) {
            view->fieldByName(QStringLiteral("Ans%1").arg(k)).setAsString(q.answers[size_t(k - 1)]);
            view->fieldByName(QStringLiteral("B%1").arg(k)).setAsString(q.weights[size_t(k - 1)]);
        }
        view->post();
        progress.step();
    }
    view->close();
    progress.finish();
}

void fillGradeScale(db::Database& database, int maximum) {
    auto view = database.view(db::gradeScaleTable());
    view->open();
    // One more than the maximum, because score 0 has a row as well: a maximum of 200 gives 201
    // rows.
    Progress progress(view->tableName(), maximum + 1);
    for (int score = 0; score <= maximum; ++score) {
        const Grade grade = gradeFor(score, maximum);
        view->insert();
        // Id is one ahead of the score, so score 0 is stored with Id 1.
        view->fieldByName(QStringLiteral("Id")).setValue(score + 1);
        view->fieldByName(QStringLiteral("N")).setValue(score);
        view->fieldByName(QStringLiteral("Data")).setAsString(grade.text);
        view->fieldByName(QStringLiteral("Ocenka")).setValue(grade.mark);
        view->post();
        progress.step();
    }
    view->close();
    progress.finish();
}

}  // namespace

QList<DemoQuestion> demoQuestions() {
    QFile file(kQuestionFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("the demo questions are missing from this build"));
    QList<DemoQuestion> questions;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Also drops the empty piece that split() leaves after the final line feed.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // Counts questions, not lines, so comments and blank lines do not shift the number in an
        // error message.
        questions.append(parseQuestion(line, int(questions.size()) + 1));
    }
    if (questions.size() != db::kQuestionCount)
        fail(QStringLiteral("the demo has %1 questions, expected %2")
                 .arg(questions.size())
                 .arg(db::kQuestionCount));
    return questions;
}

int maxScore(const QList<DemoQuestion>& questions) {
    int total = 0;
    for (const DemoQuestion& q : questions) {
        int best = 0;
        // Only the best answer counts, as one answer is scored per question: weights 0, 5 and 3
        // add 5, not 8.
        for (const QString& w : q.weights) best = std::max(best, w.toInt());
        total += best;
    }
    return total;
}

Grade gradeFor(int score, int maximum) {
    // Shares in percent, compared in whole numbers so that a boundary score is never rounded away.
    struct Step {
        int percent;
        Grade grade;
    };
    // Must stay in falling order, because the first step that is reached decides the grade.
    static const Step steps[] = {
        {85, {5, QStringLiteral("отлично")}},
        {70, {4, QStringLiteral("хорошо")}},
        {50, {3, QStringLiteral("удовлетворительно")}},
    };
    for (const Step& s : steps) {
        // With a maximum of 90, a score of 77 gives 7700 >= 7650 and a 5; 76 gives 7600, misses
        // that step, and passes 6300 for a 4.
        if (score * 100 >= maximum * s.percent) return s.grade;
    }
    return {2, QStringLiteral("неудовлетворительно")};
}

void fillDemo(db::Database& database) {
    const QList<DemoQuestion> questions = demoQuestions();
    fillQuestionBank(database, questions);
    fillGradeScale(database, maxScore(questions));
}

}  // namespace zachet::admin
