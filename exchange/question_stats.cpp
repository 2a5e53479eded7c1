#include "exchange/question_stats.h"

#include "database/database.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace zachet::exchange {

namespace {

// Remarks, and the facility and discrimination (percent) at which they begin.
const QString kAllRight = QStringLiteral("все ответили верно");
const QString kTooHard = QStringLiteral("слишком трудный");
const QString kTooEasy = QStringLiteral("слишком лёгкий");
const QString kReversed = QStringLiteral("различает наоборот");
const QString kWeak = QStringLiteral("слабо различает");
constexpr double kHardBelow = 20;
constexpr double kEasyAbove = 95;
constexpr double kWeakBelow = 20;

// A histogram has at most this many bars; their width is the first of these that keeps to it.
constexpr int kMostBars = 25;
constexpr int kBarWidths[] = {1, 2, 5, 10, 20, 25, 50, 100, 200, 500, 1000};

// Sums are kept in long double: for weights and scores that are whole numbers (as digits are)
// they are exact far beyond any journal, so "does not vary" is an exact zero.
using Sum = long double;

// n * sum(v^2) - sum(v)^2, which is n^2 times the population variance; 0 where what is left is
// rounding noise of values that are not whole numbers.
Sum centred(Sum n, Sum sum, Sum squares) {
    const Sum c = n * squares - sum * sum;
    return c <= 1e-12L * n * squares ? 0 : c;
}

std::optional<int> digitOf(const QString& weight) {
    if (!isDigitWeight(weight)) return std::nullopt;
    return weight.front().unicode() - '0';
}

std::optional<int> highestDigit(const std::array<Answer, kAnswerCount>& answers) {
    std::optional<int> top;
    for (const Answer& a : answers)
        if (const auto d = digitOf(a.weight)) top = std::max(top.value_or(0), *d);
    return top;
}

struct QuestionSums {
    int answered = 0;
    Sum x = 0, xx = 0, s = 0, ss = 0, xs = 0;
    std::array<int, kWeightValues> counts{};
};

QString remarkOf(const QuestionFigures& q) {
    if (q.answered > 0 && q.maxWeight.value_or(0) > 0 &&
        q.weightCounts[size_t(*q.maxWeight)] == q.answered)
        return kAllRight;
    if (q.facility && *q.facility < kHardBelow) return kTooHard;
    if (q.facility && *q.facility > kEasyAbove) return kTooEasy;
    if (q.discrimination && *q.discrimination < 0) return kReversed;
    if (q.discrimination && *q.discrimination < kWeakBelow) return kWeak;
    return QString();
}

void fillFigures(QuestionFigures& q, const QuestionSums& sums) {
    q.answered = sums.answered;
    q.weightCounts = sums.counts;
    if (sums.answered == 0) return;
    const Sum n = sums.answered;
    q.meanWeight = double(sums.x / n);
    const Sum cxx = centred(n, sums.x, sums.xx);
    if (q.maxWeight && *q.maxWeight > 0) {
        q.facility = 100.0 * *q.meanWeight / *q.maxWeight;
        q.spread = 100.0 * double(std::sqrt(cxx) / n) / *q.maxWeight;
    }
    // The rest of the test, r = S - x, from the same sums.
    const Sum r = sums.s - sums.x;
    const Sum rr = sums.ss - 2 * sums.xs + sums.xx;
    const Sum xr = sums.xs - sums.xx;
    const Sum crr = centred(n, r, rr);
    if (cxx > 0 && crr > 0) {
        const Sum correlation = (n * xr - sums.x * r) / std::sqrt(cxx * crr);
        q.discrimination = 100.0 * std::clamp(double(correlation), -1.0, 1.0);
    }
}

std::optional<double> gradeOf(const std::map<double, const GradeStep*>& byScore, double score) {
    const auto it = byScore.find(score);
    if (it == byScore.end()) return std::nullopt;
    return it->second->grade;
}

}  // namespace

bool QuestionFigures::isAnswerWeight(int w) const {
    return std::any_of(answers.begin(), answers.end(),
                       [w](const Answer& a) { return digitOf(a.weight) == w; });
}

struct StatisticsBuilder::Sums {
    std::array<QuestionFigures, db::kQuestionCount> bank;  // what the bank says today
    std::array<QuestionSums, db::kQuestionCount> questions;
    QList<GradeStep> scale;  // ascending by score
    int partial = 0;
    Sum s = 0, ss = 0;
    std::vector<double> scores;
    QHash<QString, std::pair<int, Sum>> groups;  // candidates and the sum of their scores
};

StatisticsBuilder::StatisticsBuilder(const QList<Question>& bank, const QList<GradeStep>& scale)
    : m_sums(std::make_unique<Sums>()) {
    for (int i = 0; i < db::kQuestionCount; ++i) m_sums->bank[size_t(i)].number = i + 1;
    for (const Question& q : bank) {
        if (q.number < 1 || q.number > db::kQuestionCount) continue;
        QuestionFigures& f = m_sums->bank[size_t(q.number - 1)];
        if (f.inBank) continue;  // the first row of a number is the question
        f.inBank = true;
        f.text = q.text;
        f.answers = q.answers;
        f.maxWeight = highestDigit(q.answers);
    }
    m_sums->scale = scale;
    std::stable_sort(m_sums->scale.begin(), m_sums->scale.end(),
                     [](const GradeStep& a, const GradeStep& b) { return a.score < b.score; });
}

StatisticsBuilder::~StatisticsBuilder() = default;

void StatisticsBuilder::add(const JournalRow& row) {
    Sums& sums = *m_sums;
    if (!row.score) {
        ++sums.partial;
        return;
    }
    const Sum s = *row.score;
    for (size_t i = 0; i < row.weights.size(); ++i) {
        if (!row.weights[i]) continue;
        const Sum x = *row.weights[i];
        QuestionSums& q = sums.questions[i];
        ++q.answered;
        q.x += x;
        q.xx += x * x;
        q.s += s;
        q.ss += s * s;
        q.xs += x * s;
        const double w = *row.weights[i];
        if (w >= 0 && w < kWeightValues && w == std::floor(w)) ++q.counts[size_t(w)];
    }
    sums.s += s;
    sums.ss += s * s;
    sums.scores.push_back(*row.score);
    auto& group = sums.groups[row.group];
    ++group.first;
    group.second += s;
}

namespace {

void fillScoreFigures(TestFigures& t, std::vector<double> scores, Sum sum, Sum squares) {
    t.completed = int(scores.size());
    if (scores.empty()) return;
    std::sort(scores.begin(), scores.end());
    const Sum n = scores.size();
    t.mean = double(sum / n);
    t.sd = double(std::sqrt(centred(n, sum, squares)) / n);
    const size_t mid = scores.size() / 2;
    t.median = scores.size() % 2 ? scores[mid] : (scores[mid - 1] + scores[mid]) / 2;
    t.lowest = scores.front();
    t.highest = scores.back();
}

void fillAlpha(TestFigures& t, const std::array<QuestionSums, db::kQuestionCount>& questions,
               Sum sum, Sum squares) {
    const Sum n = t.completed;
    if (t.completed < 2) return;
    Sum itemVariances = 0;
    int k = 0;
    for (const QuestionSums& q : questions) {
        if (q.answered == 0) continue;
        ++k;
        itemVariances += centred(q.answered, q.x, q.xx) / (Sum(q.answered) * q.answered);
    }
    t.questionsInAlpha = k;
    const Sum scoreVariance = centred(n, sum, squares) / (n * n);
    if (k < 2 || scoreVariance <= 0) return;
    const double alpha = double(Sum(k) / (k - 1) * (1 - itemVariances / scoreVariance));
    t.alpha = alpha;
    if (t.sd && alpha <= 1) t.measurementError = *t.sd * std::sqrt(1 - alpha);
}

void fillGrades(TestFigures& t, const QList<GradeStep>& scale, const std::vector<double>& scores) {
    std::map<double, const GradeStep*> byScore;  // the first step of a score counts
    for (const GradeStep& step : scale) byScore.emplace(step.score, &step);
    for (const GradeStep& step : scale) {
        const bool known = std::any_of(t.grades.begin(), t.grades.end(),
                                       [&](const GradeCount& g) { return g.grade == step.grade; });
        if (!known) t.grades.append({step.grade, step.text, 0});
    }
    std::stable_sort(t.grades.begin(), t.grades.end(),
                     [](const GradeCount& a, const GradeCount& b) {
                         return a.grade < b.grade;  // an empty grade first
                     });
    for (const double score : scores) {
        if (!byScore.count(score)) {
            ++t.outsideScale;
            continue;
        }
        const std::optional<double> grade = gradeOf(byScore, score);
        for (GradeCount& g : t.grades)
            if (g.grade == grade) ++g.candidates;
    }
}

void fillGroups(TestFigures& t, const QHash<QString, std::pair<int, Sum>>& groups) {
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        t.groups.append({it.key(), it->first, double(it->second / it->first)});
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::sort(t.groups.begin(), t.groups.end(), [&](const GroupMean& a, const GroupMean& b) {
        return collator.compare(a.group, b.group) < 0;
    });
}

ScoreHistogram histogramOf(const std::vector<double>& scores, double possible,
                           const QList<GradeStep>& scale) {
    double top = possible;
    for (const double s : scores) top = std::max(top, s);
    const double room = std::floor(top) + 1;  // the scores 0..top, each a whole slot
    ScoreHistogram h;
    for (const int width : kBarWidths) {
        h.binWidth = width;
        if (std::ceil(room / width) <= kMostBars) break;
    }
    const int bins = std::max(1, int(std::ceil(room / h.binWidth)));
    h.counts.fill(0, bins);
    for (const double s : scores)
        ++h.counts[std::clamp(int(std::floor(s / h.binWidth)), 0, bins - 1)];
    for (qsizetype i = 1; i < scale.size(); ++i) {
        const GradeStep& step = scale.at(i);
        if (step.grade == scale.at(i - 1).grade || step.score == scale.at(i - 1).score) continue;
        if (step.score > 0 && step.score < h.axisEnd())
            h.boundaries.append({step.score, step.grade});
    }
    return h;
}

}  // namespace

QuestionStatistics StatisticsBuilder::result() const {
    const Sums& sums = *m_sums;
    QuestionStatistics stats;
    double possible = 0;  // the highest score the bank allows today
    for (size_t i = 0; i < sums.bank.size(); ++i) {
        QuestionFigures q = sums.bank[i];
        fillFigures(q, sums.questions[i]);
        q.remark = remarkOf(q);
        possible += q.maxWeight.value_or(0);
        stats.questions.append(q);
    }
    TestFigures& t = stats.test;
    t.partial = sums.partial;
    fillScoreFigures(t, sums.scores, sums.s, sums.ss);
    fillAlpha(t, sums.questions, sums.s, sums.ss);
    fillGrades(t, sums.scale, sums.scores);
    fillGroups(t, sums.groups);
    stats.histogram = histogramOf(sums.scores, possible, sums.scale);
    return stats;
}

namespace {

// Reads every row of `sql` over the database `databaseName`, handing each to `take`.
template <typename Take>
void readRows(const QString& databaseName, const QStringList& sql, Take take) {
    db::Query query;
    query.setDatabaseName(databaseName);
    query.setSql(sql);
    query.prepare();
    query.open();
    for (query.first(); !query.eof(); query.next()) take(query);
    query.close();
}

QString fromClause(const db::TableDefinition& table) {
    return QStringLiteral("FROM \"%1\"").arg(table.fileName);
}

std::optional<double> numberOf(const db::Field& field) {
    if (field.isNull()) return std::nullopt;
    return field.asFloat();
}

}  // namespace

QuestionStatistics readQuestionStatistics(const QString& databaseName) {
    QList<QVariantList> bankRows;
    readRows(databaseName,
             {QStringLiteral("SELECT Id, Nom, Q, Ans1, B1, Ans2, B2, Ans3, B3"),
              fromClause(db::questionBankTable())},
             [&](db::Query& q) {
                 QVariantList row;
                 for (int i = 0; i < q.fieldCount(); ++i) row << q.field(i).value();
                 bankRows << row;
             });
    QList<GradeStep> scale;
    readRows(databaseName,
             {QStringLiteral("SELECT N, Data, Ocenka"), fromClause(db::gradeScaleTable())},
             [&](db::Query& q) {
                 if (q.field(0).isNull()) return;
                 scale.append({q.field(0).asFloat(), q.field(1).asString(), numberOf(q.field(2))});
             });

    StatisticsBuilder builder(questionsFromRows(bankRows), scale);
    QStringList columns{QStringLiteral("Grupp")};
    for (int n = 1; n <= db::kQuestionCount; ++n) columns << QStringLiteral("Q%1").arg(n);
    columns << QStringLiteral("Summ");
    JournalRow row;
    readRows(databaseName,
             {QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")),
              fromClause(db::resultsJournalTable())},
             [&](db::Query& q) {
                 row.group = q.field(0).asString();
                 for (int n = 0; n < db::kQuestionCount; ++n)
                     row.weights[size_t(n)] = numberOf(q.field(n + 1));
                 row.score = numberOf(q.field(db::kQuestionCount + 1));
                 builder.add(row);
             });
    return builder.result();
}

}  // namespace zachet::exchange
