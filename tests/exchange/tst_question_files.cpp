// The question files: each format gives back the bank it was given, texts that are hard for
// the format included; fractions go to Moodle's grades and back to digits; a bad file is
// refused with one line naming the question.

#include "exchange/csv_format.h"
#include "exchange/question_files.h"

#include <QtTest>

using namespace zachet::exchange;

Q_DECLARE_METATYPE(QuestionFormat)

namespace {

// Fifty plain questions, and in the first few the texts each format must carry unchanged.
QList<Question> trickyBank() {
    QList<Question> bank;
    for (int n = 1; n <= 50; ++n)
        bank << Question{n,
                         QStringLiteral("Вопрос номер %1?").arg(n),
                         {Answer{QStringLiteral("Ответ А%1").arg(n), QStringLiteral("9")},
                          Answer{QStringLiteral("Ответ Б%1").arg(n), QStringLiteral("2")},
                          Answer{QStringLiteral("Ответ В%1").arg(n), QStringLiteral("0")}}};
    bank[0].text = QStringLiteral("Кто сказал: \"Поехали!\"; и когда?");
    bank[0].answers[0].text = QStringLiteral("Гагарин;\nв 1961 году");
    bank[1].text = QStringLiteral("GIFT: ~ = # { } : \\ все особые");
    bank[1].answers[1].text = QStringLiteral("=A1+1 {не формула}");
    bank[1].answers[2].weight = QString();  // an empty weight, as the examiner may store it
    bank[2].text = QStringLiteral("Первая строка\nвторая строка\n\nпосле пустой");
    bank[2].answers[0].text = QStringLiteral("'=ещё не формула");
    bank[2].answers[2].text = QStringLiteral("<b>&amp;</b> @почта -минус +плюс");
    bank[3].answers = {Answer{QStringLiteral("пять"), QStringLiteral("5")},
                       Answer{QStringLiteral("четыре"), QStringLiteral("4")},
                       Answer{QStringLiteral("пять тоже"), QStringLiteral("5")}};
    bank[4].answers = {Answer{QStringLiteral("ноль"), QStringLiteral("0")},
                       Answer{QStringLiteral("пусто"), QString()},
                       Answer{QStringLiteral("ноль"), QStringLiteral("0")}};
    return bank;
}

QStringList problemsOf(const QByteArray& bytes, QuestionFormat format) {
    const QuestionFile file = readQuestions(bytes, format);
    return file.problems.isEmpty() ? checkBank(file.questions) : file.problems;
}

// A GIFT file of fifty good questions with `broken` in place of question 3.
QByteArray giftWith(const QByteArray& broken) {
    QList<Question> bank = trickyBank();
    const QByteArray before = questionsGift(bank.mid(0, 2));
    const QByteArray after = questionsGift(bank.mid(3));
    return before + broken + "\n\n" + after;
}

}  // namespace

class TestQuestionFiles : public QObject {
    Q_OBJECT

private slots:
    void roundTripGivesBackTheBank_data();
    void roundTripGivesBackTheBank();
    void weightsBecomeMoodleFractions_data();
    void weightsBecomeMoodleFractions();
    void fractionsBecomeDigits_data();
    void fractionsBecomeDigits();
    void exportMarksTheHighestAsRight();
    void moodleFilesWithoutOurNotesImport();
    void badFileNamesTheQuestion_data();
    void badFileNamesTheQuestion();
    void everyBadQuestionIsReported();
};

void TestQuestionFiles::roundTripGivesBackTheBank_data() {
    QTest::addColumn<QuestionFormat>("format");
    QTest::newRow("csv") << QuestionFormat::Csv;
    QTest::newRow("gift") << QuestionFormat::Gift;
    QTest::newRow("moodle xml") << QuestionFormat::MoodleXml;
}

void TestQuestionFiles::roundTripGivesBackTheBank() {
    QFETCH(QuestionFormat, format);
    const QList<Question> bank = trickyBank();
    const QuestionFile back = readQuestions(writeQuestions(bank, format), format);
    QCOMPARE(back.problems, QStringList());
    QCOMPARE(checkBank(back.questions), QStringList());
    QCOMPARE(back.questions.size(), bank.size());
    for (int i = 0; i < bank.size(); ++i) {
        QCOMPARE(back.questions[i].number, bank[i].number);
        QCOMPARE(back.questions[i].text, bank[i].text);
        for (int a = 0; a < kAnswerCount; ++a) {
            QCOMPARE(back.questions[i].answers[a].text, bank[i].answers[a].text);
            QCOMPARE(back.questions[i].answers[a].weight, bank[i].answers[a].weight);
        }
    }
}

void TestQuestionFiles::weightsBecomeMoodleFractions_data() {
    QTest::addColumn<QString>("weight");
    QTest::addColumn<int>("highest");
    QTest::addColumn<double>("percent");
    QTest::newRow("the highest") << "9" << 9 << 100.0;
    QTest::newRow("2 of 9 snaps to 20") << "2" << 9 << 20.0;
    QTest::newRow("3 of 9 is a third") << "3" << 9 << 33.33333;
    QTest::newRow("4 of 9 snaps to 40") << "4" << 9 << 40.0;
    QTest::newRow("7 of 9 snaps to 80") << "7" << 9 << 80.0;
    QTest::newRow("1 of 7 is a seventh") << "1" << 7 << 14.28571;
    QTest::newRow("2 of 5") << "2" << 5 << 40.0;
    QTest::newRow("zero") << "0" << 9 << 0.0;
    QTest::newRow("empty") << "" << 9 << 0.0;
    QTest::newRow("no highest") << "0" << 0 << 0.0;
}

void TestQuestionFiles::weightsBecomeMoodleFractions() {
    QFETCH(QString, weight);
    QFETCH(int, highest);
    QFETCH(double, percent);
    const double got = weightPercent(weight, highest);
    QCOMPARE(got, percent);
    QVERIFY(moodleFractions().contains(got));
}

void TestQuestionFiles::fractionsBecomeDigits_data() {
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("digit");
    QTest::newRow("100 % is 9") << 100.0 << "9";
    QTest::newRow("half rounds up") << 50.0 << "5";
    QTest::newRow("a third") << 33.33333 << "3";
    QTest::newRow("83 %") << 83.33333 << "7";
    QTest::newRow("5 %") << 5.0 << "0";
    QTest::newRow("zero") << 0.0 << "0";
}

void TestQuestionFiles::fractionsBecomeDigits() {
    QFETCH(double, percent);
    QFETCH(QString, digit);
    QCOMPARE(weightFromPercent(percent), std::optional<QString>(digit));
    QVERIFY(!weightFromPercent(-50));
    QVERIFY(!weightFromPercent(150));
}

void TestQuestionFiles::exportMarksTheHighestAsRight() {
    Question q{7,
               QStringLiteral("Сколько?"),
               {Answer{QStringLiteral("мало"), "2"}, Answer{QStringLiteral("много"), "5"},
                Answer{QStringLiteral("нисколько"), "0"}}};
    const QString gift = QString::fromUtf8(questionsGift({q}));
    QVERIFY2(gift.contains(QStringLiteral("::7::Сколько?{\n~%40%мало\n=много\n~нисколько\n}")),
             qPrintable(gift));
    const QString xml = QString::fromUtf8(questionsXml({q}));
    QVERIFY(xml.contains(QStringLiteral("<question type=\"multichoice\">")));
    QVERIFY(xml.contains(QStringLiteral("<single>true</single>")));
    QVERIFY(
        xml.contains(QStringLiteral("<answer fraction=\"100\" format=\"plain_text\">\n"
                                    "            <text>много</text>")));
    QVERIFY(xml.contains(QStringLiteral("<answer fraction=\"40\"")));
}

void TestQuestionFiles::moodleFilesWithoutOurNotesImport() {
    // As Moodle writes them: no weights note, a category, feedback, a [format], no numbers.
    const QByteArray gift =
        "$CATEGORY: $course$/Химия\n\n"
        "::Вода::[moodle]Формула воды?{\n"
        "  =H2O#верно\n  ~%50%H2O2#почти\n  ~CO2\n}\n";
    const QuestionFile g = readQuestions(gift, QuestionFormat::Gift);
    QCOMPARE(g.problems, QStringList());
    QCOMPARE(g.questions.size(), 1);
    const Question expected{1,
                            QStringLiteral("Формула воды?"),
                            {Answer{"H2O", "9"}, Answer{"H2O2", "5"}, Answer{"CO2", "0"}}};
    QCOMPARE(g.questions.front(), expected);

    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"
        "<question type=\"category\"><category><text>$course$/Химия</text></category></question>\n"
        "<question type=\"multichoice\"><name><text>Вода</text></name>\n"
        "<questiontext format=\"html\"><text>Формула воды?</text></questiontext>\n"
        "<single>true</single>\n"
        "<answer fraction=\"100\"><text>H2O</text><feedback><text>да</text></feedback></answer>\n"
        "<answer fraction=\"50\"><text>H2O2</text></answer>\n"
        "<answer fraction=\"0\"><text>CO2</text></answer>\n"
        "</question>\n</quiz>\n";
    const QuestionFile x = readQuestions(xml, QuestionFormat::MoodleXml);
    QCOMPARE(x.problems, QStringList());
    QCOMPARE(x.questions.size(), 1);
    QCOMPARE(x.questions.front(), expected);
}

void TestQuestionFiles::badFileNamesTheQuestion_data() {
    QTest::addColumn<QuestionFormat>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");  // in the one problem reported

    const QList<Question> bank = trickyBank();
    const QString third = QStringLiteral("Question 3 \"Первая строка вторая строка после пустой\"");

    QTest::newRow("gift: four answers")
        << QuestionFormat::Gift
        << giftWith("::3::Первая строка\\nвторая строка\\n\\nпосле пустой{=а ~б ~в ~г}")
        << third + QStringLiteral(": 4 answers; a question needs exactly 3");
    QTest::newRow("gift: true/false")
        << QuestionFormat::Gift
        << giftWith("::3::Первая строка\\nвторая строка\\n\\nпосле пустой{T}")
        << third + QStringLiteral(": a true/false question");
    QTest::newRow("gift: braces not closed")
        << QuestionFormat::Gift << giftWith("::3::Первая строка{=а ~б ~в")
        << QStringLiteral("Question 3 \"Первая строка\": its answers are not closed");

    QByteArray xml = questionsXml(bank);
    QTest::newRow("xml: truncated")
        << QuestionFormat::MoodleXml << xml.left(xml.indexOf("<text>Ответ Б50</text>"))
        << QStringLiteral("the file is not well-formed XML in Question 50 \"Вопрос номер 50?\"");
    QByteArray trueFalse = xml;
    trueFalse.replace(trueFalse.indexOf("type=\"multichoice\""), 18, "type=\"truefalse\"");
    QTest::newRow("xml: another type")
        << QuestionFormat::MoodleXml << trueFalse
        << QStringLiteral(
               "Question 1 \"Кто сказал: \"Поехали!\"; и когда?\": a question of "
               "type \"truefalse\", not multichoice");

    const QByteArray csv = questionsCsv(bank);
    const qsizetype fourth = csv.indexOf("\n4;") + 1;
    const qsizetype fourthEnd = csv.indexOf("\r\n", fourth);
    QByteArray dropped = csv;
    dropped.remove(csv.lastIndexOf(';', fourthEnd), fourthEnd - csv.lastIndexOf(';', fourthEnd));
    QTest::newRow("csv: a missing column")
        << QuestionFormat::Csv << dropped
        << QStringLiteral("Question 4 \"Вопрос номер 4?\": 7 columns instead of 8");
    auto replaced = [&](const QByteArray& from, const QByteArray& to) {
        return QByteArray(csv).replace(from, to);
    };
    QTest::newRow("csv: weight 10")
        << QuestionFormat::Csv << replaced("Ответ А10;9;", "Ответ А10;10;")
        << QStringLiteral(
               "Question 10 \"Вопрос номер 10?\": the weight \"10\" of answer 1 is "
               "not one digit");
    QTest::newRow("csv: a number twice")
        << QuestionFormat::Csv << replaced("\n11;Вопрос номер 11?", "\n12;Вопрос номер 11?")
        << QStringLiteral("Question 12 \"Вопрос номер 12?\": number 12 is given twice");
    QTest::newRow("csv: an empty answer")
        << QuestionFormat::Csv << replaced("Ответ В20", "")
        << QStringLiteral("Question 20 \"Вопрос номер 20?\": answer 3 is empty");
    QTest::newRow("csv: a quote left open") << QuestionFormat::Csv << csv + "51;\"open"
                                            << QStringLiteral("a quoted field is not closed");
    QTest::newRow("csv: another header")
        << QuestionFormat::Csv << QByteArray("Nom;Q;Ans1\r\n") << QStringLiteral("the header");
    QTest::newRow("csv: too few questions")
        << QuestionFormat::Csv << questionsCsv(bank.mid(0, 48))
        << QStringLiteral("the file holds 48 questions, but a bank needs all 50");
}

void TestQuestionFiles::badFileNamesTheQuestion() {
    QFETCH(QuestionFormat, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QStringList problems = problemsOf(bytes, format);
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.front().contains(expected), qPrintable(problems.front()));
    QVERIFY(!problems.front().contains(QLatin1Char('\n')));
}

void TestQuestionFiles::everyBadQuestionIsReported() {
    QList<Question> bank = trickyBank();
    bank[9].answers[0].weight = QStringLiteral("10");
    bank[19].text.clear();
    const QStringList problems = checkBank(bank);
    QCOMPARE(problems.size(), 2);
    QVERIFY(problems[0].startsWith(QStringLiteral("Question 10 ")));
    QVERIFY(problems[1].startsWith(QStringLiteral("Question 20 ")));
}

QTEST_GUILESS_MAIN(TestQuestionFiles)
#include "tst_question_files.moc"
