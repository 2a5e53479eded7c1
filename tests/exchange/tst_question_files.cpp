// The question files: each format gives back the bank it was given, texts full of the
// formats' special characters included, and names each question it cannot carry exactly or
// that Moodle would refuse; fractions go to Moodle's grades and back to digits.

#include "exchange/question_files.h"
#include "tests/exchange/question_banks.h"

#include <QtTest>

using namespace zachet::exchange;
using namespace zachet::testing;

// Sends question banks through writeQuestions and readQuestions in CSV, GIFT and Moodle XML and
// compares what comes back with what went in. The first pair of slots expects no loss; the second
// damages a bank on purpose and states, for each format, the warnings and the bank that is left.
// The test of the GIFT export looks at the written text itself, since a writer and a reader that
// share a mistake would still agree with each other. The last two pairs check the weight
// conversion in both directions. No state is shared, so the tests can run in any order.
Q_DECLARE_METATYPE(QuestionFormat)
Q_DECLARE_METATYPE(Question)

class TestQuestionFiles : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the rows of a test by its name plus _data, so the two slots of a pair must be
    // renamed together, or QFETCH has no column to read.
    void roundTripGivesBackTheBank_data();
    void roundTripGivesBackTheBank();
    void exportNamesWhatItCannotCarry_data();
    void exportNamesWhatItCannotCarry();
    void giftExportReadsAsMoodleReadsIt();
    void weightsBecomeMoodleFractions_data();
    void weightsBecomeMoodleFractions();
    void fractionsBecomeDigits_data();
    void fractionsBecomeDigits();
};

void TestQuestionFiles::roundTripGivesBackTheBank_data() {
    // QFETCH looks a column up by this name and needs the same type; the metatype declarations
    // above are what let the project's own types be columns.
    QTest::addColumn<QuestionFormat>("format");
    QTest::addColumn<QList<Question>>("bank");
    const QList<std::pair<const char*, QuestionFormat>> formats{
        {"csv", QuestionFormat::Csv},
        {"gift", QuestionFormat::Gift},
        {"moodle xml", QuestionFormat::MoodleXml}};
    for (const auto& [name, format] : formats) {
        QTest::addRow("%s: tricky texts", name) << format << trickyBank();
        QTest::addRow("%s: special characters", name) << format << specialBank();
    }
}

void TestQuestionFiles::roundTripGivesBackTheBank() {
    QFETCH(QuestionFormat, format);
    QFETCH(QList<Question>, bank);
    const WrittenQuestions out = writeQuestions(bank, format);
    // A warning of this kind is about what Moodle accepts and not about lost text, so the trip
    // must still be exact. Any other warning fails the test.
    for (const QString& warning : out.warnings)
        QVERIFY2(warning.contains(QStringLiteral("no answer is worth 100 %")), qPrintable(warning));
    const QuestionFile back = readQuestions(out.bytes, format);
    QCOMPARE(back.problems, QStringList());
    // The sizes are compared first because the loop below indexes both lists.
    QCOMPARE(back.questions.size(), bank.size());
    for (int i = 0; i < bank.size(); ++i) QCOMPARE(back.questions[i], bank[i]);
}

void TestQuestionFiles::exportNamesWhatItCannotCarry_data() {
    QTest::addColumn<QuestionFormat>("format");
    QTest::addColumn<QList<Question>>("bank");
    QTest::addColumn<QStringList>("warnings");  // each a part of one warning, in order
    QTest::addColumn<QList<Question>>("back");  // the bank as it reads back

    // Each of the first four questions gets one kind of damage, so that every warning points to
    // one cause: white space at the edges, a control character, a NUL, and no weight above 0.
    QList<Question> bank = plainBank();
    bank[0].text = QStringLiteral("  пробелы по краям\t");
    bank[1].answers[1].text = QStringLiteral("управляющий\x01символ");
    bank[2].answers[0].text = QStringLiteral("нуль") + QChar(0) + QStringLiteral("внутри");
    bank[3].answers[0].weight = bank[3].answers[1].weight = QStringLiteral("0");

    // The three expected banks build on each other, each losing one thing more: CSV drops just the
    // NUL, GIFT also the outer white space of the text, and Moodle XML also the \x01.
    QList<Question> noNul = bank;
    noNul[2].answers[0].text = QStringLiteral("нульвнутри");
    QList<Question> trimmed = noNul;
    trimmed[0].text = QStringLiteral("пробелы по краям");
    QList<Question> xml = trimmed;
    xml[1].answers[1].text = QStringLiteral("управляющийсимвол");

    const QString q1 = QStringLiteral("Question 1 \"пробелы по краям\"");
    const QString q3 = QStringLiteral("Question 3 \"Вопрос номер 3?\": answer 1 holds control");
    const QString q4 = QStringLiteral("Question 4 \"Вопрос номер 4?\": no answer is worth 100 %");
    // CSV has one warning where the others have more: it keeps the white space and the \x01, and
    // weights that are all 0 are written as they stand.
    QTest::newRow("csv") << QuestionFormat::Csv << bank << QStringList{q3} << noNul;
    QTest::newRow("gift") << QuestionFormat::Gift << bank
                          << QStringList{q1 + QStringLiteral(": the white space at the edges of "
                                                             "its text is not kept"),
                                         q3, q4}
                          << trimmed;
    QTest::newRow("moodle xml")
        << QuestionFormat::MoodleXml << bank
        << QStringList{q1,
                       QStringLiteral("Question 2 \"Вопрос номер 2?\": answer 2 holds control "
                                      "characters that Moodle XML cannot carry"),
                       q3, q4}
        << xml;
}

void TestQuestionFiles::exportNamesWhatItCannotCarry() {
    QFETCH(QuestionFormat, format);
    QFETCH(QList<Question>, bank);
    QFETCH(QStringList, warnings);
    QFETCH(QList<Question>, back);
    const WrittenQuestions out = writeQuestions(bank, format);
    // Equal counts make a surplus warning fail, and keep the index in the loop below within both
    // lists.
    QCOMPARE(out.warnings.size(), warnings.size());
    for (int i = 0; i < warnings.size(); ++i)
        QVERIFY2(out.warnings[i].contains(warnings[i]), qPrintable(out.warnings[i]));
    const QuestionFile read = readQuestions(out.bytes, format);
    QCOMPARE(read.problems, QStringList());
    // The whole bank is compared, so the untouched questions must come back unchanged beside the
    // four damaged ones.
    QCOMPARE(read.questions, back);
}

void TestQuestionFiles::giftExportReadsAsMoodleReadsIt() {
    // The weights need not reach 9: in question 7 the highest is 5, so 5 becomes the right answer
    // and 2 becomes 2/5, or 40 %.
    const QList<Question> bank{
        question(7, QStringLiteral("Сколько?"), QStringLiteral("мало"), "2",
                 QStringLiteral("много"), "5", QStringLiteral("нисколько"), "0"),
        question(8, QStringLiteral("Все верны"), QStringLiteral("x"), "9", QStringLiteral("y"), "9",
                 QStringLiteral("z"), "9"),
        question(9, QStringLiteral("<b>не жирный</b>"), QStringLiteral("%50%а"), "0",
                 QStringLiteral("[html]б"), "9", QStringLiteral("C\\:"), "0")};
    const QString gift = QString::fromUtf8(written(bank, QuestionFormat::Gift));
    // The highest weight is the right answer; the others are fractions of it.
    QVERIFY2(gift.contains(QStringLiteral("::7::Сколько?{\n~%40%мало\n=много\n~нисколько\n}")),
             qPrintable(gift));
    // One "=", so that the answers hold a "~" and Moodle reads multiple choice.
    QVERIFY2(gift.contains(QStringLiteral("{\n=x\n~%100%y\n~%100%z\n}")), qPrintable(gift));
    // HTML's characters marked plain; a "%50%" text behind its own weight; a format mark
    // behind [plain]; backslashes doubled.
    QVERIFY2(gift.contains(QStringLiteral(
                 "::9::[plain]<b>не жирный</b>{\n~%0%%50%а\n=[plain][html]б\n~C\\\\\\:\n}")),
             qPrintable(gift));

    const QString xml = QString::fromUtf8(written(bank, QuestionFormat::MoodleXml));
    QVERIFY(xml.contains(QStringLiteral("<question type=\"multichoice\">")));
    QVERIFY(xml.contains(QStringLiteral("<single>true</single>")));
    QVERIFY(
        xml.contains(QStringLiteral("<answer fraction=\"100\" format=\"plain_text\">\n"
                                    "            <text>много</text>")));
    QVERIFY(xml.contains(QStringLiteral("<answer fraction=\"40\"")));
    // An XML parser turns a raw carriage return and line feed into a line feed alone, so the
    // carriage return has to be written as a character reference to survive.
    QVERIFY(written({question(1, QStringLiteral("a\r\nb"), "x", "9", "y", "0", "z", "0")},
                    QuestionFormat::MoodleXml)
                .contains("a&#13;\nb"));
}

void TestQuestionFiles::weightsBecomeMoodleFractions_data() {
    QTest::addColumn<QString>("weight");
    QTest::addColumn<int>("highest");
    QTest::addColumn<double>("percent");
    QTest::newRow("the highest") << "9" << 9 << 100.0;
    // 2/9 is 22.2 %, which is not a grade Moodle offers; 20 is the nearest. In the same way 44.4
    // goes to 40 and 77.8 to 80.
    QTest::newRow("2 of 9 snaps to 20") << "2" << 9 << 20.0;
    QTest::newRow("3 of 9 is a third") << "3" << 9 << 33.33333;
    QTest::newRow("4 of 9 snaps to 40") << "4" << 9 << 40.0;
    QTest::newRow("7 of 9 snaps to 80") << "7" << 9 << 80.0;
    QTest::newRow("1 of 7 is a seventh") << "1" << 7 << 14.28571;
    QTest::newRow("2 of 5") << "2" << 5 << 40.0;
    QTest::newRow("zero") << "0" << 9 << 0.0;
    QTest::newRow("empty") << "" << 9 << 0.0;
    // With no weight above 0 the highest is 0, and the result must be 0 and not a division by
    // zero.
    QTest::newRow("no highest") << "0" << 0 << 0.0;
}

void TestQuestionFiles::weightsBecomeMoodleFractions() {
    QFETCH(QString, weight);
    QFETCH(int, highest);
    QFETCH(double, percent);
    const double got = weightPercent(weight, highest);
    QCOMPARE(got, percent);
    // Being close is not enough: the result must itself be an entry of the list of fractions.
    QVERIFY(moodleFractions().contains(got));
}

void TestQuestionFiles::fractionsBecomeDigits_data() {
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("digit");
    // The digit is the percentage of 9, rounded: 50 gives 4.5 and so 5, 83.33333 gives 7.49 and so
    // 7, 5 gives 0.45 and so 0. This undoes the snapping on export: 7 of 9 leaves as 80 and comes
    // back as 7.2, so 7.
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
    // A fraction outside 0 to 100 has no digit and gives an empty optional. These two checks do
    // not depend on the row.
    QVERIFY(!weightFromPercent(-50));
    QVERIFY(!weightFromPercent(150));
}

// The moc file must be included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestQuestionFiles)
#include "tst_question_files.moc"
