// The test program's start-up as a whole process, for the start-up benchmark: the main block
// of test/main.cpp, ending as soon as the event loop runs, that is once the registration
// window has been shown with all four windows and the fifty pages built.
#include "test/program.h"
#include "ui/classic_style.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    zachet::ui::chooseClassicStyle();
    QApplication qt(argc, argv);
    zachet::ui::Application app;
    zachet::testprogram::createProgram(app);
    QTimer::singleShot(0, &qt, &QCoreApplication::quit);
    return app.run();
}
