#include "programs/test/check_mark.h"

#include <QPainter>
#include <QPainterPath>

namespace zachet::testprogram {
namespace {

// The tick within a 16 x 16 cell: a short stroke down to the right, then a long one up.
QPainterPath tick() {
    QPainterPath path;
    path.moveTo(2, 8);
    path.lineTo(6, 12);
    path.lineTo(14, 3);
    return path;
}

void drawTick(QPainter& painter, QPointF origin, const QColor& colour) {
    painter.save();
    painter.translate(origin);
    painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick());
    painter.restore();
}

}  // namespace

QPixmap checkMarkGlyph() {
    QPixmap strip(2 * kGlyphSize, kGlyphSize);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    drawTick(painter, {0, 0}, QColor(255, 0, 0));
    // Embossed: a white copy one pixel down and right, the grey one on top of it.
    drawTick(painter, {kGlyphSize + 1, 1}, Qt::white);
    drawTick(painter, {kGlyphSize, 0}, QColor(128, 128, 128));
    return strip;
}

QIcon checkMarkIcon() {
    const QPixmap strip = checkMarkGlyph();
    QIcon icon;
    icon.addPixmap(strip.copy(0, 0, kGlyphSize, kGlyphSize), QIcon::Normal);
    icon.addPixmap(strip.copy(kGlyphSize, 0, kGlyphSize, kGlyphSize), QIcon::Disabled);
    return icon;
}

}  // namespace zachet::testprogram
