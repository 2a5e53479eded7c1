/*
 * Every font built here goes through screenFont, so the family substitution happens in one place
 * and sizes are set in pixels, whatever the screen's resolution.
 */
#include "ui/fonts.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace zachet::ui {

QString screenFontFamily(const QString& family) {
    // The trimmed copy serves the comparison alone: " arial " gives Liberation Sans, while another
    // family comes back with its blanks.
    const QString name = family.trimmed();
    if (name.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return family;
}

QFont screenFont(const QString& family, int pixelHeight) {
    QFont font(screenFontFamily(family));
    font.setPixelSize(pixelHeight);
    return font;
}

QFont defaultWindowFont() {
    return screenFont(QStringLiteral("MS Sans Serif"), kDefaultFontPixelHeight);
}

QFont windowFont(int pixelHeight, bool bold) {
    QFont font = screenFont(QStringLiteral("MS Sans Serif"), pixelHeight);
    font.setBold(bold);
    return font;
}

void setTextColor(QWidget* widget, const QColor& color) {
    // Starting from the widget's present palette keeps its other roles, such as the background.
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

}  // namespace zachet::ui
