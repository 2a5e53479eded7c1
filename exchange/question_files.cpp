/*
 * Chooses the question format from a file's extension and passes the work to that format's reader
 * or writer. Saving goes from the path to a format, then through writeQuestions, which cleans each
 * question with carried() before a writer sees it, and last to the disk. Loading checks the
 * extension and the size before readQuestions parses anything. Refusals at the file level are
 * thrown, while what writing changes in a question comes back as warnings and does not stop the
 * save.
 */
#include "exchange/question_files.h"

#include "exchange/exchange_error.h"
#include "exchange/text_decoding.h"
#include "exchange/text_formats.h"
#include "exchange/whole_file.h"

#include <QFile>
#include <QFileInfo>

namespace zachet::exchange {

namespace {

// Both file functions call this first, so a path with an unknown extension is refused before the
// disk is touched.
QuestionFormat formatOrRefuse(const QString& path) {
    const auto format = questionFormatOf(path);
    if (!format)
        throw ExchangeError(
            QStringLiteral("'%1': the file name must end in .csv, .gift, .txt or .xml").arg(path));
    return *format;
}

// What XML 1.0 cannot hold, not even as a character reference: the C0 controls but tab, LF
// and CR, and the two noncharacters U+FFFE and U+FFFF. A NUL no format holds.
bool isCarried(QChar c, QuestionFormat format) {
    // The test sees one UTF-16 unit at a time, so both halves of a surrogate pair pass and the
    // character stays whole.
    if (c == u'\0') return false;
    if (format != QuestionFormat::MoodleXml) return true;
    return (c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r') && c != u'\uFFFE' &&
           c != u'\uFFFF';
}

// Part -1 is the question's text, and 0 to 2 are answers 1 to 3; carried() counts its parts in the
// same way.
QString partName(int part) {
    return part < 0 ? QStringLiteral("its text") : QStringLiteral("answer %1").arg(part + 1);
}

// "its text and answer 3", "answers 1 and 2"...: the parts named in a warning.
QString partsNamed(const QList<int>& parts) {
    QStringList names;
    for (int p : parts) names << partName(p);
    if (names.size() == 1) return names.front();
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// `q` as `format` will carry it, and a warning for each thing that will not read back as it is
// or that Moodle would refuse.
Question carried(const Question& q, QuestionFormat format, QStringList& warnings) {
    Question out = q;
    QList<int> dropped, edged;
    for (int part = -1; part < kAnswerCount; ++part) {
        QString& text = part < 0 ? out.text : out.answers[part].text;
        const qsizetype before = text.size();
        // Removal comes before the test of the edges, because a dropped character may have hidden
        // white space that is now at the edge.
        text.removeIf([format](QChar c) { return !isCarried(c, format); });
        if (text.size() != before) dropped << part;
        // White space at an edge is only reported: the text goes to the writer untrimmed, and it
        // is the reading that loses it.
        if (format != QuestionFormat::Csv && trimmedAsMoodle(text).size() != text.size())
            edged << part;
    }
    // Made from the question as it came, so the user can recognize it even when characters were
    // dropped from its text.
    const QString label = questionLabel(q);
    const QString name = format == QuestionFormat::Gift  ? QStringLiteral("GIFT")
                         : format == QuestionFormat::Csv ? QStringLiteral("CSV")
                                                         : QStringLiteral("Moodle XML");
    // The three strings are filled in by one arg() call, so a "%2" in the question's own text is
    // not replaced.
    if (!dropped.isEmpty())
        warnings << QStringLiteral(
                        "%1: %2 holds control characters that %3 cannot carry; they "
                        "were left out")
                        .arg(label, partsNamed(dropped), name);
    if (!edged.isEmpty())
        warnings << QStringLiteral(
                        "%1: the white space at the edges of %2 is not kept: %3 "
                        "readers trim it")
                        .arg(label, partsNamed(edged), name);
    // With a highest weight of 0, weightPercent gives 0 for every answer. Any higher digit makes
    // its own answer exactly 100 %, so this one test is enough. CSV carries the digits themselves
    // and needs no such share.
    if (format != QuestionFormat::Csv && highestWeight(q) == 0)
        warnings << QStringLiteral(
                        "%1: no answer is worth 100 %, so Moodle will refuse the "
                        "question (this program's import takes it)")
                        .arg(label);
    return out;
}

}  // namespace

std::optional<QuestionFormat> questionFormatOf(const QString& path) {
    // suffix() is what follows the last dot, so "bank.gift.txt" gives "txt" and still counts as
    // GIFT; lower case lets ".XML" pass.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("csv")) return QuestionFormat::Csv;
    if (suffix == QStringLiteral("gift") || suffix == QStringLiteral("txt"))
        return QuestionFormat::Gift;
    if (suffix == QStringLiteral("xml")) return QuestionFormat::MoodleXml;
    return std::nullopt;
}

WrittenQuestions writeQuestions(const QList<Question>& questions, QuestionFormat format) {
    WrittenQuestions written;
    QList<Question> kept;
    // The warnings of all the questions gather in one list, in the order of the questions.
    for (const Question& q : questions) kept << carried(q, format, written.warnings);
    switch (format) {
        case QuestionFormat::Csv: written.bytes = questionsCsv(kept); break;
        case QuestionFormat::Gift: written.bytes = questionsGift(kept); break;
        case QuestionFormat::MoodleXml: written.bytes = questionsXml(kept); break;
    }
    return written;
}

// The bytes are moved on to the reader, which can then free them once they are decoded; a copy
// kept here would hold the file's memory during parsing.
QuestionFile readQuestions(QByteArray bytes, QuestionFormat format) {
    switch (format) {
        case QuestionFormat::Csv: return readQuestionsCsv(std::move(bytes));
        case QuestionFormat::Gift: return readQuestionsGift(std::move(bytes));
        case QuestionFormat::MoodleXml: return readQuestionsXml(std::move(bytes));
    }
    return {};
}

QStringList saveQuestions(const QString& path, const QList<Question>& questions) {
    const QuestionFormat format = formatOrRefuse(path);
    const WrittenQuestions written = writeQuestions(questions, format);
    // The bytes are complete before the path is touched, so nothing that fails while they are made
    // can harm a file already there.
    writeWholeFile(path, written.bytes);
    return written.warnings;
}

QuestionFile loadQuestions(const QString& path) {
    const QuestionFormat format = formatOrRefuse(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeError(QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString()));
    // Builds the error without throwing it, so that both size checks give the same message; the
    // limit reads as 64 MB in it.
    const auto tooLarge = [&] {
        return ExchangeError(
            QStringLiteral("'%1' is larger than %2 MB: no question file is that large")
                .arg(path)
                .arg(kMaxQuestionFileBytes / (1024 * 1024)));
    };
    // A file that tells its size is refused here without reading any of it.
    if (file.size() > kMaxQuestionFileBytes) throw tooLarge();
    // One byte past the limit, so that a file that does not tell its size (a pipe) is held to
    // it too.
    QByteArray bytes = file.read(kMaxQuestionFileBytes + 1);
    // A file of exactly the limit passes; the one extra byte shows that there was more.
    if (bytes.size() > kMaxQuestionFileBytes) throw tooLarge();
    file.close();
    return readQuestions(std::move(bytes), format);
}

}  // namespace zachet::exchange
