// The question bank as CSV: Nom;Q;Ans1;B1;Ans2;B2;Ans3;B3 (csv_format.h for the conventions).

#include "exchange/csv_format.h"
#include "exchange/question_files.h"

namespace zachet::exchange {

namespace {

const QStringList kHeader{QStringLiteral("Nom"),  QStringLiteral("Q"),    QStringLiteral("Ans1"),
                          QStringLiteral("B1"),   QStringLiteral("Ans2"), QStringLiteral("B2"),
                          QStringLiteral("Ans3"), QStringLiteral("B3")};

bool isHeader(const QStringList& row) {
    if (row.size() != kHeader.size()) return false;
    for (int i = 0; i < row.size(); ++i)
        if (row.at(i).trimmed().compare(kHeader.at(i), Qt::CaseInsensitive) != 0) return false;
    return true;
}

// A row's number: "12" (a spreadsheet may write "12,0"); 0 when it is none.
int numberOf(const QString& text) {
    bool ok = false;
    const double n = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && n == int(n) ? int(n) : 0;
}

}  // namespace

QByteArray questionsCsv(const QList<Question>& questions) {
    QList<QStringList> rows{kHeader};
    for (const Question& q : questions) {
        QStringList row{q.number > 0 ? QString::number(q.number) : QString(),
                        csv::guardText(q.text)};
        for (const Answer& a : q.answers) row << csv::guardText(a.text) << a.weight;
        rows << row;
    }
    return csv::write(rows);
}

QuestionFile readQuestionsCsv(const QByteArray& bytes) {
    const csv::Sheet sheet = csv::read(bytes);
    QuestionFile file;
    if (!sheet.error.isEmpty()) {
        file.problems << sheet.error;
        return file;
    }
    if (sheet.rows.isEmpty() || !isHeader(sheet.rows.front())) {
        file.problems
            << QStringLiteral("line 1: the header must be %1").arg(kHeader.join(QLatin1Char(';')));
        return file;
    }
    for (int r = 1; r < sheet.rows.size(); ++r) {
        const QStringList& row = sheet.rows.at(r);
        if (row.size() == 1 && row.front().trimmed().isEmpty()) continue;  // a blank line
        Question q;
        q.number = numberOf(row.value(0));
        q.text = csv::unguardText(row.value(1));
        if (row.size() != kHeader.size()) {
            file.problems << QStringLiteral("line %1: %2: %3 columns instead of %4")
                                 .arg(sheet.lines.at(r))
                                 .arg(questionLabel(q))
                                 .arg(row.size())
                                 .arg(kHeader.size());
            continue;
        }
        for (int a = 0; a < kAnswerCount; ++a)
            q.answers[a] = {csv::unguardText(row.at(2 + 2 * a)), row.at(3 + 2 * a).trimmed()};
        file.questions << q;
    }
    return file;
}

}  // namespace zachet::exchange
