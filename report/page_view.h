// The widget that shows one laid-out page in the preview, white on the scroll area's grey, at
// a zoom factor where 1 is the page's real size on the screen. A part of the page may be
// highlighted (a chosen row); clicks on the page are told in millimetres of the paper.
#pragma once

#include "report/sheet_layout.h"

#include <QRectF>
#include <QWidget>
#include <optional>

namespace zachet::report {

class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    // Shows `page` (not owned; nullptr shows a blank sheet) of the given paper size.
    void setPage(const LaidOutPage* page, double widthMm, double heightMm);
    const LaidOutPage* page() const { return m_page; }
    void setZoom(double factor);

    // The page's size in this widget's pixels at zoom 1.
    QSizeF actualPageSize() const;
    QSize sizeHint() const override;

    // Shades `mm` (from the paper's top-left corner) behind the page's items; nullopt: nothing.
    void setHighlight(std::optional<QRectF> mm);
    const std::optional<QRectF>& highlight() const { return m_highlight; }
    // Where the widget's point `pos` lies on the paper, in millimetres.
    QPointF paperPoint(const QPointF& pos) const;

signals:
    void clickedAt(QPointF mm);
    void doubleClickedAt(QPointF mm);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::optional<QRectF> m_highlight;
    const LaidOutPage* m_page = nullptr;
    double m_widthMm = 210;
    double m_heightMm = 297;
    double m_zoom = 1;
};

}  // namespace zachet::report
