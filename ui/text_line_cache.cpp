#include "ui/text_line_cache.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRect>

namespace zachet::ui {
namespace {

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

const TextLineCache::Line& TextLineCache::lineOf(const QString& text, QPainter& painter) {
    const QFont& font = painter.font();
    const int dpi = painter.device()->logicalDpiY();
    std::vector<Line>& kept = m_lines[text];
    for (const Line& line : kept)
        if (line.dpi == dpi && line.font == font) return line;
    if (m_size >= kCapacity) {
        m_lines.clear();
        m_size = 0;
        return lineOf(text, painter);
    }
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    // Trailing blanks count in the width, as drawText counts them when it aligns a line.
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
    laidOut.setTextOption(option);
    laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    laidOut.prepare(painter.transform(), QFont(font, painter.device()));
    const QFontMetricsF metrics(font, painter.device());
    kept.push_back({font, dpi, std::move(laidOut), metrics.ascent() + metrics.descent()});
    ++m_size;
    return kept.back();
}

bool TextLineCache::draw(QPainter& painter, const QRect& rect, int flags, const QString& text) {
    if (text.isEmpty() || (flags & kUnsupportedFlags) ||
        painter.layoutDirection() == Qt::RightToLeft ||
        painter.transform().type() > QTransform::TxTranslate)
        return false;
    const QFont& font = painter.font();
    if (font.underline() || font.overline() || font.strikeOut() || !isPlainLine(text)) return false;
    const Line& line = lineOf(text, painter);
    // The placement rules of drawText for one line.
    const qreal height = line.height;
    const qreal width = line.text.size().width();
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

    painter.drawStaticText(QPointF(rect.x() + xoff(width), rect.y() + yoff), line.text);
    return true;
}

}  // namespace zachet::ui
