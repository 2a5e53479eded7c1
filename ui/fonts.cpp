#include "ui/fonts.h"

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <fontconfig/fontconfig.h>
#include <thread>

namespace zachet::ui {

namespace {

// The reading's thread, joined before the program ends even when no frame waited for it.
struct ConfigurationReading {
    std::thread thread;
    ~ConfigurationReading() { finish(); }
    void finish() {
        if (thread.joinable()) thread.join();
    }
};

ConfigurationReading& reading() {
    static ConfigurationReading r;
    return r;
}

}  // namespace

void startReadingFontConfiguration() {
    ConfigurationReading& r = reading();
    if (r.thread.joinable()) return;
    // fontconfig keeps the configuration it loads as its current one for every later caller,
    // Qt's font database among them, and loads it safely from any thread.
    r.thread = std::thread([] { FcInit(); });
}

void finishReadingFontConfiguration() { reading().finish(); }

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
