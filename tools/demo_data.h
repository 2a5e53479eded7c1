// The demo database: a question bank of 50 school questions and the grade scale for it.
//
// The questions live in demo/questions.tsv (built into the tool), one a line in order of their
// number. The grade scale has a row for every score from 0 to the bank's maximum (the sum of
// each question's best weight), graded on the five-point school scale by share of the maximum.
#pragma once

#include <QList>
#include <QString>
#include <array>

namespace zachet::db {
class Database;
}

namespace zachet::admin {

struct DemoQuestion {
    QString text;
    std::array<QString, 3> answers;
    std::array<QString, 3> weights;  // one decimal digit each
};

// The built-in questions, checked: exactly 50, three answers each, every weight one digit.
QList<DemoQuestion> demoQuestions();
// The highest score a candidate can reach: the best weight of each question, added up.
int maxScore(const QList<DemoQuestion>& questions);

struct Grade {
    int mark;      // 2 to 5
    QString text;  // at most 20 characters, as the grade scale's Data holds it
};
// The grade of `score` out of `maximum`: 5 from 85 %, 4 from 70 %, 3 from 50 %, else 2.
Grade gradeFor(int score, int maximum);

// Fills the (empty) question bank and grade scale of the database, showing progress.
void fillDemo(db::Database& database);

}  // namespace zachet::admin
