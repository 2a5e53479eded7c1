// Which questions work: figures per question and for the test as a whole, from the results
// journal, the question bank and the grade scale.
//
// Only completed tests count (rows whose score Summ is stored); rows of tests that stopped
// early are counted apart and otherwise left out. For question n, x is the weight earned on it
// (Qn), S the candidate's score (Summ) and max the highest one-digit weight among the
// question's three answers in the bank today. Variances and standard deviations are those of
// the population (divided by the count, not by the count less one). A figure that is not
// defined (no answers, max 0 or missing, nothing that varies) is nullopt: it is shown empty,
// never as NaN or infinity.
//
//   answered        completed tests that hold a weight for the question
//   mean weight     mean(x)
//   facility        100 * mean(x) / max
//   spread          100 * sd(x) / max
//   discrimination  100 * correlation(x, S - x), S - x being the rest of the test
//   weight counts   how many earned each weight 0..9
//   remark          the first that applies of "все ответили верно" (everybody earned max),
//                   "слишком трудный" (facility < 20), "слишком лёгкий" (> 95), "различает
//                   наоборот" (discrimination < 0), "слабо различает" (< 20)
//
// For the test: completed and partial tests, mean, median, sd, lowest and highest score,
// Cronbach's alpha k/(k-1) * (1 - sum var(x) / var(S)) over the k questions that completed
// tests answered (50 for a full bank), the standard error of measurement sd * sqrt(1 - alpha),
// the candidates per grade of the scale (each score looked up in the scale today) and the mean
// score per group.
//
// StatisticsBuilder takes the journal's rows one by one and keeps sums only (and the scores,
// for the median), so the whole journal is read once and nothing is asked per question.
#pragma once

#include "database/tables.h"
#include "exchange/question_bank.h"

#include <QList>
#include <QString>
#include <QVector>
#include <array>
#include <memory>
#include <optional>

namespace zachet::exchange {

inline constexpr int kWeightValues = 10;  // the weights 0..9

struct QuestionFigures {
    int number = 0;  // 1..50
    bool inBank = false;
    QString text;  // the question's text in the bank today
    std::array<Answer, kAnswerCount> answers;
    int answered = 0;
    std::optional<int> maxWeight;  // the highest digit weight of the answers; nullopt when none
    std::optional<double> meanWeight;
    std::optional<double> facility;        // percent
    std::optional<double> spread;          // percent
    std::optional<double> discrimination;  // percent, -100..100
    std::array<int, kWeightValues> weightCounts{};
    QString remark;

    // Whether weight w (0..9) is the weight of one of the question's answers today.
    bool isAnswerWeight(int w) const;
};

// One step of the grade scale (Res.db): the score N and its grade and grade text.
struct GradeStep {
    double score = 0;
    QString text;                 // Data
    std::optional<double> grade;  // Ocenka
};

struct GradeCount {
    std::optional<double> grade;
    QString text;  // the grade text of the grade's lowest score in the scale
    int candidates = 0;
};

struct GroupMean {
    QString group;  // Grupp as stored; empty for rows without one
    int candidates = 0;
    double meanScore = 0;
};

// Where a grade begins on the score axis: the lowest score of the scale that has this grade,
// when the score below has another.
struct GradeBoundary {
    double score = 0;
    std::optional<double> grade;
};

// The scores, counted in intervals of binWidth from 0: bin i holds scores in
// [i * binWidth, (i + 1) * binWidth).
struct ScoreHistogram {
    int binWidth = 1;
    QVector<int> counts;
    QList<GradeBoundary> boundaries;  // within the axis, in ascending order
    double axisEnd() const { return double(binWidth) * double(counts.size()); }
};

struct TestFigures {
    int completed = 0;
    int partial = 0;
    std::optional<double> mean, median, sd, lowest, highest;
    std::optional<double> alpha;
    std::optional<double> measurementError;
    int questionsInAlpha = 0;  // k
    QList<GradeCount> grades;  // every grade of the scale, in ascending order of grade
    int outsideScale = 0;      // completed tests whose score the scale does not hold
    QList<GroupMean> groups;   // in Russian order of the group
};

struct QuestionStatistics {
    QList<QuestionFigures> questions;  // 1..50, in order
    TestFigures test;
    ScoreHistogram histogram;
};

// One row of the results journal, as far as the statistics use it.
struct JournalRow {
    QString group;
    std::array<std::optional<double>, db::kQuestionCount> weights;  // Q1..Q50; empty: nullopt
    std::optional<double> score;                                    // Summ; empty: partial
};

class StatisticsBuilder {
public:
    // `bank` as questionsFromRows() gives it (the first row of a number counts); `scale` the
    // rows of the grade scale in any order.
    StatisticsBuilder(const QList<Question>& bank, const QList<GradeStep>& scale);
    ~StatisticsBuilder();
    StatisticsBuilder(const StatisticsBuilder&) = delete;
    StatisticsBuilder& operator=(const StatisticsBuilder&) = delete;

    void add(const JournalRow& row);
    QuestionStatistics result() const;

private:
    struct Sums;
    std::unique_ptr<Sums> m_sums;
};

// The statistics of the database `databaseName` (the name a view sets: the alias "db", or a
// Database's databaseName()): the journal is read in one query, the bank and the scale in one
// each. Throws the engine's DatabaseError when a table cannot be read.
QuestionStatistics readQuestionStatistics(const QString& databaseName);

}  // namespace zachet::exchange
