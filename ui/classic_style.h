// The look both programs' windows were drawn for: classic Windows controls (group-box captions
// on the frame line, sunken 3D edits, raised buttons, flat tab pages on the button face).
//
// ClassicStyle is Qt's built-in "Windows" style, which draws them so, with savings that change
// no pixel: a single line of text (a caption, a label) is laid out once and drawn again from
// there (text_line_cache.h), a tab is drawn once and copied afterwards (tab_image_cache.h), and
// the raised frame of a page control is filled in strips instead of stroked as lines.
#pragma once

#include "ui/tab_image_cache.h"

#include <QProxyStyle>
#include <utility>
#include <vector>

namespace zachet::ui {

// Pixel metrics that a style gives differently from its base, for one widget.
using PixelMetrics = std::vector<std::pair<QStyle::PixelMetric, int>>;

// A style with some pixel metrics of its own over `base` (owned).
class AdjustedStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit AdjustedStyle(QStyle* base, PixelMetrics metrics = {});

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    PixelMetrics m_metrics;
};

class ClassicStyle : public AdjustedStyle {
    Q_OBJECT
public:
    explicit ClassicStyle(PixelMetrics metrics = {});

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                      bool enabled, const QString& text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    // The arrows of a tool bar's or menu bar's extension button, which shows only when the
    // bar's items do not fit, are loaded when first drawn, not when the bar is made: decoding
    // their images would otherwise be the largest part of making a window's menu bar.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    // Per instance: a style with metrics of its own draws its tabs differently.
    mutable TabImageCache m_tabs;
};

// Makes ClassicStyle the application style. Call it before the QApplication is made: Qt then
// drops this choice by itself when the user names a style of their own, with the -style option
// or the QT_STYLE_OVERRIDE variable.
void chooseClassicStyle();

// A new instance of the style the application uses, with `metrics` of its own, for one widget
// that needs them (a widget's style is not shared with the application's, and a proxy over a
// proxy style would not see its own metrics in what the innermost style draws). The caller
// owns it.
QStyle* newApplicationStyle(PixelMetrics metrics);

}  // namespace zachet::ui
