// The fonts of the windows. The windows were drawn for "MS Sans Serif" and "Arial"; both are
// shown in Liberation Sans (Arial's metrics, and close enough to the old screen font at the
// same pixel height), so that the given sizes and positions still fit their texts.
#pragma once

#include <QFont>
#include <QString>

namespace zachet::ui {

// The family that stands in for `family` on screen: "Liberation Sans" for "MS Sans Serif"
// and "Arial" (in any letter case), else `family` itself.
QString screenFontFamily(const QString& family);

// The font `family` at a character height of `pixelHeight` pixels.
QFont screenFont(const QString& family, int pixelHeight);

// The windows' default font, "MS Sans Serif" of 8 points: 11 pixels high.
inline constexpr int kDefaultFontPixelHeight = 11;
QFont defaultWindowFont();

}  // namespace zachet::ui
