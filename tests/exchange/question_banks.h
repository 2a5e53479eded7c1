// Question banks that the tests and the question files' fuzzer seeds share: fifty plain
// questions, and the same with the texts each format finds hardest in the first questions.
#pragma once

#include "exchange/question_bank.h"
#include "exchange/question_files.h"

namespace zachet::testing {

exchange::Question question(int number, const QString& text, const QString& a1, const QString& w1,
                            const QString& a2, const QString& w2, const QString& a3,
                            const QString& w3);

// Fifty plain questions: "Вопрос номер N?", answers weighing 9, 2 and 0.
QList<exchange::Question> plainBank();
// The plain bank with texts a format must carry unchanged: CSV's quotes and separators,
// formulas, line breaks, an empty weight, GIFT's special characters.
QList<exchange::Question> trickyBank();
// The plain bank with every character and beginning that GIFT, Moodle XML or a spreadsheet
// treat specially, in answers and texts: -> = ~ # { } : \, "%50%", "[html]", "::", CR, tabs,
// all-equal weights, two highest weights, empty weights.
QList<exchange::Question> specialBank();

// `bank` without the questions of these numbers.
QList<exchange::Question> without(QList<exchange::Question> bank,
                                  std::initializer_list<int> numbers);
// The bytes of `bank` as `format` writes it.
QByteArray written(const QList<exchange::Question>& bank, exchange::QuestionFormat format);

}  // namespace zachet::testing

namespace zachet::exchange {
// How QCOMPARE shows a question that differs.
char* toString(const Question& q);
}  // namespace zachet::exchange
