#include "report/page_painter.h"

#include "ui/fonts.h"

#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <utility>
#include <vector>

namespace zachet::report {

namespace {

// The fonts of one page, each made and measured once: a page repeats a handful of fonts many
// times.
class FontCache {
public:
    explicit FontCache(QPainter& painter) : m_painter(painter) {}

    // Gives the painter the font `wanted` and returns its ascent in the device's pixels.
    double select(const ReportFont& wanted) {
        for (const Entry& e : m_fonts) {
            if (e.wanted == wanted) {
                m_painter.setFont(e.font);
                return e.ascent;
            }
        }
        QFont font = fontForDevice(wanted);
        m_painter.setFont(font);
        // Measured as the painter holds it: resolved against the device's own font.
        const double ascent = QFontMetricsF(m_painter.font(), m_painter.device()).ascent();
        m_fonts.push_back({wanted, std::move(font), ascent});
        return ascent;
    }

private:
    struct Entry {
        ReportFont wanted;
        QFont font;
        double ascent;
    };
    QPainter& m_painter;
    std::vector<Entry> m_fonts;
};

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
        painter.setPen(Qt::black);
        const double ascent = fonts.select(item.font);
        painter.drawText(QPointF(item.xMm * xDotsPerMm, item.yMm * yDotsPerMm + ascent), item.text);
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
