/*
 * Database rows become questions here and go back, and one-digit weights become percentages and
 * digits again. A percentage is relative to the question's highest weight, so highestWeight has to
 * run before weightPercent. That scaling loses digits: weights 8 4 0 become 100, 50 and 0, which
 * weightFromPercent turns into 9 5 0. weightsNote therefore records the digits, and
 * weightsFromNote takes them back only while they still give the fractions read.
 */
#include "exchange/question_bank.h"

#include "exchange/text_decoding.h"

#include <algorithm>
#include <cmath>

namespace zachet::exchange {

namespace {

constexpr int kLabelLength = 40;  // characters of the question's text a message quotes
constexpr int kTopDigit = 9;      // the weight of a 100 % answer

QString textOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
QVariant valueOf(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

}  // namespace

// Only ASCII digits pass, so the toInt calls that follow this test cannot fail.
bool isDigitWeight(const QString& weight) {
    return weight.size() == 1 && weight.front() >= u'0' && weight.front() <= u'9';
}

QString questionLabel(int number, const QString& text) {
    QString shown = text.simplified();
    // The ellipsis takes the last of the 40 places, so 39 characters of the text remain.
    if (shown.size() > kLabelLength) shown = shown.left(kLabelLength - 1) + QChar(0x2026);
    // The text is put in last: a "%1" inside it would otherwise be taken for a place to fill.
    return QStringLiteral("Question %1 \"%2\"").arg(number).arg(shownText(shown));
}

QString questionLabel(const Question& question) {
    return questionLabel(question.number, question.text);
}

QList<Question> questionsFromRows(const QList<QVariantList>& rows) {
    // que.db: Id, Nom, Q, Ans1, B1, Ans2, B2, Ans3, B3
    QList<Question> questions;
    for (const QVariantList& row : rows) {
        Question q;
        q.number = row.at(1).isNull() ? 0 : int(std::lround(row.at(1).toDouble()));
        q.text = textOf(row.at(2));
        // Answers lie in pairs from column 3 on: a = 1 reads columns 5 and 6.
        for (int a = 0; a < kAnswerCount; ++a)
            q.answers[a] = {textOf(row.at(3 + 2 * a)), textOf(row.at(4 + 2 * a))};
        questions << q;
    }
    // Numbers 3, 0, 1 come out as 1, 3, 0. Two zeros compare as equal, so the stable sort keeps
    // their order.
    std::stable_sort(questions.begin(), questions.end(), [](const Question& x, const Question& y) {
        return (x.number > 0 && y.number > 0) ? x.number < y.number : x.number > y.number;
    });
    return questions;
}

QList<QVariantList> rowsFromQuestions(const QList<Question>& questions) {
    QList<QVariantList> rows;
    for (const Question& q : questions) {
        QVariantList row{qint64(q.number), double(q.number), valueOf(q.text)};
        for (const Answer& a : q.answers) row << valueOf(a.text) << valueOf(a.weight);
        rows << row;
    }
    return rows;
}

QList<double> moodleFractions() {
    return {100, 90, 83.33333, 80,       75,       70,   66.66667, 60, 50, 40, 33.33333,
            30,  25, 20,       16.66667, 14.28571, 12.5, 11.11111, 10, 5,  0};
}

int highestWeight(const Question& question) {
    int highest = 0;
    for (const Answer& a : question.answers)
        if (isDigitWeight(a.weight)) highest = std::max(highest, a.weight.toInt());
    return highest;
}

double weightPercent(const QString& weight, int highest) {
    if (highest <= 0 || !isDigitWeight(weight)) return 0;
    // Weight 4 of 9 is 44.44 %; 40 is nearer than 50, so 40 is returned.
    const double exact = 100.0 * weight.toInt() / highest;
    double best = 0;
    for (double f : moodleFractions())
        if (std::abs(f - exact) < std::abs(best - exact)) best = f;
    return best;
}

std::optional<QString> weightFromPercent(double percent) {
    // Written as a negation so that NaN is refused too; the small excess over 100 allows for
    // rounding.
    if (!(percent >= 0 && percent <= 100.0001)) return std::nullopt;
    // 40 % gives 3.6, so "4"; 33.33333 % gives just under 3, so "3".
    return QString::number(std::lround(kTopDigit * percent / 100.0));
}

QString percentText(double percent) { return QString::number(percent, 'g', 7); }

QString weightsNote(const Question& question) {
    QStringList digits;
    for (const Answer& a : question.answers)
        digits << (a.weight.isEmpty() ? QStringLiteral("-") : a.weight);
    return QStringLiteral("weights: ") + digits.join(QLatin1Char(' '));
}

std::optional<std::array<QString, kAnswerCount>> weightsFromNote(
    const QString& note, const std::array<double, kAnswerCount>& percents) {
    const QStringList parts = note.simplified().split(QLatin1Char(' '));
    if (parts.size() != kAnswerCount + 1 || parts.front() != QStringLiteral("weights:"))
        return std::nullopt;
    // Holds the note's digits only so that highestWeight can be asked; all three must be in place
    // before any percentage is compared.
    Question q;
    for (int a = 0; a < kAnswerCount; ++a) {
        const QString& w = parts.at(a + 1);
        if (w != QStringLiteral("-") && !isDigitWeight(w)) return std::nullopt;
        q.answers[a].weight = w == QStringLiteral("-") ? QString() : w;
    }
    std::array<QString, kAnswerCount> weights;
    for (int a = 0; a < kAnswerCount; ++a) {
        // A file changed elsewhere since we wrote it: its fractions win over the note.
        if (std::abs(weightPercent(q.answers[a].weight, highestWeight(q)) - percents[a]) > 0.01)
            return std::nullopt;
        weights[a] = q.answers[a].weight;
    }
    return weights;
}

}  // namespace zachet::exchange
