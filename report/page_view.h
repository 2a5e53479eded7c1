// The widget that shows one laid-out page in the preview, white on the scroll area's grey, at
// a zoom factor where 1 is the page's real size on the screen.
#pragma once

#include "report/sheet_layout.h"

#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const LaidOutPage* m_page = nullptr;
    double m_widthMm = 210;
    double m_heightMm = 297;
    double m_zoom = 1;
};

}  // namespace zachet::report
