#include "report/page_painter.h"

#include "ui/fonts.h"

#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace zachet::report {

namespace {

// The fonts of one page, each made and measured once: a page repeats a handful of fonts many
// times.
class FontCache {
public:
    explicit FontCache(QPainter& painter) : m_painter(painter) {}

    // Gives the painter the font `wanted` and returns its metrics on the device.
    const QFontMetricsF& select(const ReportFont& wanted) {
        for (const Entry& e : m_fonts) {
            if (e.wanted == wanted) {
                m_painter.setFont(e.font);
                return e.metrics;
            }
        }
        QFont font = fontForDevice(wanted);
        m_painter.setFont(font);
        // Measured as the painter holds it: resolved against the device's own font.
        QFontMetricsF metrics(m_painter.font(), m_painter.device());
        m_fonts.push_back({wanted, std::move(font), std::move(metrics)});
        return m_fonts.back().metrics;
    }

private:
    struct Entry {
        ReportFont wanted;
        QFont font;
        QFontMetricsF metrics;
    };
    QPainter& m_painter;
    std::deque<Entry> m_fonts;  // a deque: select() hands out references into it
};

// The bar chart of `item`: grey bars with black edges on a base line and a left axis, the
// highest value reaching the box's top, and dashed vertical marks across the box. Values that
// are not positive finite numbers draw no bar.
void paintBars(QPainter& painter, const PlacedItem& item, double xDotsPerMm, double yDotsPerMm) {
    const QRectF box(QPointF(item.xMm * xDotsPerMm, item.yMm * yDotsPerMm),
                     QPointF(item.x2Mm * xDotsPerMm, item.y2Mm * yDotsPerMm));
    double highest = 0;
    for (const double v : item.values)
        if (std::isfinite(v)) highest = std::max(highest, v);
    QPen edge(Qt::black);
    edge.setCosmetic(true);
    edge.setWidth(1);
    painter.setPen(edge);
    if (highest > 0 && !item.values.isEmpty() && box.width() > 0) {
        painter.setBrush(QColor(0xc0, 0xc0, 0xc0));
        const double barWidth = box.width() / double(item.values.size());
        for (qsizetype i = 0; i < item.values.size(); ++i) {
            const double v = item.values.at(i);
            if (!std::isfinite(v) || v <= 0) continue;
            const double h = box.height() * v / highest;
            painter.drawRect(
                QRectF(box.left() + double(i) * barWidth, box.bottom() - h, barWidth, h));
        }
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.bottomLeft(), box.topLeft());
    QPen mark(Qt::black);
    mark.setCosmetic(true);
    mark.setWidth(1);
    mark.setStyle(Qt::DashLine);
    painter.setPen(mark);
    for (const double at : item.marks) {
        if (!std::isfinite(at)) continue;
        const double x = at * xDotsPerMm;
        painter.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
    }
}

}  // namespace

QFont fontForDevice(const ReportFont& wanted) {
    QFont font(ui::screenFontFamily(wanted.family));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(wanted.pointSize);
    font.setBold(wanted.bold);
    font.setItalic(wanted.italic);
    // Unhinted glyphs keep their advance widths the same at every resolution, so a line of the
    // preview measures what it measures on paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void paintPage(QPainter& painter, const LaidOutPage& page) {
    const QPaintDevice* device = painter.device();
    const double xDotsPerMm = device->logicalDpiX() / kMmPerInch;
    const double yDotsPerMm = device->logicalDpiY() / kMmPerInch;

    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::Antialiasing, false);  // crisp rules, a whole pixel wide
    QPen rulePen(Qt::black);
    rulePen.setCosmetic(true);
    rulePen.setCapStyle(Qt::FlatCap);

    FontCache fonts(painter);
    for (const PlacedItem& item : page.items) {
        if (item.kind == PlacedItem::Kind::Rule) {
            rulePen.setWidth(item.penWidthPx);
            painter.setPen(rulePen);
            const double y = item.yMm * yDotsPerMm;
            painter.drawLine(QPointF(item.xMm * xDotsPerMm, y), QPointF(item.x2Mm * xDotsPerMm, y));
            continue;
        }
        if (item.kind == PlacedItem::Kind::Bars) {
            paintBars(painter, item, xDotsPerMm, yDotsPerMm);
            continue;
        }
        painter.setPen(Qt::black);
        const QFontMetricsF& metrics = fonts.select(item.font);
        const QString text = item.widthMm > 0 ? metrics.elidedText(item.text, Qt::ElideRight,
                                                                   item.widthMm * xDotsPerMm)
                                              : item.text;
        painter.drawText(QPointF(item.xMm * xDotsPerMm, item.yMm * yDotsPerMm + metrics.ascent()),
                         text);
    }
    painter.restore();
}

bool paintSheet(QPagedPaintDevice& device, const LaidOutSheet& sheet) {
    const QPageSize paper(QSizeF(sheet.pageWidthMm, sheet.pageHeightMm), QPageSize::Millimeter);
    device.setPageLayout(
        QPageLayout(paper, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));

    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (qsizetype i = 0; i < sheet.pages.size(); ++i) {
        if (i > 0) device.newPage();
        paintPage(painter, sheet.pages.at(i));
    }
    return painter.end();
}

bool printSheet(QPrinter& printer, const LaidOutSheet& sheet) {
    printer.setFullPage(true);  // the layout measures from the paper's edge
    return paintSheet(printer, sheet);
}

bool writePdf(const LaidOutSheet& sheet, const QString& path, QString* error) {
    QPdfWriter writer(path);
    writer.setResolution(kPdfResolutionDpi);
    writer.setCreator(QStringLiteral("zachet"));
    if (paintSheet(writer, sheet)) return true;
    if (error) {
        *error = QStringLiteral("Не удалось записать файл «%1».").arg(QFileInfo(path).fileName());
    }
    return false;
}

}  // namespace zachet::report
