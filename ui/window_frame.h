// What both programs' windows share about their frames: the client size that goes with an
// outer size drawn for Windows, centring on the screen, and the ground a window is filled with.
#pragma once

#include <QSize>

class QColor;
class QWidget;

namespace zachet::ui {

// The windows were laid out on Windows, where their sizes include the frame. These are the
// frame's parts there, in pixels: a sizeable border on each side and the caption bar (a tool
// window has the small caption). The test window's two panels fill exactly the client area
// that a caption of 26 leaves of its outer size, which is how the figure was found.
inline constexpr int kSizeableBorder = 4;
inline constexpr int kCaptionHeight = 26;
inline constexpr int kToolCaptionHeight = 19;

// The client size of a window whose outer size on Windows is `outer`, with a sizeable border
// and a caption of `captionHeight` pixels.
constexpr QSize clientSizeOf(QSize outer, int captionHeight = kCaptionHeight) {
    return {outer.width() - 2 * kSizeableBorder,
            outer.height() - 2 * kSizeableBorder - captionHeight};
}

// Centres `window` when it is first shown: its frame then stands in the middle of the available
// area of its screen (the area the desktop leaves free of panels and task bars). Later shows
// leave it where the user put it.
void centreWhenShown(QWidget* window);

// Fills `widget`'s background with `ground`.
void fillWith(QWidget* widget, const QColor& ground);
// Fills `widget`'s background with the button-face colour of its palette.
void useButtonFace(QWidget* widget);

}  // namespace zachet::ui
