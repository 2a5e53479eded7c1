// The glyph of the answer buttons: a strip of 32 x 16 pixels holding two 16 x 16 images side by
// side, a red check mark on a transparent ground for the normal state and a grey embossed copy
// for the disabled state. Drawn in code, so there is no image file to ship.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace zachet::testprogram {

inline constexpr int kGlyphSize = 16;  // pixels, each image of the strip

// The strip: normal image at x 0, disabled image at x 16.
QPixmap checkMarkGlyph();
// The strip cut into an icon: its normal and its disabled image.
QIcon checkMarkIcon();

}  // namespace zachet::testprogram
