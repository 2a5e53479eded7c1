// The examiner program as a real process, for the tests that need it beside other programs: it
// builds the program's windows over the alias db exactly as the executable does, presses
// "Удалить  все результаты" once when asked, and ends. Its boxes are printed
// (ZACHET_MESSAGE_BOXES=print).
//
//   examiner_driver [--delete]
#include "programs/examiner/program.h"
#include "programs/examiner/unit2.h"
#include "ui/application.h"
#include "ui/classic_style.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

using namespace zachet;

int main(int argc, char** argv) {
    ui::chooseClassicStyle();
    QApplication qt(argc, argv);
    const bool empty = qt.arguments().contains(QStringLiteral("--delete"));
    ui::Application app;
    examiner::createProgram(app);
    QTimer::singleShot(0, [empty] {
        if (!examiner::Form2) return;
        if (empty) examiner::Form2->N4->trigger();
        examiner::Form2->close();
    });
    return app.run();
}
