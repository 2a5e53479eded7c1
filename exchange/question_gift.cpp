// The question bank in Moodle's GIFT format. Each question is written as
//
//   // weights: 9 4 0
//   ::12::Text of the question{
//   =the right answer
//   ~%40%a near miss
//   ~a wrong answer
//   }
//
// with a blank line after it. GIFT's special characters ~ = # { } : are escaped with a
// backslash, a backslash is doubled, a line break is written "\n", so that every text stays
// on one line. A text with HTML's < or & in it is marked [plain] (Moodle would otherwise show
// it as HTML), and so is one that begins with a format mark such as "[html]"; an answer that
// begins with "%" gets its weight written out ("~%0%%50%...") so that its text is not read as
// a weight; only the first answer worth 100 % is marked "=", the others "~%100%", so that the
// answers always hold a "~" and the question reads as multiple choice.
//
// Reading follows Moodle's own GIFT reader (question/format/gift/format.php): questions are
// separated by blank lines; every line is trimmed; "//" lines are comments; only GIFT's
// escapes are decoded (\~ \= \# \{ \} \: \n, and \\ for one backslash): any other backslash
// stays; the general feedback (after "####") and each answer's feedback (after "#") are
// removed before the question's kind is decided, in Moodle's order: description (no braces),
// essay (nothing between them), numerical ("#" first), multiple choice (a "~"), matching ("="
// and "->"), true/false, short answer. $CATEGORY lines are no part of any question.

#include "exchange/bank_reading.h"
#include "exchange/question_files.h"
#include "exchange/text_decoding.h"
#include "exchange/text_formats.h"

namespace zachet::exchange {

namespace {

// GIFT's escapes become placeholders while a question is taken apart, so that an escaped
// character is no mark; back at the end. The placeholders are unpaired low surrogates, which
// no decoded file holds (text_decoding.h refuses them).
constexpr char16_t kPlaceholder = 0xDC00;
const QString kEscaped = QStringLiteral(":#={}~n");
const QString kSpecial = QStringLiteral("~=#{}:");

bool isPlaceholder(QChar c) {
    return c.unicode() >= kPlaceholder && c.unicode() < kPlaceholder + 0x80 &&
           kEscaped.contains(QChar(c.unicode() - kPlaceholder));
}

// Moodle's escapedchar_pre: "\\" is one backslash at once; the escapes become placeholders.
void appendEscapedPre(QString& out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == u'\\' || kEscaped.contains(next)) {
                out +=
                    next == u'\\' ? QChar(u'\\') : QChar(char16_t(kPlaceholder + next.unicode()));
                ++i;
                continue;
            }
        }
        out += c;
    }
}

// Moodle's escapedchar_post: the placeholders back as the characters they stand for.
QString escapedPost(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isPlaceholder(c)) {
            out += c;
            continue;
        }
        const QChar original(char16_t(c.unicode() - kPlaceholder));
        out += original == u'n' ? QChar(u'\n') : original;
    }
    return out;
}

struct GiftText {
    QString text;
    TextFormat format;
};

// Moodle's parse_text_with_format: a leading "[html]" (or another format GIFT knows) sets the
// format; the text is then decoded and trimmed.
GiftText withFormat(QStringView text, TextFormat fallback) {
    TextFormat format = fallback;
    if (text.startsWith(u'[')) {
        const qsizetype end = text.indexOf(u']');
        if (end > 0) {
            if (const auto named = giftFormatNamed(text.sliced(1, end - 1))) {
                format = *named;
                text = text.sliced(end + 1);
            }
        }
    }
    QString decoded = escapedPost(text);
    trimAsMoodle(decoded);
    return {std::move(decoded), format};
}

// An answer's "%40%" (Moodle's pattern: %, minus signs, digits with an optional decimal
// point, %): the percentage and the length of the mark; nullopt when the answer has none.
std::optional<std::pair<double, qsizetype>> percentMark(QStringView answer) {
    if (!answer.startsWith(u'%')) return std::nullopt;
    qsizetype i = 1;
    bool negative = false;
    while (i < answer.size() && answer.at(i) == u'-') {
        negative = true;
        ++i;
    }
    const qsizetype digits = i;
    auto skipDigits = [&] {
        while (i < answer.size() && answer.at(i) >= u'0' && answer.at(i) <= u'9') ++i;
    };
    skipDigits();
    if (i == digits) return std::nullopt;
    if (i < answer.size() && answer.at(i) == u'.') ++i;
    skipDigits();
    if (i >= answer.size() || answer.at(i) != u'%') return std::nullopt;
    const double value = answer.sliced(digits, i - digits).toDouble();
    return std::pair{negative ? -value : value, i + 1};
}

struct Parsed {
    QString name;
    Question question;
    std::array<double, kAnswerCount> percents{};
    QString problem;
};

QString imageProblem(const QString& part, const QString& image) {
    return QStringLiteral("%1 holds an image or a file (%2); the test window shows text only")
        .arg(part, image);
}

// The kind of question Moodle makes of `answers` (the text between the braces, general
// feedback removed) when it is no multiple choice; empty when it is one.
QString otherKind(QStringView answers) {
    if (answers.isEmpty()) return QStringLiteral("an essay question, not multiple choice");
    if (answers.front() == u'#') return QStringLiteral("a numerical question");
    if (answers.contains(u'~')) return {};
    if (answers.contains(u'=') && answers.contains(u"->"))
        return QStringLiteral("a matching question");
    const qsizetype feedback = answers.indexOf(u'#');
    const QStringView bare = feedback > 0 ? answers.first(feedback).trimmed() : answers;
    if (bare == u"T" || bare == u"TRUE" || bare == u"F" || bare == u"FALSE")
        return QStringLiteral("a true/false question");
    return QStringLiteral("a short-answer question");
}

// The answers of a multiple-choice question, as Moodle splits them: at every "~" and before
// every "=".
QString parseAnswers(QStringView answerText, TextFormat format, Parsed& out) {
    QString split = answerText.toString();
    split.replace(u'=', QStringLiteral("~="));
    QList<QStringView> answers = QStringView(split).split(u'~');
    if (!answers.isEmpty() && trimmedAsMoodle(answers.front()).isEmpty()) answers.removeFirst();
    if (answers.size() != kAnswerCount)
        return QStringLiteral("%1 answers; a question needs exactly %2")
            .arg(answers.size())
            .arg(kAnswerCount);
    for (int a = 0; a < kAnswerCount; ++a) {
        QStringView answer = trimmedAsMoodle(answers.at(a));
        double share = 0;
        if (answer.startsWith(u'=')) {
            share = 100;
            answer = answer.sliced(1);
        } else if (const auto mark = percentMark(answer)) {
            share = mark->first;
            answer = answer.sliced(mark->second);
        }
        const qsizetype feedback = answer.indexOf(u'#');
        GiftText text = withFormat(feedback < 0 ? answer : answer.first(feedback), format);
        const CandidateText shown = candidateText(std::move(text.text), text.format);
        if (!shown.image.isEmpty())
            return imageProblem(QStringLiteral("answer %1").arg(a + 1), shown.image);
        const auto weight = weightFromPercent(share);
        if (!weight)
            return QStringLiteral("answer %1 has the grade %2 %, outside 0 to 100")
                .arg(a + 1)
                .arg(share);
        out.question.answers[a] = {shown.text, *weight};
        out.percents[a] = share;
    }
    return {};
}

// One question: its lines trimmed, joined and with GIFT's escapes made placeholders.
Parsed parseQuestion(QStringView text) {
    Parsed out;
    if (text.startsWith(u"::")) {
        text = text.sliced(2);
        const qsizetype end = text.indexOf(u"::");
        if (end >= 0) {
            out.name = trimmedAsMoodle(escapedPost(text.first(end))).toString();
            text = trimmedAsMoodle(text.sliced(end + 2));
        }
    }
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.indexOf(u'}');
    const bool textAfter =
        open >= 0 && close > open && !trimmedAsMoodle(text.sliced(close + 1)).isEmpty();
    // As Moodle makes it: a blank where the answers are, when text follows them.
    QString withBlank;
    if (textAfter) {
        withBlank = text.first(open).toString();
        withBlank += QStringLiteral("_____");
        withBlank += text.sliced(close + 1);
    }
    GiftText question = withFormat(textAfter  ? QStringView(withBlank)
                                   : open < 0 ? text
                                              : text.first(open),
                                   TextFormat::Moodle);
    const TextFormat format = question.format;
    const CandidateText shown = candidateText(std::move(question.text), format);
    out.question.text = shown.text;
    if (open < 0 && close < 0) {
        out.problem = QStringLiteral("a description, no question");
        return out;
    }
    if (close < 0) {
        out.problem = QStringLiteral("its answers are not closed with \"}\"");
        return out;
    }
    if (open < 0 || close < open) {
        out.problem = QStringLiteral("a \"}\" with no \"{\" before it");
        return out;
    }
    QStringView answers = trimmedAsMoodle(text.sliced(open + 1, close - open - 1));
    if (const qsizetype general = answers.lastIndexOf(u"####"); general >= 0)
        answers = trimmedAsMoodle(answers.first(general));
    out.problem = otherKind(answers);
    if (!out.problem.isEmpty()) return out;
    if (textAfter) {
        out.problem = QStringLiteral("a missing-word question (text after the answers)");
        return out;
    }
    if (!shown.image.isEmpty())
        out.problem = imageProblem(QStringLiteral("its text"), shown.image);
    else
        out.problem = parseAnswers(answers, format, out);
    return out;
}

// Splits the text into questions at blank lines and hands each to `reading`.
class GiftScanner {
public:
    explicit GiftScanner(BankReading& reading) : m_reading(reading) {}

    void scan(QStringView file) {
        qint64 line = 0;
        for (qsizetype start = 0; start <= file.size();) {
            qsizetype end = file.indexOf(u'\n', start);
            if (end < 0) end = file.size();
            ++line;
            take(trimmedAsMoodle(file.sliced(start, end - start)), line);
            start = end + 1;
        }
        finishQuestion();
    }

private:
    void take(QStringView line, qint64 number) {
        if (line.isEmpty()) {
            finishQuestion();
        } else if (line.startsWith(u"//")) {
            const QStringView comment = line.sliced(2).trimmed();
            if (m_note.isEmpty() && comment.startsWith(u"weights:")) m_note = comment.toString();
            if (!m_text.isEmpty()) m_text += QStringLiteral("\n ");
        } else if (m_text.isEmpty() && line.startsWith(u"$CATEGORY:")) {
            return;
        } else {
            if (m_text.isEmpty())
                m_line = number;
            else
                m_text += u'\n';
            appendEscapedPre(m_text, line);
        }
    }

    void finishQuestion() {
        const QStringView text = trimmedAsMoodle(m_text);
        if (!text.isEmpty()) {
            Parsed p = parseQuestion(text);
            if (p.problem.isEmpty())
                if (const auto noted = weightsFromNote(m_note, p.percents))
                    for (int a = 0; a < kAnswerCount; ++a)
                        p.question.answers[a].weight = (*noted)[a];
            m_reading.add(m_line, p.name, p.question, p.problem);
        }
        m_text.clear();
        m_note.clear();
    }

    BankReading& m_reading;
    QString m_text;  // the question so far, escapes made placeholders
    QString m_note;  // its "// weights:" comment
    qint64 m_line = 0;
};

QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'\n') {
            out += QStringLiteral("\\n");
            continue;
        }
        if (kSpecial.contains(c) || c == u'\\') out += u'\\';
        out += c;
    }
    return out;
}

// Whether Moodle would take the beginning of the text, once trimmed, for a format mark
// ("[html]...").
bool startsWithFormat(const QString& text) {
    const QStringView trimmed = trimmedAsMoodle(text);
    if (!trimmed.startsWith(u'[')) return false;
    const qsizetype end = trimmed.indexOf(u']');
    return end > 0 && giftFormatNamed(trimmed.sliced(1, end - 1)).has_value();
}

bool looksLikeHtml(const Question& q) {
    auto html = [](const QString& t) { return t.contains(u'<') || t.contains(u'&'); };
    bool any = html(q.text);
    for (const Answer& a : q.answers) any = any || html(a.text);
    return any;
}

QString answerMark(double share, bool& rightWritten, const QString& text) {
    if (share == 100 && !rightWritten) {
        rightWritten = true;
        return QStringLiteral("=");
    }
    if (share == 0 && !trimmedAsMoodle(text).startsWith(u'%')) return QStringLiteral("~");
    return QStringLiteral("~%%1%").arg(percentText(share));
}

}  // namespace

QByteArray questionsGift(const QList<Question>& questions) {
    QString out;
    const QString plain = QStringLiteral("[plain]");
    for (const Question& q : questions) {
        const int highest = highestWeight(q);
        out += QStringLiteral("// %1\n").arg(weightsNote(q));
        const bool markPlain = looksLikeHtml(q) || startsWithFormat(q.text);
        out += QStringLiteral("::%1::%2%3{\n")
                   .arg(q.number > 0 ? QString::number(q.number) : QString(),
                        markPlain ? plain : QString(), escaped(q.text));
        bool rightWritten = false;
        for (const Answer& a : q.answers) {
            out += answerMark(weightPercent(a.weight, highest), rightWritten, a.text);
            if (startsWithFormat(a.text)) out += plain;
            out += escaped(a.text) + u'\n';
        }
        out += QStringLiteral("}\n\n");
    }
    return out.toUtf8();
}

QuestionFile readQuestionsGift(QByteArray bytes) {
    BankReading reading(BankReading::Numbering::ByNames);
    const DecodedText decoded = decodeText(bytes);
    bytes = QByteArray();  // the text is all that is needed now
    if (!decoded.problem.isEmpty()) {
        reading.fail(decoded.problem);
    } else {
        GiftScanner(reading).scan(decoded.text);
    }
    QuestionFile file = reading.finish();
    file.note = decoded.note;
    return file;
}

}  // namespace zachet::exchange
