// The question bank in Moodle's GIFT format. Each question is written as
//
//   // weights: 9 4 0
//   ::12::Text of the question{
//   =the right answer
//   ~%40%a near miss
//   ~a wrong answer
//   }
//
// with a blank line after it. GIFT's special characters ~ = # { } : and the backslash are
// escaped with a backslash, a line break in a text is written "\n", so that every text stays
// on one line. Reading takes what Moodle writes as well: comments, $CATEGORY lines, a
// [format] before a text, feedback after "#", answers spread over several lines.

#include "exchange/question_files.h"

#include <QRegularExpression>
#include <optional>

namespace zachet::exchange {

namespace {

const QString kSpecial = QStringLiteral("~=#{}:\\");

QString escaped(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else {
            if (kSpecial.contains(c)) out += QLatin1Char('\\');
            out += c;
        }
    }
    return out;
}

QString unescaped(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            c = text.at(++i);
            if (c == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else if (c == QLatin1Char('r'))
                c = QLatin1Char('\r');
        }
        out += c;
    }
    return out;
}

// The position of the first unescaped `what` in `text` at or after `from`; -1 when none.
qsizetype findUnescaped(const QString& text, const QString& what, qsizetype from = 0) {
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (QStringView(text).mid(i).startsWith(what)) return i;
    }
    return -1;
}

// A text as GIFT gives it: a leading [format] dropped, blanks around it trimmed.
QString textOf(QString raw) {
    static const QRegularExpression format(
        QStringLiteral("^\\s*\\[(moodle|html|plain|markdown)\\]"));
    raw.remove(format);
    return unescaped(raw.trimmed());
}

struct Block {
    QString text;
    QString note;  // the "// weights:" comment before it, if any
    int line = 0;
};

// Splits the file into questions: blank lines end one; comments and $CATEGORY lines are
// no part of any.
QList<Block> blocksOf(const QString& text) {
    QList<Block> blocks;
    Block current;
    QString note;
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto finish = [&] {
        if (!current.text.trimmed().isEmpty()) blocks << current;
        current = Block{};
    };
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString bare = line.trimmed();
        if (bare.isEmpty()) {
            finish();
        } else if (bare.startsWith(QStringLiteral("//"))) {
            note = bare.mid(2).trimmed();
        } else if (bare.startsWith(QStringLiteral("$CATEGORY:"))) {
            continue;
        } else {
            if (current.text.isEmpty()) {
                current.line = i + 1;
                current.note = note;
            }
            note.clear();
            current.text += (current.text.isEmpty() ? QString() : QStringLiteral("\n")) + line;
        }
    }
    finish();
    return blocks;
}

struct Parsed {
    QString title;
    Question question;
    std::array<double, kAnswerCount> percents{};
    QString problem;  // why it is no question of ours
};

// The answers between the braces: "=a ~%40%b ~c".
QString parseAnswers(const QString& body, Parsed& out) {
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("an essay question, not multiple choice");
    if (trimmed.startsWith(QLatin1Char('#'))) return QStringLiteral("a numerical question");
    if (findUnescaped(trimmed, QStringLiteral("~")) < 0)
        return trimmed.startsWith(QLatin1Char('=')) ? QStringLiteral("a short-answer question")
                                                    : QStringLiteral("a true/false question");
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed.at(i) == QLatin1Char('\\')) {
            ++i;
        } else if (trimmed.at(i) == QLatin1Char('~') || trimmed.at(i) == QLatin1Char('=')) {
            starts << i;
        }
    }
    if (starts.front() != 0) return QStringLiteral("text before the first answer");
    if (starts.size() != kAnswerCount)
        return QStringLiteral("%1 answers; a question needs exactly %2")
            .arg(starts.size())
            .arg(kAnswerCount);
    static const QRegularExpression percent(QStringLiteral("^%(-?[0-9.]+)%"));
    for (int a = 0; a < kAnswerCount; ++a) {
        const qsizetype end = a + 1 < starts.size() ? starts.at(a + 1) : trimmed.size();
        QString answer = trimmed.mid(starts.at(a) + 1, end - starts.at(a) - 1);
        if (findUnescaped(answer, QStringLiteral("->")) >= 0)
            return QStringLiteral("a matching question");
        double share = trimmed.at(starts.at(a)) == QLatin1Char('=') ? 100 : 0;
        const auto m = percent.match(answer);
        if (m.hasMatch()) {
            share = m.captured(1).toDouble();
            answer = answer.mid(m.capturedLength());
        }
        const qsizetype feedback = findUnescaped(answer, QStringLiteral("#"));
        if (feedback >= 0) answer.truncate(feedback);
        const auto weight = weightFromPercent(share);
        if (!weight)
            return QStringLiteral("answer %1 has the grade %2 %, outside 0 to 100")
                .arg(a + 1)
                .arg(share);
        out.question.answers[a] = {textOf(answer), *weight};
        out.percents[a] = share;
    }
    return {};
}

Parsed parseBlock(const Block& block) {
    Parsed out;
    QString text = block.text;
    if (text.trimmed().startsWith(QStringLiteral("::"))) {
        const qsizetype open = text.indexOf(QStringLiteral("::"));
        const qsizetype close = findUnescaped(text, QStringLiteral("::"), open + 2);
        if (close > 0) {
            out.title = unescaped(text.mid(open + 2, close - open - 2)).trimmed();
            text = text.mid(close + 2);
        }
    }
    const qsizetype open = findUnescaped(text, QStringLiteral("{"));
    const qsizetype close = open < 0 ? -1 : findUnescaped(text, QStringLiteral("}"), open + 1);
    out.question.text = textOf(text.left(open < 0 ? text.size() : open));
    if (open < 0) {
        out.problem = QStringLiteral("a description, no question");
    } else if (close < 0) {
        out.problem = QStringLiteral("its answers are not closed with \"}\"");
    } else if (!text.mid(close + 1).trimmed().isEmpty()) {
        out.problem = QStringLiteral("a missing-word question (text after the answers)");
    } else {
        out.problem = parseAnswers(text.mid(open + 1, close - open - 1), out);
    }
    if (out.problem.isEmpty())
        if (const auto noted = weightsFromNote(block.note, out.percents))
            for (int a = 0; a < kAnswerCount; ++a) out.question.answers[a].weight = (*noted)[a];
    return out;
}

}  // namespace

QByteArray questionsGift(const QList<Question>& questions) {
    QString out;
    for (const Question& q : questions) {
        const int highest = highestWeight(q);
        out += QStringLiteral("// %1\n").arg(weightsNote(q));
        out += QStringLiteral("::%1::%2{\n")
                   .arg(q.number > 0 ? QString::number(q.number) : QString(), escaped(q.text));
        for (const Answer& a : q.answers) {
            const double share = weightPercent(a.weight, highest);
            const QString mark = share == 100 ? QStringLiteral("=")
                                 : share == 0 ? QStringLiteral("~")
                                              : QStringLiteral("~%%1%").arg(percentText(share));
            out += mark + escaped(a.text) + QLatin1Char('\n');
        }
        out += QStringLiteral("}\n\n");
    }
    return out.toUtf8();
}

QuestionFile readQuestionsGift(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QuestionFile file;
    const QList<Block> blocks = blocksOf(text);
    QList<Parsed> parsed;
    bool numbered = !blocks.isEmpty();
    for (const Block& b : blocks) {
        parsed << parseBlock(b);
        bool isNumber = false;
        parsed.back().question.number = parsed.back().title.toInt(&isNumber);
        numbered = numbered && isNumber;
    }
    for (int i = 0; i < parsed.size(); ++i) {
        Parsed& p = parsed[i];
        if (!numbered) p.question.number = i + 1;
        if (!p.problem.isEmpty())
            file.problems << QStringLiteral("line %1: %2: %3")
                                 .arg(blocks.at(i).line)
                                 .arg(questionLabel(p.question), p.problem);
        else
            file.questions << p.question;
    }
    return file;
}

}  // namespace zachet::exchange
