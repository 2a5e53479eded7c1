#include "programs/examiner/program.h"

#include "programs/examiner/unit2.h"
#include "programs/examiner/unit4.h"
#include "programs/examiner/unit5.h"
#include "ui/application.h"

namespace zachet::examiner {

void createProgram(ui::Application& app) {
    app.createForm(Form2);
    app.createDataModule(DM1);
    // The window's controls and the report name DM1's components; they find them once DM1 is
    // there, before anything is shown.
    if (Form2 && DM1) Form2->bindDataSource(DM1->DS1);
    app.createForm(QR3);
    if (QR3 && DM1) QR3->setDataSet(DM1->Q46);
}

}  // namespace zachet::examiner
