/*
 * Shows the grade for the finished test and writes the outcome into the candidate's journal row.
 * The work takes two clicks in order: SpeedButton1Click() stores the score and runs the grade
 * lookup, then SpeedButton152Click() copies the grade out of the hidden edits and closes the
 * windows. Both write to the current row of DM1->Table1, so the journal must still stand on the
 * row that TForm4 appended.
 */
#include "programs/test/unit5.h"

#include "programs/test/unit1.h"
#include "programs/test/unit2.h"
#include "programs/test/unit4.h"
#include "ui/bound_control_factory.h"
#include "ui/fonts.h"
#include "ui/guard.h"
#include "ui/window_frame.h"

namespace zachet::testprogram {

TForm5* Form5 = nullptr;

namespace {

constexpr QSize kClientSize{261, 165};
const QColor kRed(255, 0, 0);

// Binds to DM1->DTS4 while the control is being made, which is why DM1 has to exist before the
// form does.
ui::DataLabel* gradeLabel(QWidget* window, const QString& name, const QRect& rect,
                          const QString& field, int pixelHeight) {
    auto* label = ui::boundControl<ui::DataLabel>(window, name, field, rect, DM1->DTS4);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(ui::windowFont(pixelHeight, true));
    ui::setTextColor(label, kRed);
    return label;
}

// The edit is never seen, so its rectangle has no visible effect; it keeps the field's text where
// SpeedButton152Click() can read it.
ui::DataEdit* hiddenEdit(QWidget* window, const QString& name, const QRect& rect,
                         const QString& field) {
    auto* edit = ui::boundControl<ui::DataEdit>(window, name, field, rect, DM1->DTS4);
    edit->setVisible(false);
    return edit;
}

QToolButton* speedButton(QWidget* window, const QString& name, const QString& caption, int left) {
    auto* button = new QToolButton(window);
    button->setObjectName(name);
    button->setText(caption);
    button->setGeometry(left, 128, 81, 22);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TForm5::TForm5() {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Результат"));
    // A fixed dialog frame with a title and no buttons in it, and no system menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(ui::defaultWindowFont());
    ui::useButtonFace(this);
    setFixedSize(kClientSize);
    ui::centreWhenShown(this);

    DBText2 =
        gradeLabel(this, QStringLiteral("DBText2"), {8, 16, 249, 25}, QStringLiteral("Data"), 19);
    DBText1 = gradeLabel(this, QStringLiteral("DBText1"), {112, 64, 41, 41},
                         QStringLiteral("Ocenka"), 32);
    DBEdit1 =
        hiddenEdit(this, QStringLiteral("DBEdit1"), {16, 88, 65, 21}, QStringLiteral("Ocenka"));
    DBEdit2 = hiddenEdit(this, QStringLiteral("DBEdit2"), {8, 48, 249, 21}, QStringLiteral("Data"));
    SpeedButton1 =
        speedButton(this, QStringLiteral("SpeedButton1"), QStringLiteral("Результат"), 24);
    SpeedButton152 =
        speedButton(this, QStringLiteral("SpeedButton152"), QStringLiteral("Завершить"), 160);
    ui::connectHandler(SpeedButton1, &QToolButton::clicked, this, &TForm5::SpeedButton1Click);
    ui::connectHandler(SpeedButton152, &QToolButton::clicked, this, &TForm5::SpeedButton152Click);
}

// The check stands before edit(), so a failed question bank leaves the journal row as it was and
// the lookup is not run.
void TForm5::SpeedButton1Click() {
    // No score for a test whose questions could not all be read.
    if (!DM1->bankFailure().isEmpty())
        throw db::DatabaseError(db::ErrorKind::Engine, DM1->bankFailure());
    db::Table& journal = *DM1->Table1;
    journal.edit();
    journal.fieldByName(QStringLiteral("Summ")).setAsString(Form2->DBEdit151->text());
    journal.post();
    db::Query& lookup = *DM1->Query3;
    // Closed first so that a repeated click runs the lookup afresh; the parameter has to be set
    // before open(), which uses it to find the grade.
    lookup.close();
    lookup.prepare();
    lookup.paramByName(QStringLiteral("B")).setAsString(Form2->DBEdit151->text());
    lookup.open();
}

// Reads the texts that the lookup in SpeedButton1Click() put into the hidden edits, so that click
// has to come first. The windows close only after post(): an exception from the journal leaves
// them open.
void TForm5::SpeedButton152Click() {
    db::Table& journal = *DM1->Table1;
    journal.edit();
    journal.fieldByName(QStringLiteral("Itog")).setAsString(DBEdit1->text());
    journal.fieldByName(QStringLiteral("Prim")).setAsString(DBEdit2->text());
    journal.post();
    close();
    Form2->close();
    Form4->close();
}

}  // namespace zachet::testprogram
