// One candidate's answers in a process of their own, for instruction counts of the answer
// path: the test program over a temporary database with fifty questions, a registered
// candidate, and answers 1..N (49 unless told) each given as the benchmark gives them (the
// click, then the events that follow it, the next page painted). Every answer runs inside
// answerOnce(), so that callgrind can count just those:
//
//   valgrind --tool=callgrind --toggle-collect='*answerOnce*' (on one line with)
//       build/bench/programs/test/answer_probe [N]
//
// The total then divided by N is one answer's cost; answer_cost.sh takes the difference of two
// runs instead, for instructions and for the storage's system calls.
#include "bench/programs/test/registered_program.h"
#include "database/database.h"
#include "tests/support/temp_database.h"
#include "ui/classic_style.h"

#include <QApplication>
#include <cstdlib>

using namespace zachet;

namespace {

[[gnu::noinline]] void answerOnce(int n) { bench::answer(n); }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    zachet::ui::chooseClassicStyle();
    QApplication qt(argc, argv);
    QApplication::setDoubleClickInterval(0);
    testing::TempDatabase database;
    database.addQuestions(db::kQuestionCount);
    bench::RegisteredProgram program;
    const int answers = argc > 1 ? std::atoi(argv[1]) : db::kQuestionCount - 1;
    for (int n = 1; n <= answers && n < db::kQuestionCount; ++n) answerOnce(n);
    return 0;
}
