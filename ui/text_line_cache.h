// Single lines of text laid out once and drawn again: the captions, prompts and header texts
// that a window paints over and over in the same font. Laying a line out (shaping its glyphs)
// costs several times what drawing it does, and QPainter::drawText lays the text out anew on
// every call.
//
// Each line is kept as a QStaticText, Qt's own laid-out text, and placed by drawText's rules for
// one line, so that it is drawn exactly where QPainter::drawText(rect, flags, text) draws it
// and the two can stand in for each other pixel for pixel. Only plain single lines are kept: no
// line break, tab, mnemonic ampersand, right-to-left script or length variants, in a font
// without decoration lines, on a painter that at most translates; drawText keeps everything
// else.
#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <vector>

class QPainter;
class QRect;

namespace zachet::ui {

// Measured on the question page's repaint (bench_test_program, BM_Part_PagePaint): 550 k
// instructions per repaint under callgrind with these QStaticText lines, 555 k with the
// QTextLayout lines this cache laid out itself before, 641 k with no cache at all; median CPU
// time of five runs 89, 98 and 103 us. Qt's own is as fast, so it is the one kept.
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
        QStaticText text;
        // The font's ascent plus descent, unrounded, as drawText adds them up when it aligns
        // a line (QStaticText's own height is rounded up and includes the leading).
        qreal height;
    };
    static bool isPlainLine(const QString& text);
    const Line& lineOf(const QString& text, QPainter& painter);

    QHash<QString, std::vector<Line>> m_lines;
    int m_size = 0;
};

}  // namespace zachet::ui
