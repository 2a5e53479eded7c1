#include "programs/test/program.h"

#include "programs/test/unit1.h"
#include "programs/test/unit2.h"
#include "programs/test/unit4.h"
#include "programs/test/unit5.h"
#include "ui/application_title.h"
#include "ui/first_paint.h"

#include <QTimer>

namespace zachet::testprogram {

void createProgram(ui::Application& app) {
    ui::setApplicationTitle(QStringLiteral("Тест"));
    // The data module before the test window: its FormCreate positions the journal.
    app.createForm(Form4);
    app.createDataModule(DM1);
    app.createForm(Form2);
    app.createForm(Form5);
    // The fifty question pages are half of the start-up: the candidate sees the registration
    // window first, and they are built in the first idle moment after it is on the screen,
    // with the answers' statements made ready. "Да" pressed before that builds them as it shows
    // the test window.
    if (Form4 && DM1 && Form2)
        ui::atFirstPaint(Form4, [] {
            QTimer::singleShot(0, Form2, [] {
                Form2->buildPages();
                DM1->prepareAnswers();
            });
        });
}

}  // namespace zachet::testprogram
