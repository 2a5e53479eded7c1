// The test program: a candidate registers, answers the fifty questions and gets the grade.
#include "programs/test/program.h"
#include "ui/classic_style.h"
#include "ui/fonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    zachet::ui::startReadingFontConfiguration();
    zachet::ui::chooseClassicStyle();
    QApplication qt(argc, argv);
    zachet::ui::Application app;
    zachet::testprogram::createProgram(app);
    return app.run();
}
