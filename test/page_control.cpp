#include "test/page_control.h"

#include "ui/classic_style.h"

#include <QKeyEvent>

namespace zachet::testprogram {
namespace {

constexpr int kCaptionMargin = 2;  // pixels, each side of a tab's caption

}  // namespace

FixedWidthTabBar::FixedWidthTabBar(int tabWidth, QWidget* parent) : QTabBar(parent), m_tabWidth(tabWidth) {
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) m_tabHeight = -1;
    QTabBar::changeEvent(event);
}

QSize FixedWidthTabBar::minimumTabSizeHint(int index) const { return tabSizeHint(index); }

void FixedWidthTabBar::initStyleOption(QStyleOptionTab* option, int index) const {
    // QTabBar asks for the option of every tab in the strip when it paints, also of the tabs
    // beyond the view that it then does not draw, and laying out the caption is most of the
    // work. Such a tab gets an option that says only where it is and what it shows.
    const QRect at = tabRect(index);
    if (at.right() >= 0 && at.left() < width()) {
        QTabBar::initStyleOption(option, index);
        return;
    }
    option->initFrom(this);
    option->rect = at;
    option->shape = shape();
    option->text = tabText(index);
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
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        stepPage(back ? -1 : 1);
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

}  // namespace zachet::testprogram
