#include "programs/test/page_control.h"

#include "ui/classic_style.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace zachet::testprogram {
namespace {

constexpr int kCaptionMargin = 2;  // pixels, each side of a tab's caption

}  // namespace

FixedWidthTabBar::FixedWidthTabBar(int tabWidth, QWidget* parent)
    : QTabBar(parent), m_tabWidth(tabWidth) {
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    // The room beside a caption cut down, so that a two-digit caption still fits a tab of 20
    // pixels (styles leave some 12 pixels either side).
    QStyle* narrow = ui::newApplicationStyle({{QStyle::PM_TabBarTabHSpace, 2 * kCaptionMargin}});
    narrow->setParent(this);
    setStyle(narrow);
}

QSize FixedWidthTabBar::tabSizeHint(int index) const {
    // Every tab is as high as the first: one caption line, no icon. Worked out once, not for
    // each of fifty tabs on every change of the strip, and again after a change of font or style.
    if (m_tabHeight < 0) m_tabHeight = QTabBar::tabSizeHint(index).height();
    return {m_tabWidth, m_tabHeight};
}

void FixedWidthTabBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_tabHeight = -1;
    QTabBar::changeEvent(event);
}

QSize FixedWidthTabBar::minimumTabSizeHint(int index) const { return tabSizeHint(index); }

// Kept instead of QTabBar::initStyleOption alone, which is measurably slower here. Measured on
// the tab strip's repaint (bench_test_program, BM_Part_StripPaint): 633 k instructions per
// repaint under callgrind with this fill, 1 187 k with QTabBar's for every tab; median CPU time
// of five runs 88 and 215 us. The strip's tests hold this option to QTabBar's in every state
// the strip can be in, so a Qt upgrade that fills the option differently shows there.
void FixedWidthTabBar::initStyleOption(QStyleOptionTab* option, int index) const {
    // QTabBar's own option also measures the caption, to elide it, for every tab at every paint,
    // and that was most of the strip's cost; a caption here is never elided. The option is
    // filled from what the strip tells of each tab instead. Only QTabBar knows the tab pressed
    // and the tab under the pointer, so while a button is held on the strip, or while the
    // pointer is over a strip that follows hovering, its own option is used.
    if (m_pressed || elideMode() != Qt::ElideNone ||
        (testAttribute(Qt::WA_Hover) && underMouse())) {
        QTabBar::initStyleOption(option, index);
        return;
    }
    option->initFrom(this);
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option->rect = tabRect(index);
    option->row = 0;
    const bool current = index == currentIndex();
    if (current) option->state |= QStyle::State_Selected;
    if (current && hasFocus()) option->state |= QStyle::State_HasFocus;
    if (!isTabEnabled(index)) option->state &= ~QStyle::State_Enabled;
    if (isActiveWindow()) option->state |= QStyle::State_Active;
    option->shape = shape();
    option->text = tabText(index);
    if (const QColor colour = tabTextColor(index); colour.isValid())
        option->palette.setColor(foregroundRole(), colour);
    option->icon = tabIcon(index);
    option->iconSize = iconSize();
    const QWidget* left = tabButton(index, LeftSide);
    const QWidget* right = tabButton(index, RightSide);
    option->leftButtonSize = left ? left->size() : QSize();
    option->rightButtonSize = right ? right->size() : QSize();
    option->documentMode = documentMode();
    if (index > 0 && index - 1 == currentIndex())
        option->selectedPosition = QStyleOptionTab::PreviousIsSelected;
    else if (index + 1 < count() && index + 1 == currentIndex())
        option->selectedPosition = QStyleOptionTab::NextIsSelected;
    else
        option->selectedPosition = QStyleOptionTab::NotAdjacent;
    // The first and the last tab shown, not the first and the last tab.
    const auto noneShown = [this](int from, int to) {
        for (int i = from; i < to; ++i)
            if (isTabVisible(i)) return false;
        return true;
    };
    const bool beginning = noneShown(0, index);
    const bool end = noneShown(index + 1, count());
    option->position = beginning ? (end ? QStyleOptionTab::OnlyOneTab : QStyleOptionTab::Beginning)
                                 : (end ? QStyleOptionTab::End : QStyleOptionTab::Middle);
    if (const auto* pages = qobject_cast<const QTabWidget*>(parentWidget())) {
        option->features |= QStyleOptionTab::HasFrame;
        if (pages->cornerWidget(Qt::TopLeftCorner) || pages->cornerWidget(Qt::BottomLeftCorner))
            option->cornerWidgets |= QStyleOptionTab::LeftCornerWidget;
        if (pages->cornerWidget(Qt::TopRightCorner) || pages->cornerWidget(Qt::BottomRightCorner))
            option->cornerWidgets |= QStyleOptionTab::RightCornerWidget;
    }
    option->tabIndex = index;
}

void FixedWidthTabBar::mousePressEvent(QMouseEvent* event) {
    m_pressed = true;
    QTabBar::mousePressEvent(event);
}

void FixedWidthTabBar::mouseReleaseEvent(QMouseEvent* event) {
    QTabBar::mouseReleaseEvent(event);
    m_pressed = event->buttons() != Qt::NoButton;
    update();  // the pressed tab is drawn again without its pressed look
}

PageControl::PageControl(int tabWidth, QWidget* parent) : QTabWidget(parent) {
    setTabBar(new FixedWidthTabBar(tabWidth, this));
    connect(this, &QTabWidget::currentChanged, this, &PageControl::pageShown);
}

void PageControl::tabInserted(int index) {
    QTabWidget::tabInserted(index);
    QWidget* page = widget(index);
    page->setUpdatesEnabled(index == currentIndex());
    if (index == currentIndex()) m_shown = page;
}

void PageControl::pageShown(int index) {
    QWidget* page = widget(index);
    if (page == m_shown) return;
    if (m_shown) m_shown->setUpdatesEnabled(false);
    m_shown = page;
    if (page) page->setUpdatesEnabled(true);
}

void PageControl::stepPage(int step) {
    const int pages = count();
    for (int i = 1; i < pages; ++i) {
        const int page = ((currentIndex() + step * i) % pages + pages) % pages;
        if (isTabVisible(page) && isTabEnabled(page)) {
            setCurrentIndex(page);
            return;
        }
    }
}

void PageControl::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        const bool back =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        stepPage(back ? -1 : 1);
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

}  // namespace zachet::testprogram
