// The examiner program: the teacher's editor of the question bank, with the results sheet and
// the emptying of the results journal.
#include "examiner/program.h"
#include "ui/application.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    zachet::ui::Application app;
    zachet::examiner::createProgram(app);
    return app.run();
}
