// Images of tabs kept for drawing again. A page control's strip repaints every tab whenever one
// tab comes or goes, and each tab is the same picture every time: its shape and its caption,
// set by the tab's style option alone. Drawn once into an image with a transparent ground and
// then copied, a tab costs a fraction of drawing its lines and caption anew.
//
// The image is the same as drawing in place only where the drawing covers each pixel fully or
// not at all, which holds for the Windows style's tabs (opaque face, text drawn on it) and is
// checked by tests; a tab with an icon or the focus frame (a dotted pattern aligned to the
// screen, not to the tab) is never kept.
#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStyleOptionTab>
#include <functional>

class QPainter;

namespace zachet::ui {

// Kept instead of QPixmapCache, which is measurably slower here. Measured on the tab strip's
// repaint (bench_test_program, BM_Part_StripPaint): 633 k instructions per repaint under
// callgrind with this cache, 1 043 k with the same images in QPixmapCache, 1 165 k drawing
// every tab anew; median CPU time of five runs 88, 142 and 163 us. QPixmapCache takes a string
// key, and building one from a tab's option (its font's key, some twenty numbers) for each of
// fifty tabs at every paint costs nearly what drawing the tab does.
class TabImageCache {
public:
    // Draws the tab `option` describes, from its kept image, or with `draw` into a new image that
    // is then kept, and returns true; returns false and draws nothing when the tab or the painter
    // is one whose image would differ from drawing in place.
    bool draw(QPainter& painter, const QStyleOptionTab& option,
              const std::function<void(QPainter&, const QStyleOptionTab&)>& draw);

    int size() const { return int(m_images.size()); }
    // The cache is emptied when it would pass this many images.
    static constexpr int kCapacity = 256;

    struct Key {
        QString text;
        QFont font;
        quint64 palette;
        int colourGroup;
        int state;
        int direction;
        QSize size;
        int shape, row, position, selectedPosition, cornerWidgets, features, tabIndex;
        bool documentMode;
        QSize iconSize, leftButtonSize, rightButtonSize;
        qreal pixelRatio;
        bool operator==(const Key&) const = default;
    };

private:
    QHash<Key, QPixmap> m_images;
};

size_t qHash(const TabImageCache::Key& key, size_t seed = 0) noexcept;

}  // namespace zachet::ui
