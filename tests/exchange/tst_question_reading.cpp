// Question files made elsewhere (Moodle's own fixtures, a GIFT grammar's test files, files in
// other encodings, small files made for each way reading can go wrong) read as Moodle reads
// them and as a candidate would see them; a bad file is refused with every problem at once,
// each naming its line and question, and no more lines than a teacher can read.

#include "exchange/question_files.h"
#include "exchange/text_formats.h"
#include "tests/exchange/question_banks.h"

#include <QStringEncoder>
#include <QtTest>

using namespace zachet::exchange;
using namespace zachet::testing;

// Reads question files with readQuestions and checks which questions are taken, which problems are
// named and which note about the encoding is left. The rows come from fixture files on disk and
// from bytes built here, many of them a written plain bank damaged in one or more places, so that
// a row states just the damage and its effect. One test body checks all of these rows. The other
// tests cover the cap on the list of problems and candidateText, which turns HTML and Markdown
// into plain text and reports an image.
Q_DECLARE_METATYPE(QuestionFormat)
Q_DECLARE_METATYPE(Question)
Q_DECLARE_METATYPE(TextFormat)

namespace {

// The macro must expand to a string literal, since it is joined with the "/" at compile time. A
// missing fixture ends the whole program through qFatal, because a row built from empty bytes
// would fail for a misleading reason.
QByteArray fixture(const QString& name) {
    QFile f(QStringLiteral(ZACHET_QUESTION_FIXTURES "/") + name);
    if (!f.open(QIODevice::ReadOnly)) qFatal("fixture %s is missing", qPrintable(name));
    return f.readAll();
}

// The byte-order mark is written on purpose, as it is what tells the reader the encoding. A row
// that wants UTF-16 without it cuts the first two bytes off again.
QByteArray encoded(const QByteArray& utf8, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

// Qt's list of built-in encodings has no Windows-1251, so the encoder is asked for by name, and
// whether it is found depends on how Qt was built.
QByteArray cp1251(const QByteArray& utf8) {
    QStringEncoder encoder("windows-1251");
    return encoder.encode(QString::fromUtf8(utf8));
}

// A GIFT file of the plain bank with `broken` in place of question `n`.
QByteArray giftWith(int n, const QByteArray& broken) {
    const QList<Question> bank = plainBank();
    return written(bank.mid(0, n - 1), QuestionFormat::Gift) + broken + "\n\n" +
           written(bank.mid(n), QuestionFormat::Gift);
}

}  // namespace

// The two _data slots hold nearly all the knowledge here; the bodies only compare. A new case is a
// new row, without a change to a body.
class TestQuestionReading : public QObject {
    Q_OBJECT

private slots:
    void filesFromElsewhere_data();
    void filesFromElsewhere();
    void problemsAreCappedAndCounted();
    void formattedTextBecomesPlain_data();
    void formattedTextBecomesPlain();
};

// Problems are expected in a fixed order: first the one about the file as a whole, such as its
// number of questions, then those of single questions by line. They are matched by position and as
// parts, so a row may stop at the words that matter.
void TestQuestionReading::filesFromElsewhere_data() {
    QTest::addColumn<QuestionFormat>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<Question>>("questions");  // those that can be taken, exactly
    QTest::addColumn<QStringList>("problems");       // a part of each problem, in order
    QTest::addColumn<QString>("note");

    // A fixture, its format by its name as import-questions takes it (.gift.txt is GIFT).
    auto file = [](const char* row, const QString& name, const QList<Question>& questions,
                   const QStringList& problems) {
        // The name has to lead to a format before it is dereferenced below. QVERIFY2 returns from
        // this lambda alone, so the row is left out, the failure is recorded and the rows after it
        // are still added.
        const auto format = questionFormatOf(name);
        QVERIFY2(format, qPrintable(name));
        // The last column is an empty note: none of the fixtures may be read by way of a guessed
        // encoding.
        QTest::newRow(row) << *format << fixture(name) << questions << problems << QString();
    };
    auto made = [](const char* row, QuestionFormat format, const QByteArray& bytes,
                   const QList<Question>& questions, const QStringList& problems,
                   const QString& note = QString()) {
        QTest::newRow(row) << format << bytes << questions << problems << note;
    };
    const QuestionFormat gift = QuestionFormat::Gift, xml = QuestionFormat::MoodleXml,
                         csv = QuestionFormat::Csv;
    const QList<Question> bank = plainBank();
    // The tail of the message about the count, kept apart because the number of questions in front
    // of it differs from row to row.
    const QString missing = QStringLiteral("but a bank needs all 50");

    // Moodle's own import fixtures: every kind named rightly, feedback and HTML gone.
    file("moodle: every kind of question", QStringLiteral("moodle/questions.gift.txt"),
         {question(3, QStringLiteral("What's between orange and green in the spectrum?"), "yellow",
                   "9", "red", "0", "blue", "0")},
         {QStringLiteral("the file holds 9 questions, ") + missing,
          QStringLiteral("line 2: Question 1 \"How are you?\": an essay question"),
          QStringLiteral("line 5: Question 2 \"Match the activity to the description.\": a "
                         "matching question"),
          QStringLiteral("line 22: Question 4 \"What's between orange and green in the …\": 4 "
                         "answers"),
          QStringLiteral("line 31: Question 5 \"What is a number from 1 to 5? _____\";\": a "
                         "numerical"),
          QStringLiteral("line 34: Question 6 \"Which is the best animal?\": a short-answer"),
          QStringLiteral("line 41: Question 7 \"42 is the Absolute Answer to everything…\": a "
                         "true/false"),
          QStringLiteral("line 46: Question 8 \"TSL is blablabla.\": a true/false"),
          QStringLiteral("line 49: Question 9 \"TSL is blablabla.\": a true/false")});
    // The category line is not counted as a question. Long texts are cut to 40 characters in a
    // message: "Listen to this greeting: What language " is 39, and the ellipsis is the fortieth.
    file("moodle: a category, HTML texts", QStringLiteral("moodle/questions_in_category.gift.txt"),
         {},
         {QStringLiteral("the file holds 4 questions"),
          QStringLiteral("line 5: Question 1 \"Match the activity to the description.\": a "
                         "matching question"),
          QStringLiteral("line 14: Question 2 \"Listen to this greeting: What language …\": 4 "
                         "answers"),
          QStringLiteral("line 22: Question 3 \"Anyone who uses Moodle is a ...\": a short-answer"),
          QStringLiteral("line 27: Question 4 \"Moodle is an acronym for Modular Object…\": a "
                         "true/false")});
    // Two different refusals in one file: the first question fails by its type, while the second
    // is multiple choice and fails only for its image.
    file("moodle xml: an image in Moodle 1.9's field",
         QStringLiteral("moodle/sample_questions_with_old_image_tag.xml"), {},
         {QStringLiteral("the file holds 2 questions"),
          QStringLiteral("line 16: Question 1 \"This is a multianswer question with an …\": a "
                         "question of type \"cloze\""),
          QStringLiteral("line 36: Question 2 \"This is a multichoice question with an …\": it "
                         "holds an image or a file (<image>); the test window shows text only")});
    file("moodle xml: other types in categories",
         QStringLiteral("moodle/nested_categories_with_questions.xml"), {},
         {QStringLiteral("the file holds 5 questions"),
          QStringLiteral("line 15: Question 1 \"Testing Iota Question\": a question of type "
                         "\"truefalse\""),
          QStringLiteral("line 55: Question 2 \"Testing Kappa Essay Question\": a question of "
                         "type \"essay\""),
          QStringLiteral("line 83: Question 3"), QStringLiteral("line 123: Question 4"),
          QStringLiteral("line 163: Question 5")});
    // The missing numbers are joined into a range: with only question 1 in the file the message
    // says 2-50 and not 49 numbers.
    file("moodle xml: several right answers", QStringLiteral("moodle/testquestion.moodle.xml"), {},
         {QStringLiteral("the file holds 1 question, but a bank needs all 50: questions 2-50 are "
                         "missing"),
          QStringLiteral("line 12: Question 1 \"Find the capital cities in Europe.\": several "
                         "answers may be chosen")});
    // The question is refused because several answers may be chosen; that is the one problem
    // expected for it, with none for its negative grades.
    file("moodle xml: negative grades", QStringLiteral("moodle/error_invalid_grades.xml"), {},
         {QStringLiteral("the file holds 1 question"),
          QStringLiteral("line 4: Question 1 \"Select all prime numbers :\": several answers")});

    // A public GIFT grammar's test files.
    file("gift grammar: an HTML comment in the general feedback",
         QStringLiteral("gift-pegjs/mcHTMLComment.gift"),
         {question(1,
                   QStringLiteral("¿En qué supuestos podría el Fiscal autorizar a la Policía "
                                  "Judicial la práctica de una diligencia de entrada y registro?"),
                   QStringLiteral("En ausencia del Juez de Instrucción, titular de la "
                                  "actuaciones, y por razones de urgencia, debidamente "
                                  "acreditadas."),
                   "0", QStringLiteral("Cuando se trate de delitos de terrorismo."), "0",
                   QStringLiteral("Nunca."), "9")},
         {QStringLiteral("the file holds 1 question")});
    file("gift grammar: matching", QStringLiteral("gift-pegjs/matching1.gift"), {},
         {QStringLiteral("the file holds 2 questions"),
          QStringLiteral("line 3: Question 1 \"Matching Question.\": a matching question"),
          QStringLiteral("line 9: Question 2 \"Match the following countries with thei…\": a "
                         "matching question")});
    // Questions without a number of their own are numbered by their place in the file, and refused
    // ones count too: the two that are taken keep the numbers 1 and 8. The half credit of 50 %
    // becomes the digit 5.
    file("gift grammar: the examples of Moodle's format.php",
         QStringLiteral("gift-pegjs/giftFormatPhpExamples.gift"),
         {question(1, QStringLiteral("Who's buried in Grant's tomb?"), "Grant", "0", "Jefferson",
                   "0", "no one", "9"),
          question(8, QStringLiteral("Difficult multiple choice question."), "wrong answer", "0",
                   "half credit answer", "5", "full credit answer", "9")},
         {QStringLiteral("the file holds 10 questions"),
          QStringLiteral("line 7: Question 2 \"Grant is _____ in Grant's tomb.\": a "
                         "missing-word question"),
          QStringLiteral("line 9: Question 3 \"Grant is buried in Grant's tomb.\": a true/false"),
          QStringLiteral("line 11: Question 4 \"Who's buried in Grant's tomb?\": a short-answer"),
          QStringLiteral("line 13: Question 5 \"When was Ulysses S. Grant born?\": a numerical"),
          QStringLiteral("line 15: Question 6 \"Match the following countries with thei…\": a "
                         "matching"),
          QStringLiteral("line 22: Question 7 \"Grant is _____ in Grant's tomb.\": a missing-word"),
          QStringLiteral("line 33: Question 9 \"Jesus Christ was from _____.\": a short-answer"),
          QStringLiteral("line 40: Question 10 \"When was Ulysses S. Grant born?\": a numerical")});
    // An escaped equals sign belongs to the text, so an answer can begin with one and still be a
    // wrong answer of weight 0.
    file("gift grammar: escaped equals signs", QStringLiteral("gift-pegjs/escapeEquals.gift"),
         {question(1, QStringLiteral("Which answer equals 5?"), "= 2 + 2", "0", "= 2 + 3", "9",
                   "= 2 + 4", "0")},
         {QStringLiteral("the file holds 1 question")});
    // The first question shows that feedback over several lines does not end up in the answers.
    // The second is refused for its six answers, since a question of the bank has exactly three.
    file("gift grammar: feedback on several lines",
         QStringLiteral("gift-pegjs/multiLineFeedback1.gift"),
         {question(1, QStringLiteral("What's the answer to this multiple-choice question?"),
                   "wrong answer", "0", "another wrong answer", "0", "right answer", "9")},
         {QStringLiteral("the file holds 2 questions"),
          QStringLiteral("line 11: Question 2 \"CU4-1 demarrerAbonnement(duree :Integer…\": 6 "
                         "answers")});
    // Too few answers are refused just as too many are: two here, four and six in the rows above.
    file("gift grammar: [html] answers take the question's format",
         QStringLiteral("gift-pegjs/formatExamples.gift"), {},
         {QStringLiteral("the file holds 1 question"),
          QStringLiteral("line 2: Question 1 \"The sun rises in which direction?\": 2 answers")});
    file("gift grammar: backslashes that escape nothing stay",
         QStringLiteral("gift-pegjs/newlineAndLaTeX.gift"), {},
         {QStringLiteral("the file holds 1 question"),
          QStringLiteral("line 1: Question 1 \"Blah blah $ 1 \\neq 0 $\": an essay question")});
    // C++ halves the backslashes of this literal, so the message is expected to show two after A
    // and four after B.
    file("gift grammar: a doubled backslash is one",
         QStringLiteral("gift-pegjs/totara_moodle_backslash.gift"), {},
         {QStringLiteral("the file holds 1 question"),
          QStringLiteral("line 4: Question 1 \"A \\\\ B \\\\\\\\ C\": an essay question")});
    // A description asks nothing, but it is counted and numbered like a question and then refused
    // by its kind.
    file("gift grammar: a description", QStringLiteral("gift-pegjs/description1.gift"), {},
         {QStringLiteral("the file holds 2 questions"),
          QStringLiteral("line 1: Question 1 \"You can use your pencil and paper for t…\": a "
                         "description"),
          QStringLiteral("line 3: Question 2 \"True or false?\": a true/false question")});

    // Encodings.
    made("gift in Windows-1251", gift, cp1251(written(bank, gift)), bank, {},
         QStringLiteral("read as Windows-1251"));
    // mid(3) takes off three bytes, the length of a UTF-8 byte-order mark, which has no
    // counterpart in Windows-1251. What is left gives no hint of its encoding, so the reader has
    // to guess and must say so in the note.
    made("csv in Windows-1251, as Excel saves it", csv, cp1251(written(bank, csv).mid(3)), bank, {},
         QStringLiteral("read as Windows-1251"));
    QByteArray declared = written(bank, xml);
    // Only the declaration changes here; cp1251 below converts the bytes to match it. No note is
    // expected, because the file names its encoding itself and nothing is guessed.
    declared.replace("encoding=\"UTF-8\"", "encoding=\"windows-1251\"");
    made("xml that names Windows-1251", xml, cp1251(declared), bank, {});
    QByteArray koi8 = written(bank, xml);
    // The bytes stay UTF-8 and only the declared name changes. The name alone is enough to refuse
    // the file, and the message gives it in lower case.
    koi8.replace("encoding=\"UTF-8\"", "encoding=\"KOI8-R\"");
    made("xml in an encoding not read", xml, koi8, {},
         {QStringLiteral("line 1: the file is in the encoding \"koi8-r\", which is not read")});
    made("gift in UTF-16 (Notepad's Unicode)", gift,
         encoded(written(bank, gift), QStringConverter::Utf16LE), bank, {});
    // The text still declares UTF-8 while its bytes are UTF-16, so this passes only if the
    // byte-order mark outranks the declaration.
    made("xml in UTF-16 big-endian", xml, encoded(written(bank, xml), QStringConverter::Utf16BE),
         bank, {});
    made("gift in UTF-8 with a byte-order mark", gift, "\xEF\xBB\xBF" + written(bank, gift), bank,
         {});
    made("UTF-16 without a byte-order mark", gift,
         encoded(written(bank, gift), QStringConverter::Utf16LE).mid(2), {},
         {QStringLiteral("line 1: a NUL byte")});
    // 0xE9 is an accented e in Western encodings but a Cyrillic letter in Windows-1251. The file
    // must be refused and not read with Cyrillic letters inside French words.
    made("a Western file is no Windows-1251", gift,
         QByteArray("// Quiz\n\n::1::Caf\xE9 ou th\xE9?{=caf\xE9 ~th\xE9 ~eau}\n"), {},
         {QStringLiteral("line 3: byte 0xE9 is not UTF-8, and the file is no Windows-1251")});
    // The zero byte is added as a single character because a QByteArray made from a literal ends
    // at its first NUL. One such byte refuses the whole file: none of the 49 sound questions is
    // taken.
    made("a NUL in a text", gift, giftWith(5, QByteArray("::5::Вопрос") + '\0' + "пять{=a ~b ~c}"),
         {}, {QStringLiteral("line 29: a NUL byte")});
    // The replacement character usually shows that decoding went wrong, but here it is valid UTF-8
    // and part of the text, so it must neither be refused nor lead to another encoding.
    QList<Question> replacement = bank;
    replacement[0].text = QStringLiteral("Знак замены \uFFFD был в файле");
    made("a replacement character that was in the file stays", gift, written(replacement, gift),
         replacement, {});
    QList<Question> escape = bank;
    escape[1].text = QStringLiteral("\x1B[31mкрасный\x1B[0m текст");
    made("a control character is kept, and escaped in messages", gift,
         written(escape, gift).replace("~Ответ В2\n", "~Ответ В2\n~Ответ Г2\n"),
         without(escape, {2}),
         {QStringLiteral("line 9: Question 2 \"\\x1B[31mкрасный\\x1B[0m текст\": 4 answers")});
    QByteArray noise(4096, '\0');
    // The bytes look random but are the same in every run. The remainder is 0 to 250 and 1 is
    // added, so the values run from 1 to 251: no NUL can occur, and the file is refused for its
    // encoding and not for a zero byte.
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251 + 1);
    made("random bytes", gift, noise, {}, {QStringLiteral("is not UTF-8")});

    // HTML and Markdown as a candidate sees them; images refused.
    made("gift [html] and [markdown] texts become plain text", gift,
         "::1::[html]<p>Столица&nbsp;<b>Франции</b> &amp; &laquo;Парижа&raquo;?</p>"
         "<p>Вторая строка<br>третья</p>{=[html]<i>Париж</i> ~Лион&\\#33; ~&\\#x410;вилон}\n\n"
         "::2::[markdown]Что такое **жирный**?{=*да* ~нет ~`код`}\n",
         {question(1, QStringLiteral("Столица Франции & «Парижа»?\nВторая строка\nтретья"),
                   QStringLiteral("Париж"), "9", QStringLiteral("Лион!"), "0",
                   QStringLiteral("Авилон"), "0"),
          question(2, QStringLiteral("Что такое жирный?"), QStringLiteral("да"), "9",
                   QStringLiteral("нет"), "0", QStringLiteral("код"), "0")},
         {QStringLiteral("the file holds 2 questions")});
    // The name " 1 " must be trimmed before it can serve as the number. The first answer names no
    // format and is read as HTML, which removes its bold tags; the second is marked plain_text and
    // keeps the same tags as visible characters.
    made("xml html texts become plain text, every text trimmed", xml,
         "<?xml version=\"1.0\"?>\n<quiz>\n<question type=\"multichoice\">\n"
         "  <name><text> 1 </text></name>\n"
         "  <questiontext format=\"html\">\n    <text><![CDATA[<p>Сколько &lt;&gt; "
         "знаков?</p>]]></text>\n  </questiontext>\n"
         "  <answer fraction=\"100\">\n    <text>\n      <![CDATA[<b>два</b>]]>\n    </text>\n"
         "  </answer>\n"
         "  <answer fraction=\"0\" format=\"plain_text\">\n    <text>\n  &lt;b>один&lt;/b>\n"
         "          </text>\n  </answer>\n"
         "  <answer fraction=\"0\"><text>   три</text></answer>\n</question>\n</quiz>\n",
         {question(1, QStringLiteral("Сколько <> знаков?"), QStringLiteral("два"), "9",
                   QStringLiteral("<b>один</b>"), "0", QStringLiteral("три"), "0")},
         {QStringLiteral("the file holds 1 question")});
    // There is one case for each way an image can hide: an HTML tag, Moodle's placeholder in text
    // without any format, and Markdown's notation in an answer that takes its format from the
    // question. The three count as questions of the file although none is taken.
    made("images are refused", gift,
         "::1::[html]<p>Что это?</p><img src=\"@@PLUGINFILE@@/a.png\">{=a ~b ~c}\n\n"
         "::2::Скачайте @@PLUGINFILE@@/task.pdf{=a ~b ~c}\n\n"
         "::3::[markdown]Что это?{=![кот](cat.png) ~b ~c}\n",
         {},
         {QStringLiteral("the file holds 3 questions"),
          QStringLiteral(
              "line 1: Question 1 \"Что это?\": its text holds an image or a file (<img>); "
              "the test window shows text only"),
          QStringLiteral("line 3: Question 2 \"Скачайте @@PLUGINFILE@@/task.pdf\": its text "
                         "holds an image or a file (@@PLUGINFILE@@)"),
          QStringLiteral(
              "line 5: Question 3 \"Что это?\": answer 1 holds an image or a file (![кот]")});
    // The text of the answer is harmless by itself; the refusal comes from the file element beside
    // it.
    made("a file in a Moodle XML answer is refused", xml,
         "<quiz><question type=\"multichoice\"><questiontext><text>Q</text></questiontext>"
         "<answer fraction=\"100\" format=\"html\"><text>a</text><file name=\"a.png\" "
         "encoding=\"base64\">AAAA</file></answer><answer fraction=\"0\"><text>b</text></answer>"
         "<answer fraction=\"0\"><text>c</text></answer></question></quiz>",
         {},
         {QStringLiteral("the file holds 1 question"),
          QStringLiteral("line 1: Question 1 \"Q\": answer 1 holds an image or a file (<file>)")});

    // GIFT as Moodle reads it.
    made("backslashes before other characters stay", gift,
         "::1::Путь C\\:\\Windows\\win.ini, $\\alpha$, 100\\%{=C\\:\\\\ ~\\\\\\~ ~a\\b}\n",
         {question(1, QStringLiteral("Путь C:\\Windows\\win.ini, $\\alpha$, 100\\%"),
                   QStringLiteral("C:\\"), "9", QStringLiteral("\\~"), "0", QStringLiteral("a\\b"),
                   "0")},
         {QStringLiteral("the file holds 1 question")});
    // The name is no number, so the question is numbered by its place, 1, and the 5 in the comment
    // line is ignored. The feedback after # and #### is dropped, and the arrow inside it must not
    // turn the question into a matching one. 50 % becomes the digit 5.
    made("as Moodle exports: a category, feedback, [moodle], names", gift,
         "$CATEGORY: $course$/Химия\n\n// question: 5  name: Вода\n::Вода::[moodle]Формула "
         "воды?{\n  =H2O#верно\n  ~%50%H2O2#почти\n  ~CO2\n####<p>общий отзыв -></p>\n}\n",
         {question(1, QStringLiteral("Формула воды?"), "H2O", "9", "H2O2", "5", "CO2", "0")},
         {QStringLiteral("the file holds 1 question")});
    // The missing brace must not swallow the rest: reading goes on at question 4, and 49 questions
    // are taken. Question 3 is refused but was present in the file, so its number is not reported
    // as missing.
    made("gift: braces not closed", gift, giftWith(3, "::3::Вопрос три{=а ~б ~в"),
         without(bank, {3}),
         {QStringLiteral("line 15: Question 3 \"Вопрос три\": its answers are not closed")});

    // Every problem at once, with its line: a kind, an empty answer, a number given twice
    // and the number that is then missing.
    QByteArray several = giftWith(3, "::3::Вопрос три{TRUE}");
    // The first change leaves a weight without a text, the second gives number 11 to two questions
    // and leaves 12 to none.
    several.replace("~%20%Ответ Б7\n", "~%20%\n").replace("::12::", "::11::");
    QList<Question> taken = without(bank, {3, 7});
    // With 3 and 7 gone, index 9 holds what was question 12. It is still taken, under the number
    // the file gives it.
    taken[9].number = 11;
    made("gift: every problem at once", gift, several, taken,
         {QStringLiteral("no question of the file has the number 12"),
          QStringLiteral("line 15: Question 3 \"Вопрос три\": a true/false question"),
          QStringLiteral("line 39: Question 7 \"Вопрос номер 7?\": answer 2 is empty"),
          QStringLiteral("line 74: Question 11 \"Вопрос номер 12?\": number 11 is given twice")});
    QByteArray csvFile = written(bank, csv);
    csvFile.replace("Ответ А10;9;", "Ответ А10;10;").replace("\n4;Вопрос номер 4?;", "\n4;;");
    csvFile.replace(";Ответ В20;0\r\n", ";Ответ В20\r\n").replace("\n30;", "\n1e20;");
    QList<Question> rows = without(bank, {4, 10, 20});
    // Once 4, 10 and 20 are gone, index 26 is question 30. Its number 1e20 reads as 0, and the
    // question is still taken with that number beside its problem.
    rows[26].number = 0;
    made("csv: every problem at once", csv, csvFile, rows,
         {QStringLiteral("no question of the file has the number 30"),
          QStringLiteral("line 5: Question 4 \"\": the question's text is empty"),
          QStringLiteral("line 11: Question 10 \"Вопрос номер 10?\": the weight \"10\" of answer "
                         "1 is not one digit"),
          QStringLiteral("line 21: Question 20 \"Вопрос номер 20?\": 7 columns instead of 8"),
          QStringLiteral("line 31: Question 0 \"Вопрос номер 30?\": its number is not one of 1 "
                         "to 50")});
    made("csv: a quote left open", csv, written(bank, csv) + "51;\"open", {},
         {QStringLiteral("line 52: a quoted field is not closed")});
    made("csv: another header", csv, "Nom;Q;Ans1\r\n", {}, {QStringLiteral("the header")});
    // The cut falls inside the last question, just before its second answer. The message must name
    // the question being read at that point, and the 49 complete ones before it are not taken.
    QByteArray cut = written(bank, xml);
    cut.truncate(cut.indexOf("<text>Ответ Б50</text>"));
    made("xml: cut short", xml, cut, {},
         {QStringLiteral("the file is not well-formed XML in Question 50 \"Вопрос номер 50?\"")});
    // No bytes at all give this one problem, without a count of missing numbers.
    made("an empty file", gift, QByteArray(), {}, {QStringLiteral("the file holds no questions")});
}

void TestQuestionReading::filesFromElsewhere() {
    QFETCH(QuestionFormat, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<Question>, questions);
    QFETCH(QStringList, problems);
    QFETCH(QString, note);
    const QuestionFile file = readQuestions(bytes, format);
    // The count is checked first because the loop below indexes both lists; on failure all the
    // problems that were found are printed.
    QVERIFY2(file.problems.size() == problems.size(),
             qPrintable(file.problems.join(QLatin1Char('\n'))));
    for (int i = 0; i < problems.size(); ++i)
        QVERIFY2(file.problems[i].contains(problems[i]), qPrintable(file.problems[i]));
    // These rows stay below the cap, so the full count and the length of the list must agree.
    QCOMPARE(file.problemCount, problems.size());
    QCOMPARE(file.questions, questions);
    // Where a row expects no note there must be none at all: a note on a file whose encoding was
    // certain is a failure too.
    if (note.isEmpty())
        QCOMPARE(file.note, QString());
    else
        QVERIFY2(file.note.contains(note), qPrintable(file.note));
    // A message never carries a raw control character; no text gets a replacement character
    // that was not in the file.
    for (const QString& p : file.problems)
        for (const QChar c : p) QVERIFY2(c >= u' ' && !c.isSurrogate(), qPrintable(p));
    // Files that hold the UTF-8 bytes of the replacement character are left out, as it may rightly
    // appear in their texts.
    if (!bytes.contains("\xEF\xBF\xBD"))
        for (const Question& q : file.questions) QVERIFY(!q.text.contains(QChar(0xFFFD)));
}

void TestQuestionReading::problemsAreCappedAndCounted() {
    // 1000 true/false questions: a problem each, and a problem for each of the 950 numbers past
    // 50 (those of the first hundred shown).
    QByteArray bytes;
    // The names are the numbers 1 to 1000, and {T} makes each a true/false question, a kind that
    // is refused.
    for (int n = 1; n <= 1000; ++n) bytes += "::" + QByteArray::number(n) + "::Правда?{T}\n\n";
    const QuestionFile file = readQuestions(bytes, QuestionFormat::Gift);
    // One problem for the file, 1000 for the kind and 950 for the numbers 51 to 1000 make 1951.
    QCOMPARE(file.problemCount, 1 + 1000 + 950);
    // The first 100 problems are kept and one closing line is added, which gives the rest: 1951 -
    // 100 = 1851.
    QCOMPARE(file.problems.size(), 101);
    QCOMPARE(file.problems.front(),
             QStringLiteral("the file holds 1000 questions; a bank holds exactly 50"));
    QVERIFY2(file.problems[1].startsWith(QStringLiteral("line 1: Question 1 ")),
             qPrintable(file.problems[1]));
    QCOMPARE(file.problems.back(), QStringLiteral("…and 1851 more problems"));
}

// The image column is empty where nothing stands in the way of the text; otherwise it holds what a
// message would quote.
void TestQuestionReading::formattedTextBecomesPlain_data() {
    QTest::addColumn<TextFormat>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("image");
    const TextFormat html = TextFormat::Html, markdown = TextFormat::Markdown;
    // 1046 and hexadecimal 416 are the same letter. &#150; becomes an en dash, as browsers read it
    // by the Windows code page. An unknown name, a zero code and an entity without its semicolon
    // stay as written.
    QTest::newRow("html: entities") << html
                                    << "&lt;&amp;&gt; &quot;&apos; &#1046; &#x416; &mdash; "
                                       "&#150; &bogus; &#0; &amp"
                                    << "<&> \"' Ж Ж — – &bogus; &#0; &amp"
                                    << "";
    // The two no-break spaces between b and c both survive, where ordinary ones would become one;
    // the one at the end goes with the trimmed edge.
    QTest::newRow("html: spaces collapse, no-break spaces stay")
        << html << "  a \t\n  b&nbsp;&nbsp;c &nbsp; "
        << "a b  c"
        << "";
    // The ends of nested blocks count once: the two closing divs after z give a single line break
    // and no empty line.
    QTest::newRow("html: blocks end lines") << html
                                            << "<p>one</p><p>two<br>three</p><ul><li>x</li>"
                                               "<li>y</li></ul><div><div>z</div></div>end"
                                            << "one\ntwo\nthree\nx\ny\nz\nend"
                                            << "";
    // Unlike the ends of blocks, breaks add up, so two of them leave an empty line between a and
    // b.
    QTest::newRow("html: two breaks are an empty line") << html << "a<br><br />b"
                                                        << "a\n\nb"
                                                        << "";
    // The x<y inside the script must not be taken for the start of a tag, or the skipping would
    // end in the wrong place.
    QTest::newRow("html: hidden parts") << html
                                        << "a<!-- c --> b<script>x<y</script><style>p{}</style>"
                                           "<!DOCTYPE html><?php ?>c"
                                        << "a bc"
                                        << "";
    QTest::newRow("html: not a tag") << html << "a < b > c & d"
                                     << "a < b > c & d"
                                     << "";
    // The > inside the quotes does not end the tag; otherwise b"> would show up in the text.
    QTest::newRow("html: attributes with >") << html << "<span title=\"a>b\">x</span>"
                                             << "x"
                                             << "";
    // Cells are parted by a space and rows by a line break, and the unclosed last cell still
    // counts.
    QTest::newRow("html: table cells") << html << "<table><tr><td>a</td><td>b</td></tr><tr><td>c"
                                       << "a b\nc"
                                       << "";
    // The line break right after the opening tag is dropped, or an empty line would follow x. The
    // three kinds of line end all become a line feed.
    QTest::newRow("html: pre keeps its spaces") << html << "x<pre>\r\n  a  b\r\n c\rd</pre>y"
                                                << "x\n  a  b\n c\nd\ny"
                                                << "";
    // The tag is reported in lower case whatever the file uses, and the spaces on its two sides
    // become one.
    QTest::newRow("html: an image") << html << "see <IMG SRC=\"a.png\"> here"
                                    << "see here"
                                    << "<img>";
    QTest::newRow("html: a video") << html << "<video src=v.mp4></video>"
                                   << ""
                                   << "<video>";
    // A tag that the end of the text cuts off is dropped and not shown as text.
    QTest::newRow("html: cut short") << html << "a <b"
                                     << "a"
                                     << "";
    // A single line break inside a paragraph becomes a space. The dash of a list item goes, but
    // the number of a numbered one stays, since a candidate may need it.
    QTest::newRow("markdown: marks removed")
        << markdown
        << "# Заголовок\n**жирный** и *курсив*, _подчёркнутый_, `код`\nпродолжение\n\n- раз\n- "
           "два\n1. три"
        << "Заголовок\nжирный и курсив, подчёркнутый, код продолжение\nраз\nдва\n1. три"
        << "";
    // An underscore inside a word and an asterisk between spaces are not marks, and an escaped
    // asterisk loses only its backslash.
    QTest::newRow("markdown: what stays") << markdown << "snake_case, 2 * 3 = 6, \\*звёзды\\*"
                                          << "snake_case, 2 * 3 = 6, *звёзды*"
                                          << "";
    // Two spaces before the line end make a real line break, unlike the plain line end in the row
    // above.
    QTest::newRow("markdown: a link, a hard break")
        << markdown << "[сайт **школы**](http://x)  \nдалее"
        << "сайт школы\nдалее"
        << "";
    // The description of the image stays in the text while the full notation is reported, which is
    // enough to refuse the question.
    QTest::newRow("markdown: an image") << markdown << "Кто это? ![кот](cat.png)"
                                        << "Кто это? кот"
                                        << "![кот](cat.png)";
}

void TestQuestionReading::formattedTextBecomesPlain() {
    QFETCH(TextFormat, format);
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QFETCH(QString, image);
    const CandidateText shown = candidateText(text, format);
    QCOMPARE(shown.text, plain);
    QCOMPARE(shown.image, image);
}

QTEST_GUILESS_MAIN(TestQuestionReading)
#include "tst_question_reading.moc"
