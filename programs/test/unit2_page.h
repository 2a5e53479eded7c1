// One question page of the test window: the tab sheet and what stands on it, named by the
// numbering rules of the page's number n (1..50):
//
//   TabSheet n          the page, tab caption n
//   DBMemo 4n-3         question text (field Q)      DBMemo 4n-2..4n   answers 1..3 (Ans1..Ans3)
//   DBEdit 3n-2..3n     hidden weights (B1..B3)      SpeedButton 3n-2..3n   answer buttons 1..3
//   Label2 on page 1, Label n+2 on the others: the prompt
//
// All bound controls work through DataSource n of the data module. The memos only ever show a
// question that cannot be changed, so they are bound text blocks: plain text on the page. The
// weight edits are never shown and only read, so they are hidden text blocks too: each holds
// its field's text as an edit would, without a line editor behind it.
#pragma once

#include "ui/data_source.h"
#include "ui/data_text_block.h"

#include <QColor>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <array>

namespace zachet::testprogram {

inline constexpr int kAnswersPerQuestion = 3;

// The test window's silver: the header's ground, and the prompt's colour on the later pages.
inline constexpr QColor kSilver{192, 192, 192};

// Where answer button k (1..150) stands: its page, and which answer of that page it is.
constexpr int pageOfButton(int k) { return (k + kAnswersPerQuestion - 1) / kAnswersPerQuestion; }
constexpr int answerOfButton(int k) { return k - kAnswersPerQuestion * (pageOfButton(k) - 1); }
// The number of the control for answer a (1..3) of page n: DBEdit, SpeedButton.
constexpr int answerControlNumber(int n, int a) { return kAnswersPerQuestion * (n - 1) + a; }
// DBMemo numbers: the question's memo (index 0) and the answers' memos (indexes 1..3).
constexpr int memoNumber(int n, int index) { return 4 * (n - 1) + 1 + index; }
constexpr int promptLabelNumber(int n) { return n == 1 ? 2 : n + 2; }

struct QuestionPage {
    QWidget* tabSheet = nullptr;
    ui::DataTextBlock* question = nullptr;
    std::array<ui::DataTextBlock*, kAnswersPerQuestion> answers{};
    std::array<ui::DataTextBlock*, kAnswersPerQuestion> weights{};
    std::array<QToolButton*, kAnswersPerQuestion> buttons{};
    QLabel* prompt = nullptr;
};

// Builds page n as the next page of `pages`, with its controls bound to `source`. The buttons
// are not connected to anything.
QuestionPage buildQuestionPage(int n, QTabWidget* pages, ui::DataSource* source,
                               const QIcon& glyph);

}  // namespace zachet::testprogram
