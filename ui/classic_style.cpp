#include "ui/classic_style.h"

#include "ui/text_line_cache.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <optional>

namespace zachet::ui {
namespace {

// One cache for every window: the same captions appear on many pages. It lives as long as the
// process: the exit frees its memory at once, where taking its laid-out lines apart one by one
// after the last window has closed would only make the program end later.
TextLineCache& lines() {
    static TextLineCache* const cache = new TextLineCache;
    return *cache;
}

// The raised edge of the Windows style's frames: light and shadow outside, button face and
// dark inside, each a one-pixel line along two sides, the top-left lines stopping a pixel short
// of the far corners. The same pixels as that style's stroked lines, in eight fills.
void fillRaisedEdge(QPainter& painter, const QRect& r, const QPalette& palette) {
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const auto strips = [&](int inset, const QColor& topLeft, const QColor& bottomRight) {
        const int left = x + inset, top = y + inset, right = x + w - 1 - inset,
                  bottom = y + h - 1 - inset;
        painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, top)), topLeft);
        painter.fillRect(QRect(QPoint(left, top), QPoint(left, bottom - 1)), topLeft);
        painter.fillRect(QRect(QPoint(left, bottom), QPoint(right, bottom)), bottomRight);
        painter.fillRect(QRect(QPoint(right, top), QPoint(right, bottom)), bottomRight);
    };
    strips(0, palette.light().color(), palette.shadow().color());
    if (w > 4 && h > 4) strips(1, palette.button().color(), palette.dark().color());
}

// An icon that asks `style` for its standard icon the first time it is wanted.
class DeferredStandardIcon final : public QIconEngine {
public:
    DeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap which,
                         const QStyleOption* option, const QWidget* widget)
        : m_style(style), m_which(which), m_widget(widget) {
        if (option) m_option = *option;  // what these icons read of it: the direction
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override {
        auto* copy = new DeferredStandardIcon(*this);
        copy->m_icon = m_icon;
        return copy;
    }

private:
    const QIcon& icon() {
        if (!m_icon)
            m_icon = m_style
                         ? m_style->standardIcon(m_which, m_option ? &*m_option : nullptr, m_widget)
                         : QIcon();
        return *m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QPointer<const QWidget> m_widget;
    std::optional<QStyleOption> m_option;
    std::optional<QIcon> m_icon;
};

}  // namespace

AdjustedStyle::AdjustedStyle(QStyle* base, PixelMetrics metrics)
    : QProxyStyle(base), m_metrics(std::move(metrics)) {}

int AdjustedStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const {
    for (const auto& [which, value] : m_metrics)
        if (which == metric) return value;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

ClassicStyle::ClassicStyle(PixelMetrics metrics)
    : AdjustedStyle(QStyleFactory::create(QStringLiteral("Windows")), std::move(metrics)) {}

QIcon ClassicStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                 const QWidget* widget) const {
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
        return AdjustedStyle::standardIcon(icon, option, widget);
    return QIcon(new DeferredStandardIcon(baseStyle(), icon, option, widget));
}

void ClassicStyle::drawItemText(QPainter* painter, const QRect& rect, int flags,
                                const QPalette& palette, bool enabled, const QString& text,
                                QPalette::ColorRole textRole) const {
    // Disabled text is etched, in two passes: left to the base style.
    if (enabled && !text.isEmpty()) {
        const QPen pen = painter->pen();
        if (textRole != QPalette::NoRole)
            painter->setPen(QPen(palette.brush(textRole), pen.widthF()));
        const bool drawn = lines().draw(*painter, rect, flags, text);
        painter->setPen(pen);
        if (drawn) return;
    }
    AdjustedStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
}

void ClassicStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameTabWidget) {
        fillRaisedEdge(*painter, option->rect, option->palette);
        return;
    }
    AdjustedStyle::drawPrimitive(element, option, painter, widget);
}

void ClassicStyle::drawControl(ControlElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    if (element == CE_TabBarTab) {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        const auto drawTab = [this, widget](QPainter& into, const QStyleOptionTab& at) {
            AdjustedStyle::drawControl(CE_TabBarTab, &at, &into, widget);
        };
        if (tab && m_tabs.draw(*painter, *tab, drawTab)) return;
    }
    AdjustedStyle::drawControl(element, option, painter, widget);
}

namespace {

// A style set before the application exists has no owner: Qt deletes a replaced application
// style only when it is a child of the application, and it replaces this one when the user
// names a style of their own. So the chosen style becomes the application's child as soon as
// the application is made, before the user's style is applied.
QPointer<QStyle>& chosenStyle() {
    static QPointer<QStyle> style;
    return style;
}

void adoptChosenStyle() {
    if (QStyle* style = chosenStyle(); style && !style->parent()) style->setParent(qApp);
}

}  // namespace

void chooseClassicStyle() {
    static const bool adopting = [] {
        qAddPreRoutine(adoptChosenStyle);
        return true;
    }();
    Q_UNUSED(adopting);
    chosenStyle() = new ClassicStyle;
    QApplication::setStyle(chosenStyle());
}

QStyle* newApplicationStyle(PixelMetrics metrics) {
    if (qobject_cast<ClassicStyle*>(QApplication::style()))
        return new ClassicStyle(std::move(metrics));
    return new AdjustedStyle(QStyleFactory::create(QApplication::style()->name()),
                             std::move(metrics));
}

}  // namespace zachet::ui
