#include "test/page_control.h"

#include <QKeyEvent>

namespace zachet::testprogram {

FixedWidthTabBar::FixedWidthTabBar(int tabWidth, QWidget* parent) : QTabBar(parent), m_tabWidth(tabWidth) {
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
}

QSize FixedWidthTabBar::tabSizeHint(int index) const {
    return {m_tabWidth, QTabBar::tabSizeHint(index).height()};
}

QSize FixedWidthTabBar::minimumTabSizeHint(int index) const { return tabSizeHint(index); }

PageControl::PageControl(int tabWidth, QWidget* parent) : QTabWidget(parent) {
    setTabBar(new FixedWidthTabBar(tabWidth, this));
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
