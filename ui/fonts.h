// The fonts and text colours of the windows. The windows were drawn for "MS Sans Serif" and
// "Arial"; both are shown in Liberation Sans (Arial's metrics, and close enough to the old screen
// font at the same pixel height), so that the given sizes and positions still fit their texts.
#pragma once

#include <QFont>
#include <QString>

class QColor;
class QWidget;

namespace zachet::ui {

// The family that stands in for `family` on screen: "Liberation Sans" for "MS Sans Serif"
// and "Arial" (in any letter case), else `family` itself.
QString screenFontFamily(const QString& family);

// The font `family` at a character height of `pixelHeight` pixels.
QFont screenFont(const QString& family, int pixelHeight);

// The windows' default font, "MS Sans Serif" of 8 points: 11 pixels high.
inline constexpr int kDefaultFontPixelHeight = 11;
QFont defaultWindowFont();

// "MS Sans Serif" at a character height of `pixelHeight` pixels, bold or of normal weight.
QFont windowFont(int pixelHeight, bool bold = false);

// Starts reading the system's font configuration on a thread of its own and returns at once.
// Reading it (fontconfig parses some forty XML files: about 25 million instructions, a few
// milliseconds) would otherwise hold up the first text measured in the first window; on its
// own thread it runs while the QApplication is being made. A program calls this first in
// main(), before the QApplication exists; the application frame (application.h) waits for the
// reading to end before it makes any window, so that Qt finds the configuration read and never
// reads it a second time meanwhile.
void startReadingFontConfiguration();
// Waits until the reading that startReadingFontConfiguration() began has ended; returns at
// once when none was begun.
void finishReadingFontConfiguration();

// Shows the text of `widget` and of the controls inside it in `color`: a label's text, a group's
// caption and what the group holds, a button's caption.
void setTextColor(QWidget* widget, const QColor& color);

}  // namespace zachet::ui
