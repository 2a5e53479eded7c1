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
// Reading skips category entries and every element it does not need, and names each question
// of another type, or with another number of answers, that it cannot take.

#include "exchange/question_files.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace zachet::exchange {

namespace {

const QString kPlain = QStringLiteral("plain_text");

void writeText(QXmlStreamWriter& xml, const QString& element, const QString& text,
               const QString& format = QString()) {
    xml.writeStartElement(element);
    if (!format.isEmpty()) xml.writeAttribute(QStringLiteral("format"), format);
    xml.writeTextElement(QStringLiteral("text"), text);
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
        xml.writeTextElement(QStringLiteral("text"), a.text);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// The <text> inside the element the reader stands on; the reader ends on its end.
QString readText(QXmlStreamReader& xml) {
    QString text;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("text"))
            text = xml.readElementText();
        else
            xml.skipCurrentElement();
    }
    return text;
}

struct Parsed {
    QString name;
    Question question;
    std::array<double, kAnswerCount> percents{};
    QString note;
    QString problem;
    qint64 line = 0;
};

// One <question>, the reader standing on its start; ends on its end.
void readQuestion(QXmlStreamReader& xml, Parsed& out) {
    const QString type = xml.attributes().value(QStringLiteral("type")).toString();
    if (type != QStringLiteral("multichoice"))
        out.problem = QStringLiteral("a question of type \"%1\", not multichoice").arg(type);
    int answers = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) break;
        if (token == QXmlStreamReader::Comment && out.note.isEmpty())
            out.note = xml.text().toString().trimmed();
        if (token != QXmlStreamReader::StartElement) continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            out.name = readText(xml).trimmed();
        } else if (name == QLatin1String("questiontext")) {
            out.question.text = readText(xml);
        } else if (name == QLatin1String("single")) {
            const QString single = xml.readElementText().trimmed().toLower();
            if (out.problem.isEmpty() && single != QStringLiteral("true") && single != "1")
                out.problem = QStringLiteral("several answers may be chosen (single is not true)");
        } else if (name == QLatin1String("answer")) {
            bool ok = false;
            const double share =
                xml.attributes().value(QStringLiteral("fraction")).toString().toDouble(&ok);
            const QString text = readText(xml);
            const auto weight = ok ? weightFromPercent(share) : std::nullopt;
            if (answers < kAnswerCount) {
                out.question.answers[answers] = {text, weight.value_or(QString())};
                out.percents[answers] = share;
            }
            if (!weight && out.problem.isEmpty())
                out.problem =
                    QStringLiteral("answer %1 has no grade from 0 to 100").arg(answers + 1);
            ++answers;
        } else {
            xml.skipCurrentElement();
        }
    }
    if (out.problem.isEmpty() && answers != kAnswerCount)
        out.problem = QStringLiteral("%1 answers; a question needs exactly %2")
                          .arg(answers)
                          .arg(kAnswerCount);
    if (out.problem.isEmpty())
        if (const auto noted = weightsFromNote(out.note, out.percents))
            for (int a = 0; a < kAnswerCount; ++a) out.question.answers[a].weight = (*noted)[a];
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

QuestionFile readQuestionsXml(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    QList<Parsed> parsed;
    QuestionFile file;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("quiz")) {
        file.problems << QStringLiteral("line %1: the file is no Moodle XML quiz%2")
                             .arg(xml.lineNumber())
                             .arg(xml.hasError() ? QStringLiteral(" (") + xml.errorString() + ")"
                                                 : QString());
        return file;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("question")) {
            xml.skipCurrentElement();
            continue;
        }
        if (xml.attributes().value(QStringLiteral("type")) == QLatin1String("category")) {
            xml.skipCurrentElement();
            continue;
        }
        Parsed p;
        p.line = xml.lineNumber();
        readQuestion(xml, p);
        parsed << p;
        if (xml.hasError()) break;
    }
    bool numbered = !parsed.isEmpty();
    for (Parsed& p : parsed) {
        bool isNumber = false;
        p.question.number = p.name.toInt(&isNumber);
        numbered = numbered && isNumber;
    }
    for (int i = 0; i < parsed.size(); ++i)
        if (!numbered) parsed[i].question.number = i + 1;
    if (xml.hasError()) {
        // A file cut short: name the question it ends in, when it ends in one.
        const QString where = parsed.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" in ") + questionLabel(parsed.back().question);
        file.problems << QStringLiteral("line %1: the file is not well-formed XML%2: %3")
                             .arg(xml.lineNumber())
                             .arg(where, xml.errorString());
        return file;
    }
    for (const Parsed& p : parsed) {
        if (p.problem.isEmpty())
            file.questions << p.question;
        else
            file.problems << QStringLiteral("line %1: %2: %3")
                                 .arg(p.line)
                                 .arg(questionLabel(p.question), p.problem);
    }
    return file;
}

}  // namespace zachet::exchange
