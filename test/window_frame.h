// What the test program's three windows share about their frames: the client size that goes
// with an outer size drawn for Windows, centring on the screen, and the button-face ground.
#pragma once

#include <QSize>

class QColor;
class QWidget;

namespace zachet::testprogram {

// The windows were laid out on Windows, where their sizes include the frame. These are the
// frame's parts there, in pixels: a sizeable border on each side and the caption bar (a tool
// window has the small caption).
inline constexpr int kSizeableBorder = 4;
inline constexpr int kCaptionHeight = 26;
inline constexpr int kToolCaptionHeight = 19;

// The client size of a window whose outer size on Windows is `outer`, with a sizeable border
// and a caption of `captionHeight` pixels.
constexpr QSize clientSizeOf(QSize outer, int captionHeight) {
    return {outer.width() - 2 * kSizeableBorder,
            outer.height() - 2 * kSizeableBorder - captionHeight};
}

// Moves `window` so that it stands in the middle of the screen it is on (the primary one
// before it is shown).
void centreOnScreen(QWidget* window);

// Fills `widget`'s background with `ground`.
void fillWith(QWidget* widget, const QColor& ground);
// Fills `widget`'s background with the button-face colour of its palette.
void useButtonFace(QWidget* widget);

}  // namespace zachet::testprogram
