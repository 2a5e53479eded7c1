#include "programs/test/unit2.h"

#include "programs/test/check_mark.h"
#include "programs/test/unit1.h"
#include "programs/test/unit4.h"
#include "programs/test/unit5.h"
#include "ui/bound_control_factory.h"
#include "ui/fonts.h"
#include "ui/guard.h"
#include "ui/window_frame.h"

#include <QApplication>
#include <QCloseEvent>

namespace zachet::testprogram {

TForm2* Form2 = nullptr;

namespace {

constexpr QSize kOuterSize{513, 403};
constexpr QRect kPanel1{0, 0, 505, 89};
constexpr QRect kPanel2{0, 88, 505, 281};
constexpr QRect kPageControl{4, 4, 493, 269};
constexpr int kTabWidth = 20;
constexpr int kHeaderPixelHeight = 16;
const QColor kHeaderGrey(128, 128, 128);

// The header's look, given to a label already placed.
template <class Label>
Label* inHeaderStyle(Label* label) {
    label->setFont(ui::windowFont(kHeaderPixelHeight, true));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui::setTextColor(label, kHeaderGrey);
    return label;
}

ui::DataLabel* boundHeaderLabel(QWidget* panel, const QString& name, const QRect& rect,
                                const QString& field) {
    return inHeaderStyle(ui::boundControl<ui::DataLabel>(panel, name, field, rect, DM1->DTS1));
}

}  // namespace

TForm2::TForm2() {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Тест"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(ui::defaultWindowFont());
    ui::useButtonFace(this);
    resize(ui::clientSizeOf(kOuterSize));
    ui::centreWhenShown(this);

    buildHeader();
    buildPageControl();
    m_pageShown.start();
}

void TForm2::buildHeader() {
    Panel1 = new BevelPanel(kSilver, this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(kPanel1);
    DBEdit151 = ui::boundControl<ui::DataTextBlock>(
        Panel1, QStringLiteral("DBEdit151"), QStringLiteral("ball"), {296, 24, 57, 21}, DM1->DTS1);
    DBEdit151->setVisible(false);
    DBText1 = boundHeaderLabel(Panel1, QStringLiteral("DBText1"), {18, 8, 231, 25},
                               QStringLiteral("Fam"));
    DBText2 = boundHeaderLabel(Panel1, QStringLiteral("DBText2"), {18, 32, 231, 25},
                               QStringLiteral("Im"));
    DBText3 = boundHeaderLabel(Panel1, QStringLiteral("DBText3"), {18, 56, 223, 25},
                               QStringLiteral("Otch"));
    DBText5 = boundHeaderLabel(Panel1, QStringLiteral("DBText5"), {384, 16, 105, 17},
                               QStringLiteral("Date"));
    Label1 = inHeaderStyle(new QLabel(QStringLiteral("Группа №"), Panel1));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(352, 48, 80, 20);
    DBText4 = boundHeaderLabel(Panel1, QStringLiteral("DBText4"), {432, 48, 57, 25},
                               QStringLiteral("Grupp"));
}

void TForm2::buildPageControl() {
    Panel2 = new BevelPanel(palette().color(QPalette::Button), this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(kPanel2);
    PageControl1 = new PageControl(kTabWidth, Panel2);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(kPageControl);
    PageControl1->setTabPosition(QTabWidget::South);
}

void TForm2::buildPages() {
    if (m_pagesBuilt) return;
    m_pagesBuilt = true;
    // The first page added becomes the current one, as FormCreate's TabIndex 0 asks.
    const QIcon glyph = checkMarkIcon();
    for (int n = 1; n <= db::kQuestionCount; ++n) {
        QuestionPage& p = m_pages[size_t(n - 1)];
        p = buildQuestionPage(n, PageControl1, DM1->DataSource(n), glyph);
        for (int a = 1; a <= kAnswersPerQuestion; ++a) {
            const int k = answerControlNumber(n, a);
            ui::connectHandler(p.buttons[size_t(a - 1)], &QToolButton::clicked, this,
                               [this, k] { answerClicked(k); });
        }
    }
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { m_pageShown.restart(); });
}

QToolButton* TForm2::SpeedButton(int k) const {
    return page(pageOfButton(k)).buttons.at(size_t(answerOfButton(k) - 1));
}

ui::DataTextBlock* TForm2::DBEdit(int k) const {
    return page(pageOfButton(k)).weights.at(size_t(answerOfButton(k) - 1));
}

void TForm2::setVisible(bool visible) {
    if (visible) buildPages();  // the window is never seen without its pages
    QWidget::setVisible(visible);
}

void TForm2::FormCreate() {
    // A journal that could not be opened was reported when it failed; saying again that it is
    // closed would only hide that message.
    if (DM1->Table1->isActive()) DM1->Table1->last();
    PageControl1->setCurrentIndex(0);
}

void TForm2::FormClose() {
    if (Form4) Form4->close();
}

void TForm2::closeEvent(QCloseEvent* event) {
    ui::runGuarded([this] { FormClose(); });
    QWidget::closeEvent(event);
}

void TForm2::answerClicked(int k) {
    // The answer buttons of all pages stand at the same places, so the second click of a quick
    // double click lands on the same answer of the page that the first click brought up. A
    // click counts only once its page has been current for the double-click interval: the
    // second click of a double click then does nothing, and a deliberate answer, which takes
    // longer than that to read the next question, is never lost.
    if (m_pageShown.elapsed() < QApplication::doubleClickInterval()) return;
    SpeedButtonClick(k);
}

void TForm2::storeAnswer(int k) {
    // A page whose question could not be read has no weights: its answer would store nothing.
    if (!DM1->Q(pageOfButton(k))->isActive() && !DM1->bankFailure().isEmpty())
        throw db::DatabaseError(db::ErrorKind::Engine, DM1->bankFailure());
    // The header shows the candidate's row once the answer is stored, not at each step.
    const ui::DataSource::Hold header(*DM1->DTS1);
    db::Table& journal = *DM1->Table1;
    journal.edit();
    const QString weight = DBEdit(k)->text();
    journal.fieldByName(QStringLiteral("Q%1").arg(pageOfButton(k))).setAsString(weight);
    journal.post();
}

void TForm2::SpeedButtonClick(int k) {
    const int n = pageOfButton(k);
    storeAnswer(k);
    DM1->closeQuestion(n);
    PageControl1->setTabVisible(n - 1, false);
    // TabIndex n counts every page, hidden ones too, so it names page n + 1; after the last
    // page it names none and changes nothing.
    PageControl1->setCurrentIndex(n);
    if (n < db::kQuestionCount)
        DM1->runQuestion(n + 1);
    else
        Form5->show();
}

}  // namespace zachet::testprogram
