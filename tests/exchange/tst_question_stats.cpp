// The question statistics: every figure of a small journal made for the purpose against the
// values worked out by hand, the remarks at their edges, journals where figures are not
// defined (never NaN nor infinity, always empty), a large random journal against the textbook
// formulas computed another way, and the tables of a database read as the programs read them
// (a directory, or the tests' server with ZACHET_TEST_DRIVER=postgresql).
#include "exchange/question_stats.h"
#include "statistics_journal.h"
#include "tests/support/temp_database.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

using namespace zachet::exchange;

// QTest columns hold their values in a QVariant, so the element types used below have to be known
// to the meta-type system. The declarations stand at global scope, outside the unnamed namespace,
// and before the first addColumn that uses them.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(zachet::exchange::JournalRow)

namespace {

using Figure = std::optional<double>;
// Typed as Figure rather than left as std::nullopt, because a value streamed into a data row must
// have exactly the type of its column. The rows write Figure(9) instead of 9 for the same reason.
const Figure kEmpty = std::nullopt;

// The tolerance is relative to the expected value b above 1 and absolute below it: 1e-7 for an
// expected 100, 1e-9 for an expected 0, where a purely relative bound would demand equality. A NaN
// on either side compares false and so fails.
bool close(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); }

// Two figures agree when both are empty or both are set and close; an empty figure never equals 0.
// This is a macro so that the return inside QVERIFY2 leaves the test function itself and the
// failure names the caller's line. The arguments are copied once, which also turns a plain double
// such as 9 into a Figure, and do/while lets the whole stand as the single statement of a for or
// an if.
#define COMPARE_FIGURE(actual, expected)                                                    \
    do {                                                                                    \
        const Figure a_ = (actual), e_ = (expected);                                        \
        QVERIFY2(a_.has_value() == e_.has_value() && (!a_ || close(*a_, *e_)),              \
                 qPrintable(QStringLiteral("%1: %2, expected %3")                           \
                                .arg(#actual, a_ ? QString::number(*a_, 'g', 17) : "empty", \
                                     e_ ? QString::number(*e_, 'g', 17) : "empty")));       \
    } while (false)

// Every figure of the statistics is a finite number or empty.
bool allFinite(const QuestionStatistics& s) {
    // Empty passes, since that is how an undefined figure is expressed; what must not appear is a
    // set value of NaN or infinity.
    auto finite = [](const Figure& f) { return !f || std::isfinite(*f); };
    for (const QuestionFigures& q : s.questions)
        if (!finite(q.meanWeight) || !finite(q.facility) || !finite(q.spread) ||
            !finite(q.discrimination))
            return false;
    const TestFigures& t = s.test;
    for (const Figure& f :
         {t.mean, t.median, t.sd, t.lowest, t.highest, t.alpha, t.measurementError})
        if (!finite(f)) return false;
    // A group's mean is a plain double with no empty state, so it is tested directly instead of
    // through the lambda.
    for (const GroupMean& g : t.groups)
        if (!std::isfinite(g.meanScore)) return false;
    return true;
}

// Runs a journal held in memory through the builder: the bank and the scale go in first, then the
// rows, and the result is taken after the last row. The scale defaults to none for tests that do
// not look at grades.
QuestionStatistics statisticsOf(const QList<Question>& bank, const QList<JournalRow>& rows,
                                const QList<GradeStep>& scale = {}) {
    StatisticsBuilder builder(bank, scale);
    for (const JournalRow& row : rows) builder.add(row);
    return builder.result();
}

// Makes a question with three answers whose weights are given as text. With the defaults only the
// first answer can earn anything, so question(1, "9") has the weights 9, 0, 0. The answers keep
// the order of the arguments, and the random journal relies on that when it picks an answer by
// index.
Question question(int number, const QString& b1, const QString& b2 = QStringLiteral("0"),
                  const QString& b3 = QStringLiteral("0")) {
    Question q;
    q.number = number;
    q.text = QStringLiteral("Вопрос %1").arg(number);
    q.answers = {Answer{QStringLiteral("а"), b1}, Answer{QStringLiteral("б"), b2},
                 Answer{QStringLiteral("в"), b3}};
    return q;
}

// The textbook figures, computed apart from the builder: two passes (the mean first, then the
// squared deviations), Pearson's r from the deviations, and alpha from the questions'
// covariances (the part of var(S) that is not the sum of the questions' variances).
struct Textbook {
    // The vector must not be empty, or this divides zero by zero.
    static double mean(const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return s / double(v.size());
    }
    // Divides by n, not n - 1, as the values worked out by hand do: the squared deviations of
    // question 2 sum to 30 over 5 tests, a variance of 6. Both vectors must be of one length and
    // paired by index; covariance(a, a) is the variance.
    static double covariance(const std::vector<double>& a, const std::vector<double>& b) {
        const double ma = mean(a), mb = mean(b);
        double s = 0;
        for (size_t i = 0; i < a.size(); ++i) s += (a[i] - ma) * (b[i] - mb);
        return s / double(a.size());
    }
    // The two divisors n cancel out, so this equals sum(dx dr) / sqrt(sum(dx^2) sum(dr^2)).
    // Neither vector may be constant, as the root would then be 0.
    static double correlation(const std::vector<double>& a, const std::vector<double>& b) {
        return covariance(a, b) / std::sqrt(covariance(a, a) * covariance(b, b));
    }
};

}  // namespace

// QtTest runs the private slots as tests in the order declared here. A slot named with the suffix
// _data is no test of its own: it fills the table whose rows are fed one by one to the slot of the
// same name.
class TestQuestionStats : public QObject {
    Q_OBJECT

private slots:
    void everyQuestionOfTheSmallJournal_data();
    void everyQuestionOfTheSmallJournal();
    void theTestAsAWhole();
    void remarks_data();
    void remarks();
    void undefinedFiguresAreEmpty_data();
    void undefinedFiguresAreEmpty();
    void aLargeJournalAgreesWithTheTextbook();
    void theTablesAreReadAsTheProgramsReadThem();
};

// The values of a row are streamed in the order of the columns, so a column added or moved here
// must be added or moved in all the rows as well. QFETCH later finds them by name.
void TestQuestionStats::everyQuestionOfTheSmallJournal_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("answered");
    QTest::addColumn<Figure>("mean");
    QTest::addColumn<Figure>("max");
    QTest::addColumn<Figure>("facility");
    QTest::addColumn<Figure>("spread");
    QTest::addColumn<Figure>("discrimination");
    QTest::addColumn<QList<int>>("counts");  // of the weights 0..9
    QTest::addColumn<QString>("remark");
    // The sums behind each discrimination, with x the weights, r = S - x the rest and d the
    // deviations from their means: r = sum(dx dr) / sqrt(sum(dx^2) sum(dr^2)).
    QTest::newRow("1: everybody earns 9")
        << 1 << 5 << Figure(9) << Figure(9) << Figure(100) << Figure(0) << kEmpty
        << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 5} << "все ответили верно";
    // x 0 0 0 5 5, r 34 25 21 18 17: sum dx dr = -55, sum dx^2 = 30, sum dr^2 = 190; var 6.
    QTest::newRow("2: the weak do better")
        << 2 << 5 << Figure(2) << Figure(5) << Figure(40) << Figure(100 * std::sqrt(6.0) / 5)
        << Figure(100 * -55 / std::sqrt(30.0 * 190)) << QList<int>{3, 0, 0, 0, 0, 2, 0, 0, 0, 0}
        << "различает наоборот";
    // x 4 4 2 0 0, r 30 21 19 23 22: 12, 16, 70; var 3.2.
    QTest::newRow("3: ordinary") << 3 << 5 << Figure(2) << Figure(4) << Figure(50)
                                 << Figure(100 * std::sqrt(3.2) / 4)
                                 << Figure(100 * 12 / std::sqrt(16.0 * 70))
                                 << QList<int>{2, 0, 1, 0, 2, 0, 0, 0, 0, 0} << "";
    // The mean of 0 is a real figure, but facility and spread are shares of the highest weight,
    // which is 0 here, and stay empty. So does discrimination, because the weights do not vary.
    QTest::newRow("4: worth nothing") << 4 << 5 << Figure(0) << Figure(0) << kEmpty << kEmpty
                                      << kEmpty << QList<int>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0} << "";
    // The highest weight comes from the bank, so it is known to be 2 although no test holds an
    // answer. The figures that average over answers have nothing to average.
    QTest::newRow("5: nobody answers it")
        << 5 << 0 << kEmpty << Figure(2) << kEmpty << kEmpty << kEmpty << QList<int>(10, 0) << "";
    // x 3 3 1 0 0, r 31 22 20 23 22: 13.8, 9.2, 73.2; var 1.84.
    QTest::newRow("6: ordinary") << 6 << 5 << Figure(1.4) << Figure(3) << Figure(140.0 / 3)
                                 << Figure(100 * std::sqrt(1.84) / 3)
                                 << Figure(100 * 13.8 / std::sqrt(9.2 * 73.2))
                                 << QList<int>{2, 1, 0, 2, 0, 0, 0, 0, 0, 0} << "";
    // x 9 9 9 9 8, r 25 16 12 14 14: 2.2, 0.8, 104.8; var 0.16.
    QTest::newRow("7: too easy") << 7 << 5 << Figure(8.8) << Figure(9) << Figure(880.0 / 9)
                                 << Figure(100 * 0.4 / 9)
                                 << Figure(100 * 2.2 / std::sqrt(0.8 * 104.8))
                                 << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 4} << "слишком лёгкий";
    // x 9 0 0 0 0, r 25 25 21 23 22: 16.2, 64.8, 12.8, so r = 16.2 / 28.8; var 12.96. A
    // facility of exactly 20 % is not too hard.
    QTest::newRow("8: one right") << 8 << 5 << Figure(1.8) << Figure(9) << Figure(20) << Figure(40)
                                  << Figure(56.25) << QList<int>{4, 0, 0, 0, 0, 0, 0, 0, 0, 1}
                                  << "";
    // A question the bank lacks still has its entry, with even the highest weight empty. Number 50
    // also checks the last place of the list.
    QTest::newRow("50: not in the bank")
        << 50 << 0 << kEmpty << kEmpty << kEmpty << kEmpty << kEmpty << QList<int>(10, 0) << "";
}

void TestQuestionStats::everyQuestionOfTheSmallJournal() {
    QFETCH(int, number);
    QFETCH(int, answered);
    QFETCH(Figure, mean);
    QFETCH(Figure, max);
    QFETCH(Figure, facility);
    QFETCH(Figure, spread);
    QFETCH(Figure, discrimination);
    QFETCH(QList<int>, counts);
    QFETCH(QString, remark);
    const QuestionStatistics stats = zachet::testing::statisticsOfTheJournal();
    // There are 50 entries whatever the size of the bank, which is what makes the index number - 1
    // below valid for a question outside it.
    QCOMPARE(stats.questions.size(), 50);
    const QuestionFigures& q = stats.questions.at(number - 1);
    QCOMPARE(q.number, number);
    QCOMPARE(q.inBank, number <= 8);
    QCOMPARE(q.answered, answered);
    COMPARE_FIGURE(q.meanWeight, mean);
    // The highest weight is converted by hand, keeping its emptiness, so that it can go through
    // the same comparison as the other figures.
    COMPARE_FIGURE(q.maxWeight ? Figure(*q.maxWeight) : kEmpty, max);
    COMPARE_FIGURE(q.facility, facility);
    COMPARE_FIGURE(q.spread, spread);
    COMPARE_FIGURE(q.discrimination, discrimination);
    QCOMPARE(QList<int>(q.weightCounts.begin(), q.weightCounts.end()), counts);
    QCOMPARE(q.remark, remark);
}

void TestQuestionStats::theTestAsAWhole() {
    const QuestionStatistics stats = zachet::testing::statisticsOfTheJournal();
    const TestFigures& t = stats.test;
    QCOMPARE(t.completed, 5);
    QCOMPARE(t.partial, 2);
    // Scores 34 25 21 23 22.
    COMPARE_FIGURE(t.mean, Figure(25));
    // Sorted, the scores are 21 22 23 25 34, and the third of five is the median. The top score
    // pulls the mean up to 25 but leaves this at 23.
    COMPARE_FIGURE(t.median, Figure(23));
    COMPARE_FIGURE(t.sd, Figure(std::sqrt(22.0)));  // mean of squares 647, less 625
    COMPARE_FIGURE(t.lowest, Figure(21));
    COMPARE_FIGURE(t.highest, Figure(34));
    // Seven questions were answered; their variances 0 6 3.2 0 1.84 0.16 12.96 sum to 24.16.
    QCOMPARE(t.questionsInAlpha, 7);
    // The variances of the questions sum to more than the variance of the scores, 24.16 against
    // 22, so alpha is negative: 7/6 * (1 - 1.0982) = -0.1145. It has to be reported as it is and
    // not raised to 0.
    const double alpha = 7.0 / 6 * (1 - 24.16 / 22);
    COMPARE_FIGURE(t.alpha, Figure(alpha));
    // With a negative alpha the error of measurement exceeds the standard deviation: 4.69 *
    // sqrt(1.1145) = 4.95.
    COMPARE_FIGURE(t.measurementError, Figure(std::sqrt(22.0) * std::sqrt(1 - alpha)));

    // A grade that nobody received keeps its entry with a count of 0, so the index i always stands
    // for the grade i + 2.
    QCOMPARE(t.grades.size(), 4);
    const QList<int> perGrade{0, 3, 1, 0};  // 21 22 23 are 3, 25 is 4, 34 is outside
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(t.grades.at(i).grade, std::optional<double>(i + 2));
        QCOMPARE(t.grades.at(i).candidates, perGrade.at(i));
    }
    QCOMPARE(t.grades.at(1).text, QStringLiteral("удовл"));
    QCOMPARE(t.outsideScale, 1);

    // The groups come sorted by name, and the candidate without a group comes first under an empty
    // name. The means account for all five scores: 34 and 25 in group 101, 21 and 23 in group 102,
    // and 22 alone.
    QCOMPARE(t.groups.size(), 3);
    const struct {
        const char* group;
        int candidates;
        double mean;
    } groups[] = {{"", 1, 22}, {"101", 2, 29.5}, {"102", 2, 22}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(t.groups.at(i).group, QString::fromUtf8(groups[i].group));
        QCOMPARE(t.groups.at(i).candidates, groups[i].candidates);
        QCOMPARE(t.groups.at(i).meanScore, groups[i].mean);
    }

    // The bank allows 41 at most: 42 scores in 21 bars of 2.
    const ScoreHistogram& h = stats.histogram;
    // The highest weights of questions 1 to 8 are 9 5 4 0 2 3 9 9, together 41; question 5 counts
    // although nobody answered it. A score falls into the bar score / 2 rounded down, so 22 and 23
    // share bar 11 and 34 goes to bar 17.
    QCOMPARE(h.binWidth, 2);
    QVector<int> bars(21, 0);
    bars[10] = 1;  // 21
    bars[11] = 2;  // 22, 23
    bars[12] = 1;  // 25
    bars[17] = 1;  // 34
    QCOMPARE(h.counts, bars);
    QCOMPARE(h.boundaries.size(), 3);
    // A boundary is the score at which a grade starts. The lowest grade, 2, has none, so the three
    // entries belong to the grades 3, 4 and 5.
    const double starts[] = {21, 25, 31};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(h.boundaries.at(i).score, starts[i]);
        QCOMPARE(h.boundaries.at(i).grade, std::optional<double>(i + 3));
    }
    QVERIFY(allFinite(stats));
}

// A question can deserve several remarks but gets one, so the rows are chosen to fix both the
// limits and the precedence between the remarks.
void TestQuestionStats::remarks_data() {
    QTest::addColumn<QString>("weights");  // of question 1's answers
    QTest::addColumn<QList<int>>("earned");
    QTest::addColumn<QList<int>>("rest");  // each candidate's score less the weight
    QTest::addColumn<QString>("remark");
    // A facility of 100 % is above the limit for too easy as well, and the weights do not vary;
    // the remark that everybody was right goes first.
    QTest::newRow("everybody right, though too easy as well")
        << "920" << QList<int>{9, 9, 9} << QList<int>{1, 5, 3} << "все ответили верно";
    // One right out of six gives a facility of 9 / 54 = 16.7 %, below the limit of 20 %. The one
    // who was right also has the best rest, so no other remark competes.
    QTest::newRow("too hard") << "910" << QList<int>{9, 0, 0, 0, 0, 0}
                              << QList<int>{5, 1, 2, 3, 4, 0} << "слишком трудный";
    // The same facility of 16.7 %, but now the one right answer belongs to the candidate with the
    // weakest rest, 1 against a mean of 6. The correlation is negative, and the remark on
    // difficulty still wins.
    QTest::newRow("too hard before reversed") << "910" << QList<int>{0, 0, 0, 0, 0, 9}
                                              << QList<int>{5, 6, 7, 8, 9, 1} << "слишком трудный";
    // The mean weight is 35 / 4 = 8.75, a facility of 97.2 %. The last candidate's 8 keeps this
    // from being a question that everybody got right.
    QTest::newRow("too easy") << "980" << QList<int>{9, 9, 9, 8} << QList<int>{4, 3, 2, 1}
                              << "слишком лёгкий";
    // 19 of 20 right at weight 5: facility exactly 95 %; the one wrong is the weakest.
    QTest::newRow("95 % is not too easy")
        << "500" << QList<int>(19, 5) + QList<int>{0} << QList<int>(19, 8) + QList<int>{1} << "";
    // The facility is 50 %, so only discrimination can speak. The deviations +-4.5 of the weights
    // against 3.5 2.5 -3.5 -2.5 of the rest give -54 / sqrt(81 * 37), about -0.99.
    QTest::newRow("reversed") << "900" << QList<int>{0, 0, 9, 9} << QList<int>{8, 7, 1, 2}
                              << "различает наоборот";
    // Deviations of the rest 0 0 -1 1 1 -1 against +-4.5: no relation at all.
    QTest::newRow("weak") << "900" << QList<int>{9, 0, 9, 0, 9, 0} << QList<int>{5, 5, 4, 6, 6, 4}
                          << "слабо различает";
    // The row above with the sign turned: those who earned 9 have the rests 8 and 7, the others 1
    // and 2, and the correlation is about +0.99.
    QTest::newRow("good") << "900" << QList<int>{9, 0, 9, 0} << QList<int>{8, 1, 7, 2} << "";
    // All earn the highest weight, but that weight is 0, so this must not be taken for a question
    // that everybody got right.
    QTest::newRow("worth nothing") << "000" << QList<int>{0, 0, 0} << QList<int>{1, 2, 3} << "";
}

void TestQuestionStats::remarks() {
    QFETCH(QString, weights);
    QFETCH(QList<int>, earned);
    QFETCH(QList<int>, rest);
    QFETCH(QString, remark);
    QList<JournalRow> rows;
    for (qsizetype i = 0; i < earned.size(); ++i) {
        JournalRow row;
        row.weights[0] = earned.at(i);
        // The score has to be the sum of the weights held: the builder is given the score, and the
        // rest for question 1 then comes out as exactly the value in the table.
        row.weights[1] = rest.at(i);  // question 2 carries the rest of the test
        row.score = earned.at(i) + rest.at(i);
        rows << row;
    }
    // One digit of the text is one answer's weight, so "920" makes the answers 9, 2 and 0.
    // Question 2 allows 9, which is the largest rest used in the table.
    const QList<Question> bank{question(1, weights.mid(0, 1), weights.mid(1, 1), weights.mid(2, 1)),
                               question(2, QStringLiteral("9"))};
    QCOMPARE(statisticsOf(bank, rows).questions.at(0).remark, remark);
}

void TestQuestionStats::undefinedFiguresAreEmpty_data() {
    QTest::addColumn<QList<JournalRow>>("rows");
    QTest::addColumn<bool>("singleCandidate");
    JournalRow one;
    one.group = QStringLiteral("7");
    one.weights[0] = 9;
    one.weights[1] = 0;
    one.score = 9;
    // The missing score is what marks a test that stopped early. The weights are kept on purpose:
    // they must not leak into any figure of the questions.
    JournalRow partial = one;
    partial.score.reset();
    QTest::newRow("no journal") << QList<JournalRow>{} << false;
    QTest::newRow("only tests that stopped early") << QList<JournalRow>{partial, partial} << false;
    QTest::newRow("a single candidate") << QList<JournalRow>{one, partial} << true;
}

// One body serves both kinds of journal: the checks on top hold for either, then the single
// candidate returns early and the journals without a completed test go on to the end.
void TestQuestionStats::undefinedFiguresAreEmpty() {
    QFETCH(QList<JournalRow>, rows);
    QFETCH(bool, singleCandidate);
    const QuestionStatistics stats =
        statisticsOf({question(1, QStringLiteral("9")), question(2, QStringLiteral("0"))}, rows,
                     zachet::testing::statisticsScale());
    QVERIFY(allFinite(stats));
    const TestFigures& t = stats.test;
    // Nothing varies over fewer than two tests.
    COMPARE_FIGURE(t.alpha, kEmpty);
    COMPARE_FIGURE(t.measurementError, kEmpty);
    // With a single test there is no variation, and with none there is nothing at all; in both
    // cases the correlation would be 0 / 0.
    for (const QuestionFigures& q : stats.questions) COMPARE_FIGURE(q.discrimination, kEmpty);
    if (singleCandidate) {
        QCOMPARE(t.completed, 1);
        for (const Figure& f : {t.mean, t.median, t.lowest, t.highest}) COMPARE_FIGURE(f, 9);
        // A single score has a deviation of 0, which is defined, unlike alpha and discrimination.
        // The spread of question 1 below follows the same rule.
        COMPARE_FIGURE(t.sd, Figure(0));
        const QuestionFigures& q = stats.questions.at(0);
        COMPARE_FIGURE(q.facility, Figure(100));
        COMPARE_FIGURE(q.spread, Figure(0));
        COMPARE_FIGURE(stats.questions.at(1).facility, kEmpty);  // a question worth 0
        // The partial test beside the candidate carries the same group, yet the mean stays 9 and
        // is not dragged down by a row without a score.
        QCOMPARE(t.groups.size(), 1);
        QCOMPARE(t.groups.at(0).meanScore, 9.0);
        return;
    }
    QCOMPARE(t.completed, 0);
    QCOMPARE(t.partial, rows.size());
    for (const Figure& f : {t.mean, t.median, t.sd, t.lowest, t.highest}) COMPARE_FIGURE(f, kEmpty);
    for (const QuestionFigures& q : stats.questions) {
        QCOMPARE(q.answered, 0);
        COMPARE_FIGURE(q.meanWeight, kEmpty);
        COMPARE_FIGURE(q.facility, kEmpty);
        COMPARE_FIGURE(q.spread, kEmpty);
        QVERIFY(q.remark.isEmpty());
    }
    QVERIFY(t.groups.isEmpty());
    // The grades of the scale are still listed without any candidates. The histogram below has one
    // bar for each score from 0 to 9, the most that the two questions allow.
    for (const GradeCount& g : t.grades) QCOMPARE(g.candidates, 0);
    // The axis still runs to the highest score the bank allows.
    QCOMPARE(stats.histogram.counts, QVector<int>(10, 0));
}

void TestQuestionStats::aLargeJournalAgreesWithTheTextbook() {
    // 400 candidates of varied ability on 50 questions of varied difficulty: the answer worth 9
    // comes with a chance that grows with ability; 30 more tests stopped early. Once whole,
    // and once with a tenth of the weights missing (as a journal from an older bank has them).
    QRandomGenerator random(20240520);
    // The generator has a fixed seed, so the journal is the same on every run. The draws below
    // share that one generator, and adding, removing or reordering one changes all the data after
    // it.
    QList<Question> bank;
    std::vector<double> difficulty;
    for (int n = 1; n <= 50; ++n) {
        // The second answer is worth 0 to 8, so the first one's 9 remains the highest weight of
        // every question. The comparisons of facility and spread divide by 9 because of this.
        bank << question(n, QStringLiteral("9"), QString::number(random.bounded(9)),
                         QStringLiteral("0"));
        difficulty.push_back(random.generateDouble() * 2 - 1);
    }
    QList<JournalRow> whole, gaps;
    for (int c = 0; c < 430; ++c) {
        const double ability = random.generateDouble() * 2 - 1;
        JournalRow row, gappy;
        double score = 0, gappyScore = 0;
        for (int n = 0; n < 50; ++n) {
            // A logistic curve: a candidate whose ability equals the difficulty is right half the
            // time, and one who is a full point better is right with 1 / (1 + e^-4) = 98 %.
            const double p = 1 / (1 + std::exp(-4 * (ability - difficulty[size_t(n)])));
            // Index 0 is the answer worth 9; a wrong choice falls on index 1 or 2 with equal
            // chance.
            const int answer = random.generateDouble() < p ? 0 : 1 + int(random.bounded(2));
            const double w = bank.at(n).answers[size_t(answer)].weight.toDouble();
            row.weights[size_t(n)] = w;
            score += w;
            // The weight has already gone into the whole journal. Leaving here skips both the
            // gappy weight and its part of the gappy score, so that score remains the sum of the
            // weights actually held.
            if (random.bounded(10) == 0) continue;
            gappy.weights[size_t(n)] = w;
            gappyScore += w;
        }
        // The completed tests are the first 400 rows. The loops below stop at 400 for that reason
        // and may read the scores without testing them.
        if (c < 400) {  // the rest stopped early
            row.score = score;
            gappy.score = gappyScore;
        }
        whole << row;
        gaps << gappy;
    }

    // Each question over the tests that hold a weight for it.
    const QuestionStatistics stats = statisticsOf(bank, gaps);
    QVERIFY(allFinite(stats));
    QCOMPARE(stats.test.completed, 400);
    QCOMPARE(stats.test.partial, 30);
    for (int n = 0; n < 50; ++n) {
        std::vector<double> x, r;
        for (int c = 0; c < 400; ++c) {
            // Weight and rest are added together or not at all, which keeps the two vectors paired
            // by candidate. Tests without a weight for this question drop out of its figures
            // instead of counting as 0.
            if (const Figure w = gaps.at(c).weights[size_t(n)]) {
                x.push_back(*w);
                r.push_back(*gaps.at(c).score - *w);
            }
        }
        const QuestionFigures& q = stats.questions.at(n);
        QCOMPARE(q.answered, int(x.size()));
        COMPARE_FIGURE(q.meanWeight, Textbook::mean(x));
        COMPARE_FIGURE(q.facility, 100 * Textbook::mean(x) / 9);
        COMPARE_FIGURE(q.spread, 100 * std::sqrt(Textbook::covariance(x, x)) / 9);
        COMPARE_FIGURE(q.discrimination, 100 * Textbook::correlation(x, r));
    }

    // Alpha another way, on the whole journal: k/(k-1) times the share of var(S) that the
    // questions' covariances make (var(S) is the sum of every variance and covariance).
    const QuestionStatistics wholeStats = statisticsOf(bank, whole);
    std::vector<double> scores;
    std::vector<std::vector<double>> items(50);
    // This reads the weights without testing them, which only the whole journal permits.
    for (int c = 0; c < 400; ++c) {
        scores.push_back(*whole.at(c).score);
        for (int n = 0; n < 50; ++n) items[size_t(n)].push_back(*whole.at(c).weights[size_t(n)]);
    }
    double covariances = 0;
    // Both (i, j) and (j, i) are added, as both occur in var(S). With two questions of variance 4
    // and covariance 2, var(S) is 12 and the sum here 4: 2/1 * 4/12 = 0.667, the same as 2 * (1 -
    // 8/12).
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j)
            if (i != j) covariances += Textbook::covariance(items[size_t(i)], items[size_t(j)]);
    const double varS = Textbook::covariance(scores, scores);
    const double alpha = 50.0 / 49 * covariances / varS;
    COMPARE_FIGURE(wholeStats.test.alpha, alpha);
    // Checks the generated data rather than the builder: an alpha near 0 would mean that ability
    // hardly shaped the answers, and the comparison above would prove little.
    QVERIFY2(alpha > 0.5, "an able candidate earns more on every question");
    COMPARE_FIGURE(wholeStats.test.mean, Textbook::mean(scores));
    COMPARE_FIGURE(wholeStats.test.sd, std::sqrt(varS));
    COMPARE_FIGURE(wholeStats.test.measurementError, std::sqrt(varS) * std::sqrt(1 - alpha));
}

// The journal goes once through the tables and once straight from memory. The second is the one
// checked against hand-worked values above, so agreement between the two is enough here.
void TestQuestionStats::theTablesAreReadAsTheProgramsReadThem() {
    zachet::testing::TempDatabase database;
    QVERIFY(database.isValid());
    zachet::testing::fillStatisticsDatabase(database);
    const QuestionStatistics read = readQuestionStatistics(QStringLiteral("db"));
    const QuestionStatistics made = zachet::testing::statisticsOfTheJournal();
    QCOMPARE(read.test.completed, made.test.completed);
    QCOMPARE(read.test.partial, made.test.partial);
    COMPARE_FIGURE(read.test.alpha, made.test.alpha);
    QCOMPARE(read.test.outsideScale, made.test.outsideScale);
    QCOMPARE(read.test.groups.size(), made.test.groups.size());
    QCOMPARE(read.histogram.counts, made.histogram.counts);
    QCOMPARE(read.histogram.boundaries.size(), made.histogram.boundaries.size());
    for (int n = 0; n < 50; ++n) {
        // The figures are compared through the macro, since they may be empty, and the plain
        // fields directly. The text and the answers show that the bank was read along with the
        // journal.
        const QuestionFigures &r = read.questions.at(n), &m = made.questions.at(n);
        QCOMPARE(r.inBank, m.inBank);
        QCOMPARE(r.text, m.text);
        QCOMPARE(r.answers, m.answers);
        QCOMPARE(r.answered, m.answered);
        COMPARE_FIGURE(r.discrimination, m.discrimination);
        QCOMPARE(r.remark, m.remark);
    }
}

QTEST_MAIN(TestQuestionStats)
#include "tst_question_stats.moc"
