// The question file readers (GIFT, Moodle XML, CSV) over any bytes: each reads the input as its
// format and gives questions or problems, never more than its shown lines, never a raw control
// character in a message; and a sound bank it gives, written again in each format, reads back
// the same wherever the writer warned of nothing it could not carry.
#include "exchange/question_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zachet::exchange;

namespace {

[[noreturn]] void fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "question files: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

// The GIFT reader's placeholders are unpaired surrogates; no decoded file holds one.
bool hasUnpairedSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return true;
    }
    return false;
}

void checkMessages(const QuestionFile& file) {
    if (file.problems.size() > 101) fail("too many problem lines", file.problems.back());
    if (file.problemCount < file.problems.size())
        fail("fewer problems counted than shown", file.problems.front());
    for (const QString& p : file.problems) {
        for (const QChar c : p)
            if (c < u' ') fail("a control character in a message", p);
        if (hasUnpairedSurrogate(p)) fail("an unpaired surrogate in a message", p);
    }
    for (const Question& q : file.questions) {
        QStringList texts{q.text};
        for (const Answer& a : q.answers) texts << a.text;
        for (const QString& text : texts)
            if (hasUnpairedSurrogate(text)) fail("an unpaired surrogate in a text", text);
    }
}

void checkRoundTrips(const QList<Question>& bank) {
    for (const QuestionFormat format :
         {QuestionFormat::Csv, QuestionFormat::Gift, QuestionFormat::MoodleXml}) {
        const WrittenQuestions written = writeQuestions(bank, format);
        bool exact = true;
        for (const QString& warning : written.warnings)
            exact = exact && warning.contains(QStringLiteral("no answer is worth 100 %"));
        if (!exact) continue;
        const QuestionFile back = readQuestions(written.bytes, format);
        if (!back.problems.isEmpty()) fail("a bank written does not read", back.problems.front());
        if (back.questions != bank) fail("a bank written reads back changed", QString());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QuestionFormat format :
         {QuestionFormat::Gift, QuestionFormat::MoodleXml, QuestionFormat::Csv}) {
        const QuestionFile file = readQuestions(input, format);
        checkMessages(file);
        if (file.problems.isEmpty()) checkRoundTrips(file.questions);
    }
    return 0;
}
