/*
 * Holds one small set of test data, a bank of eight questions, a grade scale and seven journal
 * rows, and gives it in two forms. One is exchange objects, which can be fed straight to the
 * statistics builder; the other is SQL that fills a database with the same content. Both forms
 * come from the same constants and functions, so figures computed from either can be compared. The
 * question and answer texts are the exception: they are spelled out in both places and must be
 * changed together.
 */
#include "statistics_journal.h"

#include "tests/support/temp_database.h"

namespace zachet::testing {

namespace {

struct Weights {
    int nom;
    const char* b1;
    const char* b2;
    const char* b3;
};
// Question 4 has no answer above zero, and question 5 is the one that no journal row answers.
constexpr Weights kBank[] = {{1, "9", "2", "0"}, {2, "5", "0", "0"}, {3, "4", "2", "0"},
                             {4, "0", "0", "0"}, {5, "2", "1", "0"}, {6, "3", "1", "0"},
                             {7, "9", "8", "0"}, {8, "9", "1", "0"}};

struct Test {
    const char* group;
    QList<int> questions;  // Q1..Q8; -1 for no weight
    std::optional<double> score;
};
// Each score is the sum of the row's weights with -1 left out: 9+0+4+0+3+9+9 gives 34 for the
// first. The last two rows have no score: one stops after two answers, the other has none. Each
// weight must be one that the bank gives for that question.
const QList<Test>& tests() {
    static const QList<Test> all{
        {"101", {9, 0, 4, 0, -1, 3, 9, 9}, 34},
        {"101", {9, 0, 4, 0, -1, 3, 9, 0}, 25},
        {"102", {9, 0, 2, 0, -1, 1, 9, 0}, 21},
        {"102", {9, 5, 0, 0, -1, 0, 9, 0}, 23},
        {"", {9, 5, 0, 0, -1, 0, 8, 0}, 22},
        {"101", {2, 0}, std::nullopt},
        {"102", {}, std::nullopt},
    };
    return all;
}

}  // namespace

QList<exchange::Question> statisticsBank() {
    QList<exchange::Question> bank;
    for (const Weights& w : kBank) {
        exchange::Question q;
        q.number = w.nom;
        q.text = QStringLiteral("Вопрос %1").arg(w.nom);
        const char* weights[] = {w.b1, w.b2, w.b3};
        for (int a = 0; a < exchange::kAnswerCount; ++a)
            q.answers[size_t(a)] = {QStringLiteral("Ответ %1.%2").arg(w.nom).arg(a + 1),
                                    QString::fromLatin1(weights[a])};
        bank << q;
    }
    return bank;
}

// The steps cover each whole score from 0 to 33, with the grade changing at 21, 25 and 31. The
// journal's 21 and 25 sit right on such borders, and its 34 lies one above the last step.
QList<exchange::GradeStep> statisticsScale() {
    QList<exchange::GradeStep> scale;
    for (int n = 0; n <= 33; ++n) {
        if (n <= 20)
            scale.append({double(n), QStringLiteral("неуд"), 2.0});
        else if (n <= 24)
            scale.append({double(n), QStringLiteral("удовл"), 3.0});
        else if (n <= 30)
            scale.append({double(n), QStringLiteral("хорошо"), 4.0});
        else
            scale.append({double(n), QStringLiteral("отлично"), 5.0});
    }
    return scale;
}

QList<exchange::JournalRow> statisticsJournal() {
    QList<exchange::JournalRow> rows;
    for (const Test& t : tests()) {
        exchange::JournalRow row;
        row.group = QString::fromUtf8(t.group);
        // A weight of 0 is an answer and is stored; for -1, or past the end of a short list, the
        // place stays unset.
        for (qsizetype i = 0; i < t.questions.size(); ++i)
            if (t.questions.at(i) >= 0) row.weights[size_t(i)] = t.questions.at(i);
        row.score = t.score;
        rows << row;
    }
    return rows;
}

exchange::QuestionStatistics statisticsOfTheJournal() {
    exchange::StatisticsBuilder builder(statisticsBank(), statisticsScale());
    for (const exchange::JournalRow& row : statisticsJournal()) builder.add(row);
    return builder.result();
}

QList<TableStatement> statisticsStatements() {
    QList<TableStatement> statements;
    for (const Weights& w : kBank)
        statements.append(
            {QStringLiteral("que.db"),
             QStringLiteral("INSERT INTO que (Nom, Q, Ans1, B1, Ans2, B2, Ans3, B3) VALUES "
                            "(%1, 'Вопрос %1', 'Ответ %1.1', '%2', 'Ответ %1.2', '%3', "
                            "'Ответ %1.3', '%4')")
                 .arg(w.nom)
                 .arg(QLatin1String(w.b1), QLatin1String(w.b2), QLatin1String(w.b3))});
    // The score serves as both Id and N. The grade is read without a check because each step of
    // this scale has one.
    for (const exchange::GradeStep& step : statisticsScale())
        statements.append({QStringLiteral("Res.db"),
                           QStringLiteral("INSERT INTO Res (Id, N, Data, Ocenka) VALUES "
                                          "(%1, %1, '%2', %3)")
                               .arg(step.score)
                               .arg(step.text)
                               .arg(*step.grade)});
    int id = 0;
    for (const exchange::JournalRow& row : statisticsJournal()) {
        QStringList columns{QStringLiteral("Id"), QStringLiteral("Fam"), QStringLiteral("Grupp")};
        // Braced values are evaluated from left to right, so the name sees the number already
        // raised: the first row gets Id 1 and 'Кандидат 1'.
        QStringList values{QString::number(++id), QStringLiteral("'Кандидат %1'").arg(id),
                           QStringLiteral("'%1'").arg(row.group)};
        for (size_t n = 0; n < row.weights.size(); ++n) {
            // This asks whether a weight is there, not whether it is zero. An unanswered question
            // is left out of the INSERT: the sixth row names just Q1 and Q2, with the values 2 and
            // 0, and no Summ.
            if (!row.weights[n]) continue;
            columns << QStringLiteral("Q%1").arg(n + 1);
            values << QString::number(*row.weights[n]);
        }
        if (row.score) {
            columns << QStringLiteral("Summ");
            values << QString::number(*row.score);
        }
        statements.append(
            {QStringLiteral("test.db"),
             QStringLiteral("INSERT INTO test (%1) VALUES (%2)")
                 .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')))});
    }
    return statements;
}

void fillStatisticsDatabase(const TempDatabase& database) {
    for (const TableStatement& s : statisticsStatements()) database.exec(s.table, s.sql);
}

}  // namespace zachet::testing
