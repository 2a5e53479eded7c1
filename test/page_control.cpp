#include "test/page_control.h"

#include <QKeyEvent>
#include <QProxyStyle>

namespace zachet::testprogram {
namespace {

// The window style with the room beside a tab's caption cut down, so that a two-digit caption
// still fits a tab of 20 pixels (styles leave some 12 pixels either side).
class NarrowTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return kCaptionMargin * 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    static constexpr int kCaptionMargin = 2;  // pixels, each side
};

}  // namespace

FixedWidthTabBar::FixedWidthTabBar(int tabWidth, QWidget* parent) : QTabBar(parent), m_tabWidth(tabWidth) {
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    auto* style = new NarrowTabStyle;
    style->setParent(this);
    setStyle(style);
}

QSize FixedWidthTabBar::tabSizeHint(int index) const {
    return {m_tabWidth, QTabBar::tabSizeHint(index).height()};
}

QSize FixedWidthTabBar::minimumTabSizeHint(int index) const { return tabSizeHint(index); }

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
