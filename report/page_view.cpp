/*
 * Paints one page at a zoom factor and reports clicks as paper positions in millimetres. A new
 * page or zoom resizes the widget to sizeHint(); paintEvent() and paperPoint() then apply the same
 * resolution and zoom in opposite directions. The page is only pointed to, so it must stay alive
 * while it is shown.
 */
#include "report/page_view.h"

#include "report/page_painter.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace zachet::report {

PageView::PageView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageView"));
    // Promises Qt that paintEvent() covers the whole widget, which its white fill does even
    // without a page.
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

// A 210 by 297 mm page at 96 dpi and zoom 0.5 gives 397 by 561 pixels.
QSize PageView::sizeHint() const {
    const QSizeF size = actualPageSize() * m_zoom;
    return {int(std::lround(size.width())), int(std::lround(size.height()))};
}

void PageView::setHighlight(std::optional<QRectF> mm) {
    m_highlight = mm;
    update();
}

QPointF PageView::paperPoint(const QPointF& pos) const {
    return {pos.x() / m_zoom / (logicalDpiX() / kMmPerInch),
            pos.y() / m_zoom / (logicalDpiY() / kMmPerInch)};
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_page) return;
    painter.scale(m_zoom, m_zoom);
    if (m_highlight) {
        const double x = logicalDpiX() / kMmPerInch, y = logicalDpiY() / kMmPerInch;
        const QRectF& mm = *m_highlight;
        painter.fillRect(QRectF(mm.left() * x, mm.top() * y, mm.width() * x, mm.height() * y),
                         QColor(0xd8, 0xe4, 0xf8));
    }
    paintPage(painter, *m_page);
}

void PageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clickedAt(paperPoint(event->position()));
    QWidget::mousePressEvent(event);
}

// QWidget's own handler calls mousePressEvent(), so a left double click emits clickedAt too, after
// doubleClickedAt.
void PageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit doubleClickedAt(paperPoint(event->position()));
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace zachet::report
