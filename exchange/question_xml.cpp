// The question bank as Moodle XML:
//
//   <quiz>
//     <question type="multichoice">
//       <!-- weights: 9 4 0 -->
//       <name><text>12</text></name>
//       <questiontext format="plain_text"><text>…</text></questiontext>
//       <single>true</single> <shuffleanswers>false</shuffleanswers> …
//       <answer fraction="100" format="plain_text"><text>…</text></answer>  (three of them)
//     </question>
//   </quiz>
//
// A carriage return in a text is written "&#13;", which an XML reader keeps (a bare one it
// would turn into a line feed).
//
// Reading skips category entries and every element it does not need, trims every text at both
// edges as Moodle does, turns HTML and Markdown texts into plain text (text_formats.h; an
// answer's format defaults to its question's), and names each question it cannot take: of
// another type, with another number of answers or several right ones, or with an image (an
// <img>, a <file>, Moodle 1.9's <image>). The file's bytes are decoded as text_decoding.h
// says; a file that declares another encoding than UTF-8, UTF-16 or Windows-1251 is refused.

#include "exchange/bank_reading.h"
#include "exchange/question_files.h"
#include "exchange/text_decoding.h"
#include "exchange/text_formats.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace zachet::exchange {

namespace {

const QString kPlain = QStringLiteral("plain_text");

// Characters, each carriage return as a character reference.
void writeCharacters(QXmlStreamWriter& xml, const QString& text) {
    const QList<QStringView> lines = QStringView(text).split(u'\r');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) xml.writeEntityReference(QStringLiteral("#13"));
        if (!lines.at(i).isEmpty()) xml.writeCharacters(lines.at(i).toString());
    }
}

void writeTextElement(QXmlStreamWriter& xml, const QString& text) {
    xml.writeStartElement(QStringLiteral("text"));
    writeCharacters(xml, text);
    xml.writeEndElement();
}

void writeText(QXmlStreamWriter& xml, const QString& element, const QString& text,
               const QString& format = QString()) {
    xml.writeStartElement(element);
    if (!format.isEmpty()) xml.writeAttribute(QStringLiteral("format"), format);
    writeTextElement(xml, text);
    xml.writeEndElement();
}

void writeQuestion(QXmlStreamWriter& xml, const Question& q) {
    xml.writeStartElement(QStringLiteral("question"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
    xml.writeComment(QLatin1Char(' ') + weightsNote(q) + QLatin1Char(' '));
    writeText(xml, QStringLiteral("name"), q.number > 0 ? QString::number(q.number) : QString());
    writeText(xml, QStringLiteral("questiontext"), q.text, kPlain);
    xml.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1"));
    xml.writeTextElement(QStringLiteral("single"), QStringLiteral("true"));
    xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("false"));
    xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("123"));
    const int highest = highestWeight(q);
    for (const Answer& a : q.answers) {
        xml.writeStartElement(QStringLiteral("answer"));
        xml.writeAttribute(QStringLiteral("fraction"),
                           percentText(weightPercent(a.weight, highest)));
        xml.writeAttribute(QStringLiteral("format"), kPlain);
        writeTextElement(xml, a.text);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

struct ReadText {
    QString text;
    TextFormat format = TextFormat::Moodle;
    QString image;  // what in it shows an image, if anything does
};

// The <text> inside the element the reader stands on, as a candidate reads it; the reader
// ends on the element's end.
ReadText readText(QXmlStreamReader& xml, TextFormat fallback) {
    ReadText read;
    read.format = xmlFormatNamed(xml.attributes().value(QStringLiteral("format")), fallback);
    QString raw;
    bool file = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("text")) {
            raw = xml.readElementText();
        } else {
            file = file || xml.name() == QLatin1String("file");
            xml.skipCurrentElement();
        }
    }
    trimAsMoodle(raw);
    CandidateText shown = candidateText(std::move(raw), read.format);
    read.text = shown.text;
    read.image = file ? QStringLiteral("<file>") : shown.image;
    return read;
}

struct Parsed {
    QString name;
    Question question;
    std::array<double, kAnswerCount> percents{};
    QString note;
    QString problem;
    qint64 line = 0;
};

QString imageProblem(const QString& part, const QString& image) {
    return QStringLiteral("%1 holds an image or a file (%2); the test window shows text only")
        .arg(part, image);
}

// One <question>, the reader standing on its start; ends on its end.
void readQuestion(QXmlStreamReader& xml, Parsed& out) {
    const QString type = xml.attributes().value(QStringLiteral("type")).toString();
    auto refuse = [&](const QString& problem) {
        if (out.problem.isEmpty()) out.problem = problem;
    };
    if (type != QStringLiteral("multichoice"))
        refuse(QStringLiteral("a question of type \"%1\", not multichoice").arg(shownText(type)));
    TextFormat format = TextFormat::Moodle;
    int answers = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) break;
        if (token == QXmlStreamReader::Comment && out.note.isEmpty())
            out.note = xml.text().toString().trimmed();
        if (token != QXmlStreamReader::StartElement) continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            out.name = readText(xml, TextFormat::Plain).text;
        } else if (name == QLatin1String("questiontext")) {
            const ReadText text = readText(xml, TextFormat::Moodle);
            out.question.text = text.text;
            format = text.format;
            if (!text.image.isEmpty()) refuse(imageProblem(QStringLiteral("its text"), text.image));
        } else if (name == QLatin1String("image") || name == QLatin1String("image_base64")) {
            if (!xml.readElementText().trimmed().isEmpty())
                refuse(imageProblem(QStringLiteral("it"), QStringLiteral("<image>")));
        } else if (name == QLatin1String("single")) {
            const QString single = xml.readElementText().trimmed().toLower();
            if (single != QStringLiteral("true") && single != QStringLiteral("1"))
                refuse(QStringLiteral("several answers may be chosen (single is not true)"));
        } else if (name == QLatin1String("answer")) {
            const QStringView fraction = xml.attributes().value(QStringLiteral("fraction"));
            bool ok = fraction.isNull();
            const double share = ok ? 0 : fraction.toDouble(&ok);
            const ReadText text = readText(xml, format);
            const auto weight = ok ? weightFromPercent(share) : std::nullopt;
            if (answers < kAnswerCount) {
                out.question.answers[answers] = {text.text, weight.value_or(QString())};
                out.percents[answers] = share;
            }
            if (!weight)
                refuse(QStringLiteral("answer %1 has no grade from 0 to 100").arg(answers + 1));
            if (!text.image.isEmpty())
                refuse(imageProblem(QStringLiteral("answer %1").arg(answers + 1), text.image));
            ++answers;
        } else {
            xml.skipCurrentElement();
        }
    }
    if (answers != kAnswerCount)
        refuse(QStringLiteral("%1 answers; a question needs exactly %2")
                   .arg(answers)
                   .arg(kAnswerCount));
    if (out.problem.isEmpty())
        if (const auto noted = weightsFromNote(out.note, out.percents))
            for (int a = 0; a < kAnswerCount; ++a) out.question.answers[a].weight = (*noted)[a];
}

// The encoding named in the XML declaration ("windows-1251"), lower case; empty when none.
QString declaredEncoding(const QByteArray& bytes) {
    const QByteArray head = bytes.left(256);
    const qsizetype start = head.indexOf("<?xml");
    const qsizetype end = head.indexOf("?>");
    if (start < 0 || start > 3 || end < start) return {};
    const QByteArray declaration = head.mid(start, end - start);
    const qsizetype name = declaration.indexOf("encoding");
    if (name < 0) return {};
    qsizetype open = name + 8;
    while (open < declaration.size() && declaration.at(open) != '"' && declaration.at(open) != '\'')
        ++open;
    const qsizetype close =
        open < declaration.size() ? declaration.indexOf(declaration.at(open), open + 1) : -1;
    if (close < 0) return {};
    return QString::fromLatin1(declaration.mid(open + 1, close - open - 1)).trimmed().toLower();
}

void readQuiz(QXmlStreamReader& xml, BankReading& reading) {
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("quiz")) {
        reading.fail(QStringLiteral("line %1: the file is no Moodle XML quiz%2")
                         .arg(xml.lineNumber())
                         .arg(xml.hasError()
                                  ? QStringLiteral(" (") + shownText(xml.errorString()) + u')'
                                  : QString()));
        return;
    }
    int place = 0;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("question") ||
            xml.attributes().value(QStringLiteral("type")) == QLatin1String("category")) {
            xml.skipCurrentElement();
            continue;
        }
        Parsed p;
        p.line = xml.lineNumber();
        readQuestion(xml, p);
        ++place;
        if (xml.hasError()) {
            // A file cut short: name the question it ends in.
            bool named = false;
            const int number = p.name.toInt(&named);
            reading.fail(QStringLiteral("line %1: the file is not well-formed XML in %2: %3")
                             .arg(xml.lineNumber())
                             .arg(questionLabel(named ? number : place, p.question.text),
                                  shownText(xml.errorString())));
            return;
        }
        reading.add(p.line, p.name, p.question, p.problem);
    }
    if (xml.hasError())
        reading.fail(QStringLiteral("line %1: the file is not well-formed XML: %2")
                         .arg(xml.lineNumber())
                         .arg(shownText(xml.errorString())));
}

}  // namespace

QByteArray questionsXml(const QList<Question>& questions) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("quiz"));
    for (const Question& q : questions) writeQuestion(xml, q);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QuestionFile readQuestionsXml(QByteArray bytes) {
    BankReading reading(BankReading::Numbering::ByNames);
    DecodedText decoded;
    const QString declared = declaredEncoding(bytes);
    const bool utf = declared.isEmpty() || declared == QStringLiteral("utf-8") ||
                     declared == QStringLiteral("utf8") ||
                     declared.startsWith(QStringLiteral("utf-16"));
    if (startsWithUtf16Mark(bytes)) {
        decoded = decodeText(bytes);
    } else if (declared == QStringLiteral("windows-1251") || declared == QStringLiteral("cp1251")) {
        decoded = decodeCp1251(bytes);
    } else if (!utf) {
        decoded.problem = QStringLiteral(
                              "line 1: the file is in the encoding \"%1\", which is not read; "
                              "save it as UTF-8")
                              .arg(shownText(declared));
    } else if (utf8Problem(bytes).isEmpty()) {
        // Valid UTF-8: the XML reader decodes it as it reads, a block at a time (given the
        // bytes whole, it would decode them whole first).
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QXmlStreamReader xml(&buffer);
        readQuiz(xml, reading);
        return reading.finish();
    } else {
        decoded = decodeText(bytes);
    }
    bytes = QByteArray();  // the text is all that is needed now
    if (!decoded.problem.isEmpty()) {
        reading.fail(decoded.problem);
    } else {
        QXmlStreamReader xml(decoded.text);
        readQuiz(xml, reading);
    }
    QuestionFile file = reading.finish();
    file.note = decoded.note;
    return file;
}

}  // namespace zachet::exchange
