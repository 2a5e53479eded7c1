#include "report/sheet_layout.h"

#include "database/formats.h"

namespace zachet::report {

namespace {

// Band heights are given to a hundredth of a millimetre; sums of them carry rounding noise
// that must not decide whether a band fits.
constexpr double kFitToleranceMm = 1e-6;
constexpr int kNoRow = -1;

class SheetBuilder {
public:
    SheetBuilder(const ReportDefinition& definition, const ReportRows& rows, const QDate& today)
        : m_page(definition.page), m_rows(rows), m_dateText(db::shortDateText(today)) {
        m_sheet.pageWidthMm = m_page.widthMm;
        m_sheet.pageHeightMm = m_page.heightMm;
        startPage();
    }

    // Places `band` on the current page, or on a new one headed by `headings` when it does
    // not fit.
    void placeBelow(const Band& band, int row, const std::optional<Band>& headings) {
        if (!fits(band) && m_bodyOnPage) {
            startPage();
            if (headings) place(*headings, kNoRow);
        }
        place(band, row);
        m_bodyOnPage = true;
    }

    void place(const Band& band, int row) {
        LaidOutPage& page = m_sheet.pages.last();
        page.bands.append(PlacedBand{band.kind, m_cursorMm, row});
        for (const ReportItem& item : band.items) placeItem(page, item, row);
        m_cursorMm += band.heightMm;
    }

    LaidOutSheet take() { return std::move(m_sheet); }

private:
    void startPage() {
        m_sheet.pages.append(LaidOutPage{});
        m_cursorMm = m_page.topMarginMm;
        m_bodyOnPage = false;
    }

    bool fits(const Band& band) const {
        return m_cursorMm + band.heightMm <= m_page.printableBottomMm() + kFitToleranceMm;
    }

    QString itemText(const ReportItem& item, int row) const {
        switch (item.kind) {
            case ItemKind::Text: return item.text;
            case ItemKind::FieldText:
                return row == kNoRow ? QString() : m_rows.text(row, item.text);
            case ItemKind::SystemDate: return m_dateText;
            case ItemKind::Rule:
            case ItemKind::Bars: break;
        }
        return QString();
    }

    bool printsBold(const ReportItem& item, int row) const {
        if (item.font.bold) return true;
        return !item.boldWhenField.isEmpty() && row != kNoRow &&
               !m_rows.text(row, item.boldWhenField).isEmpty();
    }

    void placeItem(LaidOutPage& page, const ReportItem& item, int row) const {
        PlacedItem placed;
        placed.xMm = m_page.leftMarginMm + item.leftMm;
        placed.yMm = m_cursorMm + item.topMm;
        switch (item.kind) {
            case ItemKind::Rule:
                placed.kind = PlacedItem::Kind::Rule;
                placed.x2Mm = m_page.leftMarginMm + item.rightMm;
                placed.penWidthPx = item.penWidthPx;
                break;
            case ItemKind::Bars:
                placed.kind = PlacedItem::Kind::Bars;
                placed.x2Mm = placed.xMm + item.widthMm;
                placed.y2Mm = placed.yMm + item.heightMm;
                placed.values = item.values;
                for (const double at : item.marks)
                    placed.marks.append(placed.xMm + at * item.widthMm);
                break;
            default:
                placed.text = itemText(item, row);
                if (placed.text.isEmpty()) return;  // an empty value prints nothing
                placed.font = item.font;
                placed.font.bold = printsBold(item, row);
                placed.widthMm = item.widthMm;
        }
        page.items.append(placed);
    }

    const PageSetup& m_page;
    const ReportRows& m_rows;
    const QString m_dateText;
    LaidOutSheet m_sheet;
    double m_cursorMm = 0;      // where the next band's top goes, from the paper's top edge
    bool m_bodyOnPage = false;  // a band other than the headings stands on the current page
};

}  // namespace

LaidOutSheet layOutSheet(const ReportDefinition& definition, const ReportRows& rows,
                         const QDate& today) {
    SheetBuilder builder(definition, rows, today);
    if (definition.title) builder.placeBelow(*definition.title, kNoRow, std::nullopt);

    const int count = rows.rowCount();
    // Headings belong to rows: a sheet without rows has none, not even after a page break.
    const std::optional<Band> headings = count > 0 ? definition.columnHeader : std::nullopt;
    if (headings) builder.place(*headings, kNoRow);

    if (definition.detail) {
        for (int row = 0; row < count; ++row) builder.placeBelow(*definition.detail, row, headings);
        if (count == 0) builder.placeBelow(*definition.detail, kNoRow, headings);
    }
    if (definition.summary) builder.placeBelow(*definition.summary, kNoRow, headings);
    return builder.take();
}

}  // namespace zachet::report
