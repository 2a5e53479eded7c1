#include "test/program.h"

#include "test/unit1.h"
#include "test/unit2.h"
#include "test/unit4.h"
#include "test/unit5.h"
#include "ui/application_title.h"

namespace zachet::testprogram {

void createProgram(ui::Application& app) {
    ui::setApplicationTitle(QStringLiteral("Тест"));
    // The data module before the test window: its FormCreate positions the journal.
    app.createForm(Form4);
    app.createDataModule(DM1);
    app.createForm(Form2);
    app.createForm(Form5);
}

}  // namespace zachet::testprogram
