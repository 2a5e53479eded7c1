// The examiner program: the teacher's editor of the question bank, with the results sheet and
// the emptying of the results journal.
#include "programs/examiner/program.h"
#include "ui/application.h"
#include "ui/classic_style.h"
#include "ui/fonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    zachet::ui::startReadingFontConfiguration();
    zachet::ui::chooseClassicStyle();
    QApplication qt(argc, argv);
    zachet::ui::Application app;
    zachet::examiner::createProgram(app);
    return app.run();
}
