// Single lines of text laid out once and drawn again: the captions, prompts and header texts
// that a window paints over and over in the same font. Laying a line out (shaping its glyphs)
// costs several times what drawing it does, and QPainter::drawText lays the text out anew on
// every call.
//
// A line is drawn exactly where QPainter::drawText(rect, flags, text) draws it, by the same
// layout and the same placement rules, so that the two can stand in for each other pixel for
// pixel. Only plain single lines are kept: no line break, tab, mnemonic ampersand, right-to-left
// script or length variants, in a font without decoration lines, on a painter that at most
// translates; drawText keeps everything else.
#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;
class QRect;

namespace zachet::ui {

class TextLineCache {
public:
    // Draws `text` in `rect` as painter.drawText(rect, flags, text) would, in the painter's
    // pen and font, and returns true; returns false and draws nothing when the text is not a
    // plain single line, `flags` ask for wrapping or justification, or the line would need
    // clipping to `rect`.
    bool draw(QPainter& painter, const QRect& rect, int flags, const QString& text);

    // The number of lines kept; the cache is emptied when it would pass kCapacity.
    int size() const { return m_size; }
    static constexpr int kCapacity = 1024;

private:
    struct Line {
        QFont font;
        int dpi;
        // Held by pointer, since a layout can be neither copied nor moved; a shared one, since
        // QHash copies its values when it detaches. Nothing else holds it.
        std::shared_ptr<QTextLayout> layout;
    };
    static bool isPlainLine(const QString& text);
    const QTextLayout& layoutOf(const QString& text, QPainter& painter);

    QHash<QString, std::vector<Line>> m_lines;
    int m_size = 0;
};

}  // namespace zachet::ui
