/*
 * Lays out the registration window and turns its entries into a new journal row that starts the
 * test. The constructor only builds and connects the controls; FormCreate() is a separate call
 * that sets the date format, today's date and blank edits. Focus reaching Edit4 enables BitBtn1
 * through the event filter, and BitBtn1Click() then writes through DM1 and shows Form2, so both
 * must exist by the time it runs.
 */
#include "programs/test/unit4.h"

#include "database/formats.h"
#include "programs/test/unit1.h"
#include "programs/test/unit2.h"
#include "ui/fonts.h"
#include "ui/guard.h"
#include "ui/window_frame.h"

#include <QEvent>
#include <QLabel>

namespace zachet::testprogram {

TForm4* Form4 = nullptr;

namespace {

// Counts the frame and the caption as well, so the constructor converts it with clientSizeOf()
// before resize(), which takes the client area alone.
constexpr QSize kOuterSize{294, 215};
constexpr QSize kFieldSize{121, 21};
constexpr QSize kButtonSize{75, 25};

QLabel* label(QWidget* window, const QString& name, const QString& text, QPoint at) {
    auto* l = new QLabel(text, window);
    l->setObjectName(name);
    l->move(at);
    l->adjustSize();
    return l;
}

QLineEdit* edit(QWidget* window, const QString& name, int top) {
    auto* e = new QLineEdit(window);
    e->setObjectName(name);
    e->setGeometry(QRect(QPoint(120, top), kFieldSize));
    return e;
}

QPushButton* button(QWidget* window, const QString& name, const QString& text, int left) {
    auto* b = new QPushButton(text, window);
    b->setObjectName(name);
    b->setGeometry(QRect(QPoint(left, 144), kButtonSize));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TForm4::TForm4() {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Тест"));
    // A sizeable tool window with a close button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Set before the labels are made: label() fixes their size with adjustSize(), from the font
    // they inherit at that moment.
    setFont(ui::defaultWindowFont());
    ui::useButtonFace(this);
    setToolTip(QStringLiteral("Заполните все поля !"));
    resize(ui::clientSizeOf(kOuterSize, ui::kToolCaptionHeight));
    ui::centreWhenShown(this);

    // Each caption starts 8 pixels below the top of its field: Label2 at 40 goes with Edit1 at 32.
    // Moving a field means moving its label too.
    Label1 = label(this, QStringLiteral("Label1"), QStringLiteral("Дата"), {72, 16});
    Label2 = label(this, QStringLiteral("Label2"), QStringLiteral("Фамилия"), {48, 40});
    Label3 = label(this, QStringLiteral("Label3"), QStringLiteral("Имя"), {72, 64});
    Label4 = label(this, QStringLiteral("Label4"), QStringLiteral("Отчество"), {48, 88});
    Label5 = label(this, QStringLiteral("Label5"), QStringLiteral("№ группы"), {48, 112});

    DateTimePicker1 = new DatePicker(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setGeometry(QRect(QPoint(120, 8), kFieldSize));
    Edit1 = edit(this, QStringLiteral("Edit1"), 32);
    Edit2 = edit(this, QStringLiteral("Edit2"), 56);
    Edit3 = edit(this, QStringLiteral("Edit3"), 80);
    Edit4 = edit(this, QStringLiteral("Edit4"), 104);
    BitBtn1 = button(this, QStringLiteral("BitBtn1"), QStringLiteral("Да"), 80);
    BitBtn1->setEnabled(false);
    BitBtn2 = button(this, QStringLiteral("BitBtn2"), QStringLiteral("Нет"), 168);

    // Tab order: the buttons first, then the date and the four edits.
    QWidget* const order[] = {BitBtn1, BitBtn2, DateTimePicker1, Edit1, Edit2, Edit3, Edit4};
    // Each call links one neighbouring pair, so the loop starts at 1, and the chain must be built
    // from front to back.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    Edit4->installEventFilter(this);
    ui::connectHandler(BitBtn1, &QPushButton::clicked, this, &TForm4::BitBtn1Click);
    ui::connectHandler(BitBtn2, &QPushButton::clicked, this, &TForm4::BitBtn2Click);
}

// The handler does not consume the focus event: it goes on to the base class, so the edit still
// gets it and shows its cursor.
bool TForm4::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit4 && event->type() == QEvent::FocusIn)
        ui::runGuarded([this] { Edit4Enter(); });
    return QWidget::eventFilter(watched, event);
}

void TForm4::FormCreate() {
    // Must come first, because the next line reads the format back for the picker.
    db::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    DateTimePicker1->setDisplayFormat(db::shortDateFormat());
    DateTimePicker1->setDate(QDate::currentDate());
    emptyEdits();
}

void TForm4::emptyEdits() {
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4}) e->clear();
}

// Focus is the whole condition: the texts are not looked at, and nothing in this class disables
// the button again.
void TForm4::Edit4Enter() { BitBtn1->setEnabled(true); }

void TForm4::BitBtn1Click() {
    // Nothing is shown or appended for a test that could not be stored or read.
    DM1->checkRegistration();
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
    db::Table& journal = *DM1->Table1;
    // Starts the new row that post() stores, so the five assignments have to stand between the two
    // calls.
    journal.insert();
    journal.fieldByName(QStringLiteral("Date")).setValue(DateTimePicker1->dateTime());
    journal.fieldByName(QStringLiteral("Fam")).setAsString(Edit1->text());
    journal.fieldByName(QStringLiteral("Im")).setAsString(Edit2->text());
    journal.fieldByName(QStringLiteral("Otch")).setAsString(Edit3->text());
    journal.fieldByName(QStringLiteral("Grupp")).setAsString(Edit4->text());
    journal.post();
    journal.reposition();
    // Called once the candidate's row is posted. TForm5 later writes the score and the grade into
    // the current row of this same table.
    DM1->runQuestion(1);
}

void TForm4::BitBtn2Click() {
    emptyEdits();
    close();
}

}  // namespace zachet::testprogram
