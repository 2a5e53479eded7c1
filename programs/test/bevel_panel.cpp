/*
 * Paints a panel as a ground of one colour with an outline and a sunken bevel inside it.
 */
#include "programs/test/bevel_panel.h"

#include "ui/window_frame.h"

#include <QPainter>
#include <qdrawutil.h>

namespace zachet::testprogram {

BevelPanel::BevelPanel(const QColor& ground, QWidget* parent) : QWidget(parent) {
    ui::fillWith(this, ground);
}

void BevelPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect outer = rect();
    painter.setPen(palette().color(QPalette::Shadow));
    // A one-pixel pen covers one pixel more than the rectangle's width and height, hence the -1.
    painter.drawRect(outer.adjusted(0, 0, -1, -1));
    const int b = kBorderWidth;
    qDrawShadePanel(&painter, outer.adjusted(b, b, -b, -b), palette(), /*sunken=*/true,
                    kBevelWidth);
}

}  // namespace zachet::testprogram
