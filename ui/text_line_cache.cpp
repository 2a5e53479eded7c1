#include "ui/text_line_cache.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRect>
#include <QTextLine>

namespace zachet::ui {
namespace {

// What QPainter::drawText gives a line that must not wrap: room enough for any text.
constexpr qreal kUnboundedWidth = 0x01000000;
// Tabs are declined with the text itself, so a label's standing TextExpandTabs does not matter.
constexpr int kUnsupportedFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere |
                                  Qt::TextJustificationForced | Qt::TextForceRightToLeft |
                                  Qt::TextLongestVariant | Qt::AlignJustify;

}  // namespace

bool TextLineCache::isPlainLine(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == '&' || u == 0x9c || u == QChar::LineSeparator ||
            u == QChar::ParagraphSeparator)
            return false;
    }
    return !text.isRightToLeft();
}

const QTextLayout& TextLineCache::layoutOf(const QString& text, QPainter& painter) {
    const QFont& font = painter.font();
    const int dpi = painter.device()->logicalDpiY();
    std::vector<Line>& kept = m_lines[text];
    for (const Line& line : kept)
        if (line.dpi == dpi && line.font == font) return *line.layout;
    if (m_size >= kCapacity) {
        m_lines.clear();
        m_size = 0;
        return layoutOf(text, painter);
    }
    auto layout = std::make_shared<QTextLayout>(text, font, painter.device());
    layout->setCacheEnabled(true);
    QTextOption option = layout->textOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(kUnboundedWidth);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    kept.push_back({font, dpi, std::move(layout)});
    ++m_size;
    return *kept.back().layout;
}

bool TextLineCache::draw(QPainter& painter, const QRect& rect, int flags, const QString& text) {
    if (text.isEmpty() || (flags & kUnsupportedFlags) ||
        painter.layoutDirection() == Qt::RightToLeft ||
        painter.transform().type() > QTransform::TxTranslate)
        return false;
    const QFont& font = painter.font();
    if (font.underline() || font.overline() || font.strikeOut() || !isPlainLine(text)) return false;
    const QTextLayout& layout = layoutOf(text, painter);
    if (layout.lineCount() != 1) return false;
    const QTextLine line = layout.lineAt(0);

    // The placement rules of drawText for one line.
    // Unrounded, as drawText adds it up (QTextLine::height() rounds up).
    const qreal height = line.ascent() + line.descent();
    const qreal width = line.naturalTextWidth();
    qreal yoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = rect.height() - height;
    else if (flags & Qt::AlignVCenter)
        yoff = (rect.height() - height) / 2;
    // Where a run `extent` pixels wide begins across the rectangle.
    const auto xoff = [&](qreal extent) -> qreal {
        if (flags & Qt::AlignRight) return rect.width() - extent;
        if (flags & Qt::AlignHCenter) return (rect.width() - extent) / 2;
        return 0;
    };
    const QRectF bounds(rect.x() + xoff(width), rect.y() + yoff, width, height);
    if (!(flags & Qt::TextDontClip) && !QRectF(rect).contains(bounds)) return false;
    // A right-aligned line that begins with blanks would also shift by their width.
    if ((flags & Qt::AlignRight) && text.front().isSpace()) return false;

    line.draw(&painter, QPointF(rect.x() + xoff(line.horizontalAdvance()), rect.y() + yoff));
    return true;
}

}  // namespace zachet::ui
