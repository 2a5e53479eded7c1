#include "ui/fonts.h"

namespace zachet::ui {

QString screenFontFamily(const QString& family) {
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

QFont defaultWindowFont() { return screenFont(QStringLiteral("MS Sans Serif"), kDefaultFontPixelHeight); }

}  // namespace zachet::ui
