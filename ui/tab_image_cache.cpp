/*
 * Draws a tab by copying a kept pixmap. TabImageCache::draw first declines what a copy could not
 * reproduce, then builds a Key from the option, the painter's font and the device's pixel ratio;
 * on a miss the caller's function paints the image. An input absent from Key does not cause a new
 * image.
 */
#include "ui/tab_image_cache.h"

#include <QPaintDevice>
#include <QPainter>

namespace zachet::ui {

size_t qHash(const TabImageCache::Key& key, size_t seed) noexcept {
    // Fields left out of the hash, such as pixelRatio, can only cause collisions, since operator==
    // compares them all.
    return qHashMulti(seed, key.text, key.font, key.palette, key.state, key.size.width(),
                      key.size.height(), key.position, key.selectedPosition, key.tabIndex);
}

bool TabImageCache::draw(QPainter& painter, const QStyleOptionTab& option,
                         const std::function<void(QPainter&, const QStyleOptionTab&)>& draw) {
    if (!option.icon.isNull() || (option.state & QStyle::State_HasFocus) || option.rect.isEmpty() ||
        painter.transform().type() > QTransform::TxTranslate || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const Key key{option.text,
                  painter.font(),
                  quint64(option.palette.cacheKey()),
                  int(option.palette.currentColorGroup()),
                  int(option.state),
                  int(option.direction),
                  option.rect.size(),
                  int(option.shape),
                  option.row,
                  int(option.position),
                  int(option.selectedPosition),
                  int(option.cornerWidgets),
                  int(option.features),
                  option.tabIndex,
                  option.documentMode,
                  option.iconSize,
                  option.leftButtonSize,
                  option.rightButtonSize,
                  ratio};
    auto kept = m_images.constFind(key);
    if (kept == m_images.constEnd()) {
        if (m_images.size() >= kCapacity) m_images.clear();
        // The pixmap is sized in device pixels: an 80 by 20 tab at ratio 1.5 takes 120 by 30.
        QPixmap image(option.rect.size() * ratio);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter into(&image);
        into.setFont(painter.font());
        into.setLayoutDirection(painter.layoutDirection());
        QStyleOptionTab atOrigin = option;
        // Key holds the tab's size but not its place, so one image serves wherever the tab stands.
        atOrigin.rect.moveTo(0, 0);
        draw(into, atOrigin);
        // Painting has to finish before the pixmap is copied into the map.
        into.end();
        kept = m_images.insert(key, image);
    }
    painter.drawPixmap(option.rect.topLeft(), *kept);
    return true;
}

}  // namespace zachet::ui
