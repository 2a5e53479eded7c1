/*
 * Paints one borrowed page on white and keeps the widget's size equal to the page's size times the
 * zoom, so the surrounding scroll area knows the true extent.
 */
#include "report/page_view.h"

#include "report/page_painter.h"

#include <QPainter>
#include <cmath>

namespace zachet::report {

PageView::PageView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageView::setPage(const LaidOutPage* page, double widthMm, double heightMm) {
    m_page = page;
    m_widthMm = widthMm;
    m_heightMm = heightMm;
    resize(sizeHint());
    update();
}

void PageView::setZoom(double factor) {
    m_zoom = factor;
    resize(sizeHint());
    update();
}

QSizeF PageView::actualPageSize() const {
    return {m_widthMm * logicalDpiX() / kMmPerInch, m_heightMm * logicalDpiY() / kMmPerInch};
}

// At 96 dpi, 210 mm is 793.7 pixels, which zoom 0.5 turns into 397.
QSize PageView::sizeHint() const {
    const QSizeF size = actualPageSize() * m_zoom;
    return {int(std::lround(size.width())), int(std::lround(size.height()))};
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // WA_OpaquePaintEvent promises Qt that the whole area gets painted, so this fill is needed
    // even without a page.
    painter.fillRect(rect(), Qt::white);
    if (!m_page) return;
    painter.scale(m_zoom, m_zoom);
    paintPage(painter, *m_page);
}

}  // namespace zachet::report
