/*
 * Builds banks of fifty questions in memory, writes them out in a chosen format and prints a
 * question for a failed comparison. The two harder banks start from the plain one and overwrite
 * its first entries, so the rest stays ordinary. Positions count from 0 and question numbers from
 * 1: the entry at index 3 is question 4, and replacements must keep to that.
 */
#include "tests/exchange/question_banks.h"

#include <algorithm>

namespace zachet::testing {

using exchange::Answer;
using exchange::Question;

Question question(int n, const QString& text, const QString& a1, const QString& w1,
                  const QString& a2, const QString& w2, const QString& a3, const QString& w3) {
    return {n, text, {Answer{a1, w1}, Answer{a2, w2}, Answer{a3, w3}}};
}

// Numbers run from 1 to 50 without gaps, and the number is part of each text: question 7 has the
// answers "Ответ А7", "Ответ Б7" and "Ответ В7", so swapped questions or answers show up in a
// comparison.
QList<Question> plainBank() {
    QList<Question> bank;
    for (int n = 1; n <= 50; ++n)
        bank << question(
            n, QStringLiteral("Вопрос номер %1?").arg(n), QStringLiteral("Ответ А%1").arg(n), "9",
            QStringLiteral("Ответ Б%1").arg(n), "2", QStringLiteral("Ответ В%1").arg(n), "0");
    return bank;
}

QList<Question> trickyBank() {
    QList<Question> bank = plainBank();
    bank[0].text = QStringLiteral("Кто сказал: \"Поехали!\"; и когда?");
    bank[0].answers[0].text = QStringLiteral("Гагарин;\nв 1961 году");
    bank[1].text = QStringLiteral("GIFT: ~ = # { } : \\ все особые");
    bank[1].answers[1].text = QStringLiteral("=A1+1 {не формула}");
    bank[1].answers[2].weight = QString();  // an empty weight, as the examiner may store it
    bank[2].text = QStringLiteral("Первая строка\nвторая строка\n\nпосле пустой");
    bank[2].answers[0].text = QStringLiteral("'=ещё не формула");
    bank[2].answers[2].text = QStringLiteral("<b>&amp;</b> @почта -минус +плюс");
    // Weights 5, 4, 5: the first and third answers share the highest weight, so a format that
    // marks a single right answer can't tell them apart by weight. The question keeps its plain
    // text.
    bank[3].answers = {Answer{QStringLiteral("пять"), "5"}, Answer{QStringLiteral("четыре"), "4"},
                       Answer{QStringLiteral("пять тоже"), "5"}};
    // No answer here weighs more than zero, and the empty weight between two "0" must stay
    // distinct from them.
    bank[4].answers = {Answer{QStringLiteral("ноль"), "0"}, Answer{QStringLiteral("пусто"), ""},
                       Answer{QStringLiteral("ноль"), "0"}};
    return bank;
}

QList<Question> specialBank() {
    QList<Question> bank = plainBank();
    bank[0] = question(1, QStringLiteral("Путь C:\\Windows\\win.ini и формула $\\alpha$?"),
                       QStringLiteral("a -> b"), "9", QStringLiteral("=x"), "4",
                       QStringLiteral("~y"), "0");
    bank[1] = question(2, QStringLiteral("# { } : ~ = \\ и \\n, не перевод строки"),
                       QStringLiteral("%50% не вес"), "0", QStringLiteral("[html]<b>не HTML</b>"),
                       "9", QStringLiteral("::не имя::"), "5");
    // One text holds all three line endings, LF, CR LF and a lone CR, while the equal weights
    // leave no answer as the best.
    bank[2] =
        question(3, QStringLiteral("Первая\nвторая\r\nтретья\rчетвёртая"), QStringLiteral("один"),
                 "9", QStringLiteral("два"), "9", QStringLiteral("три"), "9");
    bank[3] = question(4, QStringLiteral("Все веса пусты, кроме одного"), QStringLiteral("а"), "",
                       QStringLiteral("б"), "5", QStringLiteral("в"), "");
    bank[4] = question(5, QStringLiteral("Обратная косая в конце\\"), QStringLiteral("\\\\"), "9",
                       QStringLiteral("%100%"), "3", QStringLiteral("конец\\"), "0");
    bank[5] = question(6, QStringLiteral("Таб\tвнутри, <p>a</p> &amp; &nbsp;"), QStringLiteral("}"),
                       "9", QStringLiteral("{"), "1", QStringLiteral("->"), "0");
    bank[6] = question(7, QStringLiteral("$CATEGORY: не категория"), QStringLiteral("[moodle]x"),
                       "9", QStringLiteral("//не комментарий"), "0", QStringLiteral("####"), "0");
    bank[7] = question(8, QStringLiteral("::12:: не имя"), QStringLiteral("TRUE"), "9",
                       QStringLiteral("FALSE"), "0", QStringLiteral("T"), "0");
    bank[8] = question(9, QStringLiteral("Два наибольших"), QStringLiteral("=a =b"), "5",
                       QStringLiteral("~c ~d"), "4", QStringLiteral("e#f"), "5");
    bank[9] = question(10, QStringLiteral("Смайлик 😀, замена \uFFFD и 100%"), QStringLiteral("%"),
                       "9", QStringLiteral("%-5%"), "0", QStringLiteral("[plain]"), "1");
    return bank;
}

// Works on its own copy, so the caller's bank is unchanged. The remaining questions keep their
// order and numbers: without {1}, the first entry is question 2. Numbers that the bank lacks have
// no effect.
QList<Question> without(QList<Question> bank, std::initializer_list<int> numbers) {
    bank.removeIf([&](const Question& q) {
        return std::count(numbers.begin(), numbers.end(), q.number) > 0;
    });
    return bank;
}

QByteArray written(const QList<Question>& bank, exchange::QuestionFormat format) {
    return exchange::writeQuestions(bank, format).bytes;
}

}  // namespace zachet::testing

namespace zachet::exchange {

// It stands in the namespace of Question because QCOMPARE finds it there by argument-dependent
// lookup. Qt Test frees the returned string with delete[], which is why it is made by qstrdup.
char* toString(const Question& q) {
    QString shown = QStringLiteral("%1 \"%2\"").arg(q.number).arg(q.text);
    // Both values go in by one call, so a percent sign with a digit in an answer's text is not
    // taken for the place of the weight.
    for (const Answer& a : q.answers) shown += QStringLiteral(" [%1|%2]").arg(a.text, a.weight);
    return qstrdup(shown.toUtf8().constData());
}

}  // namespace zachet::exchange
