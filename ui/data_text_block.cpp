/*
 * The link hands text to showFieldText, which stores it and schedules a repaint; paintEvent then
 * wraps and draws it.
 */
#include "ui/data_text_block.h"

#include <QPainter>

namespace zachet::ui {

DataTextBlock::DataTextBlock(QWidget* parent)
    : QWidget(parent), m_layout(Qt::AlignLeft | Qt::AlignTop), m_link(*this, this) {
    m_layout.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_link.setReadOnly(true);
}

void DataTextBlock::showFieldText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    update();
}

void DataTextBlock::paintEvent(QPaintEvent*) {
    if (m_text.isEmpty()) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    // With kMargin 1, a widget of 100 by 40 pixels gives the text a rectangle of 98 by 38.
    painter.drawText(QRectF(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin)), m_text,
                     m_layout);
}

}  // namespace zachet::ui
