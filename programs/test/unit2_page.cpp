#include "programs/test/unit2_page.h"

#include "programs/test/check_mark.h"
#include "ui/bound_control_factory.h"
#include "ui/fonts.h"

namespace zachet::testprogram {
namespace {

// Pixels, relative to the tab sheet.
constexpr QRect kQuestionMemo{0, 8, 449, 41};
constexpr int kAnswerMemoTop[kAnswersPerQuestion] = {56, 104, 152};
constexpr QSize kMemoSize{449, 41};
constexpr QRect kWeightEdit[kAnswersPerQuestion] = {
    {460, 40, 17, 21}, {460, 92, 17, 21}, {460, 140, 17, 21}};
constexpr QRect kAnswerButton[kAnswersPerQuestion] = {
    {454, 64, 23, 22}, {454, 115, 23, 22}, {454, 163, 23, 22}};
constexpr QRect kPrompt{104, 205, 292, 16};
constexpr int kPromptPixelHeight = 13;
constexpr int kWhitePromptPages = 4;  // the prompt is white on pages 1..4, silver after

// The buttons that stand a little off the others' places on their pages, kept as they were.
struct ButtonDeviation {
    int page;
    int answer;
    QRect rect;
};
constexpr ButtonDeviation kDeviations[] = {
    {36, 3, {456, 163, 21, 22}},
    {42, 2, {456, 115, 21, 22}},
    {39, 1, {454, 67, 23, 22}},
};

QRect buttonRect(int n, int a) {
    for (const ButtonDeviation& d : kDeviations)
        if (d.page == n && d.answer == a) return d.rect;
    return kAnswerButton[a - 1];
}

QString promptText() { return QStringLiteral("Подумай  и выбери правильный ответ !"); }

ui::DataTextBlock* memo(QWidget* page, int number, const QRect& rect, ui::DataSource* source,
                        const QString& field) {
    return ui::boundControl<ui::DataTextBlock>(page, QStringLiteral("DBMemo%1").arg(number), field,
                                               rect, source);
}

}  // namespace

QuestionPage buildQuestionPage(int n, QTabWidget* pages, ui::DataSource* source,
                               const QIcon& glyph) {
    QuestionPage page;
    page.tabSheet = new QWidget;
    page.tabSheet->setObjectName(QStringLiteral("TabSheet%1").arg(n));
    // No ground of its own: the question panel's button face shows through. A page that filled
    // its ground would be opaque, and Qt paints an opaque widget on its own and then again with
    // the controls on it that changed in the same pass, as all of them do on every answer.
    // Added before it has children: moving a page full of controls into the page control costs
    // more than building them there.
    pages->addTab(page.tabSheet, QString::number(n));

    page.question =
        memo(page.tabSheet, memoNumber(n, 0), kQuestionMemo, source, QStringLiteral("Q"));
    for (int a = 1; a <= kAnswersPerQuestion; ++a) {
        const QRect rect(QPoint(0, kAnswerMemoTop[a - 1]), kMemoSize);
        page.answers[size_t(a - 1)] =
            memo(page.tabSheet, memoNumber(n, a), rect, source, QStringLiteral("Ans%1").arg(a));
    }
    for (int a = 1; a <= kAnswersPerQuestion; ++a) {
        const int k = answerControlNumber(n, a);
        auto* weight = ui::boundControl<ui::DataTextBlock>(
            page.tabSheet, QStringLiteral("DBEdit%1").arg(k), QStringLiteral("B%1").arg(a),
            kWeightEdit[a - 1], source);
        weight->setVisible(false);
        page.weights[size_t(a - 1)] = weight;

        auto* button = new QToolButton(page.tabSheet);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(k));
        button->setGeometry(buttonRect(n, a));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(glyph);
        button->setIconSize(QSize(kGlyphSize, kGlyphSize));
        page.buttons[size_t(a - 1)] = button;
    }

    page.prompt = new QLabel(promptText(), page.tabSheet);
    page.prompt->setObjectName(QStringLiteral("Label%1").arg(promptLabelNumber(n)));
    page.prompt->setGeometry(kPrompt);
    page.prompt->setFont(ui::windowFont(kPromptPixelHeight, true));
    ui::setTextColor(page.prompt, n <= kWhitePromptPages ? QColor(Qt::white) : kSilver);
    return page;
}

}  // namespace zachet::testprogram
