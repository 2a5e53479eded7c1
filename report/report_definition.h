// What a banded report is made of: the page, the bands and the items on them.
//
// Every length is in millimetres. A band's items are placed from the band's top-left corner,
// which lies on the page's left margin; a text item is left-aligned with the top of its line
// at its position. A definition is plain data: build it once, lay it out as often as needed
// (sheet_layout.h).
//
// A text item may be given the room it has (widthMm): a longer text is cut to that width with
// an ellipsis when it is drawn, so that it never runs into the next column. A field's text may
// print bold on the rows where another field is not empty (boldWhenField), so that such rows
// stand out. A bar chart item draws its values as bars side by side in its box.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace zachet::report {

// A text's font. The family is the one the report names; painting maps it to an installed
// face of the same metrics (fontForDevice() in page_painter.h).
struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;  // typographic points, 1/72 inch
    bool bold = false;
    bool italic = false;

    friend bool operator==(const ReportFont&, const ReportFont&) = default;
};

struct PageSetup {
    double widthMm = 210;  // A4 portrait
    double heightMm = 297;
    double leftMarginMm = 10;
    double topMarginMm = 10;
    double rightMarginMm = 10;
    double bottomMarginMm = 10;

    double printableBottomMm() const { return heightMm - bottomMarginMm; }
};

enum class ItemKind {
    Text,        // a fixed text
    FieldText,   // the text of a named field of the current row
    SystemDate,  // the date of laying out, in the short date format
    Rule,        // a horizontal line
    Bars,        // a bar chart: one bar per value, side by side, with vertical marks
};

struct ReportItem {
    ItemKind kind = ItemKind::Text;
    double leftMm = 0;       // Rule: where the line starts
    double topMm = 0;        // Rule: the height of the line's centre
    QString text;            // Text: the text itself; FieldText: the field's name
    ReportFont font;         // texts only
    double rightMm = 0;      // Rule only: where the line ends
    int penWidthPx = 1;      // Rule only: in device pixels, whatever the device
    double widthMm = 0;      // texts: the room the text has, 0 for no limit; Bars: the box's width
    double heightMm = 0;     // Bars only: the box's height; the highest value reaches its top
    QVector<double> values;  // Bars only: the bars' heights, in any unit, from left to right
    QVector<double> marks;   // Bars only: vertical marks, each a fraction 0..1 of the width
    QString boldWhenField;   // texts: print bold on rows where this field's text is not empty

    static ReportItem fixedText(double leftMm, double topMm, const QString& text,
                                const ReportFont& font = {});
    static ReportItem field(double leftMm, double topMm, const QString& fieldName,
                            const ReportFont& font = {});
    static ReportItem systemDate(double leftMm, double topMm, const ReportFont& font = {});
    static ReportItem rule(double fromMm, double toMm, double atMm, int penWidthPx);
    static ReportItem bars(double leftMm, double topMm, double widthMm, double heightMm,
                           const QVector<double>& values, const QVector<double>& marks = {});
};

enum class BandKind {
    Title,
    ColumnHeader,
    Detail,
    Summary
};

struct Band {
    BandKind kind = BandKind::Detail;
    double heightMm = 0;
    QVector<ReportItem> items;
};

// A report prints, in this order: the title band at the top of the first page; the column
// headings after it and at the top of every following page; one detail band per row; the
// summary band after the last row. Any band may be left out.
struct ReportDefinition {
    PageSetup page;
    std::optional<Band> title;
    std::optional<Band> columnHeader;
    std::optional<Band> detail;
    std::optional<Band> summary;

    // The fields the bands print or consult (boldWhenField), each once, in the order of first
    // use.
    QStringList fieldNames() const;
};

}  // namespace zachet::report
