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

// The fonts of one page, made once each: a page repeats a handful of fonts many times.
class FontCache {
public:
    const QFont& font(const ReportFont& wanted) {
        for (const auto& [key, font] : m_fonts) {
            if (key == wanted) return font;
        }
        m_fonts.emplace_back(wanted, fontForDevice(wanted));
        return m_fonts.back().second;
    }

private:
    std::vector<std::pair<ReportFont, QFont>> m_fonts;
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

    FontCache fonts;
    for (const PlacedItem& item : page.items) {
        if (item.kind == PlacedItem::Kind::Rule) {
            rulePen.setWidth(item.penWidthPx);
            painter.setPen(rulePen);
            const double y = item.yMm * yDotsPerMm;
            painter.drawLine(QPointF(item.xMm * xDotsPerMm, y), QPointF(item.x2Mm * xDotsPerMm, y));
            continue;
        }
        painter.setPen(Qt::black);
        painter.setFont(fonts.font(item.font));
        const double ascent = QFontMetricsF(painter.font(), device).ascent();
        painter.drawText(QPointF(item.xMm * xDotsPerMm, item.yMm * yDotsPerMm + ascent), item.text);
    }
    painter.restore();
}

bool paintSheet(QPagedPaintDevice& device, const LaidOutSheet& sheet) {
    const QPageSize paper(QSizeF(sheet.pageWidthMm, sheet.pageHeightMm), QPageSize::Millimeter);
    device.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));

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
