// The test program's start-up as a whole process, for the start-up benchmark: the main block
// of programs/test/main.cpp, ending once the registration window has been painted for the first time
// (the question pages are left for the idle moment after it), with the four windows and the
// data module made.
#include "programs/test/program.h"
#include "programs/test/unit4.h"
#include "ui/classic_style.h"
#include "ui/first_paint.h"

#include <QApplication>

int main(int argc, char** argv) {
    zachet::ui::chooseClassicStyle();
    QApplication qt(argc, argv);
    zachet::ui::Application app;
    zachet::testprogram::createProgram(app);
    // The loop stops there, before the pages' build that the program leaves for after it.
    if (zachet::testprogram::Form4)
        zachet::ui::atFirstPaint(zachet::testprogram::Form4, &QCoreApplication::quit);
    return app.run();
}
