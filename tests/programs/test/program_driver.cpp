// A second program for the tests and screenshots that need the test program as a real process:
// it builds the program's windows over the alias db exactly as the executable does, registers
// a candidate, answers questions with answer 1, and then either waits (for a screenshot, until
// it is killed or its standard input closes) or kills itself with SIGKILL.
//
//   test_program_driver ANSWERS [--result] [--pending] (--stay | --kill)
//
//   ANSWERS    how many questions to answer; -1 stops before registration
//   --result   then presses "Результат" (needs ANSWERS 50)
//   --pending  then presses an answer on another question's page, which fails and leaves the
//              candidate's row in edit mode, its write lock held
//
// Prints "answered N" on stdout once it has done all that.
#include "programs/test/program.h"
#include "programs/test/unit2.h"
#include "programs/test/unit4.h"
#include "programs/test/unit5.h"
#include "ui/classic_style.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace zachet;
using namespace zachet::testprogram;

namespace {

struct Plan {
    int answers = -1;
    bool result = false;
    bool pending = false;
    bool kill = false;
};

void play(const Plan& plan) {
    if (plan.answers >= 0) {
        Form4->Edit1->setText(QStringLiteral("Петрова"));
        Form4->Edit2->setText(QStringLiteral("Анна"));
        Form4->Edit3->setText(QStringLiteral("Сергеевна"));
        Form4->Edit4->setText(QStringLiteral("ИС-21"));
        Form4->Edit4Enter();
        Form4->BitBtn1->click();
    }
    for (int n = 1; n <= plan.answers; ++n) Form2->SpeedButton(answerControlNumber(n, 1))->click();
    if (plan.result) Form5->SpeedButton1->click();
    if (plan.pending) Form2->SpeedButton(3 * (db::kQuestionCount - 1) + 1)->click();
    std::printf("answered %d\n", plan.answers);
    std::fflush(stdout);
    if (plan.kill) std::raise(SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
    zachet::ui::chooseClassicStyle();
    QApplication qt(argc, argv);
    Plan plan;
    const QStringList args = qt.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(
            stderr,
            "usage: test_program_driver ANSWERS [--result] [--pending] (--stay | --kill)\n");
        return 2;
    }
    plan.answers = args.first().toInt();
    plan.result = args.contains(QStringLiteral("--result"));
    plan.pending = args.contains(QStringLiteral("--pending"));
    plan.kill = args.contains(QStringLiteral("--kill"));

    // Every click counts: the driver clicks faster than a double click.
    QApplication::setDoubleClickInterval(0);
    ui::Application app;
    createProgram(app);
    QTimer::singleShot(0, [&plan] { play(plan); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0) QCoreApplication::quit();
    });
    return app.run();
}
