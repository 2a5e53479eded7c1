// Laying a report out: from a definition and its rows to pages of placed items.
//
// The result is plain data, measured in millimetres from the paper's top-left corner; nothing
// is drawn here (page_painter.h draws it), so it can be read by tests, saved to a file
// (sheet_file.h) and painted on any device alike.
//
// Order of the bands, and where pages break:
//  - the title band at the top of the first page's printable area, and nowhere else;
//  - if there are rows: the column headings after the title, then one detail band per row;
//    when the next band would reach below the bottom margin a new page begins, headed by the
//    column headings;
//  - after the last row the summary band, on a new page (again headed) if it does not fit;
//  - without rows: the title, one detail band with every field empty and the summary band;
//    no column headings at all;
//  - no page header or footer.
// A band taller than what a fresh page offers is placed at the page's top all the same and
// runs over the bottom margin, rather than pushing pages out for ever.
#pragma once

#include "report/report_definition.h"
#include "report/report_rows.h"

#include <QDate>
#include <QVector>

namespace zachet::report {

// One thing to draw on a page.
struct PlacedItem {
    enum class Kind {
        Text,
        Rule,
        Bars
    };
    Kind kind = Kind::Text;
    double xMm = 0;          // Text: left edge; Rule: where it starts; Bars: the box's left
    double yMm = 0;          // Text: top of the line; Rule: its centre; Bars: the box's top
    double x2Mm = 0;         // Rule: where it ends; Bars: the box's right
    int penWidthPx = 1;      // Rule: in device pixels
    QString text;            // Text
    ReportFont font;         // Text, bold already decided for the row
    double widthMm = 0;      // Text: the room it has, 0 for no limit
    double y2Mm = 0;         // Bars: the box's bottom
    QVector<double> values;  // Bars: the bars' heights, the highest reaching the box's top
    QVector<double> marks;   // Bars: where vertical marks stand, in mm from the paper's left

    friend bool operator==(const PlacedItem&, const PlacedItem&) = default;
};

// Where a band landed; row is the data row a detail band shows (-1 for the empty row and for
// the other bands).
struct PlacedBand {
    BandKind kind = BandKind::Detail;
    double topMm = 0;
    int row = -1;

    friend bool operator==(const PlacedBand&, const PlacedBand&) = default;
};

struct LaidOutPage {
    QVector<PlacedBand> bands;  // in the order they print
    QVector<PlacedItem> items;  // in the order they print

    friend bool operator==(const LaidOutPage&, const LaidOutPage&) = default;
};

// A prepared sheet: every page, ready to draw.
struct LaidOutSheet {
    double pageWidthMm = 210;
    double pageHeightMm = 297;
    QVector<LaidOutPage> pages;

    friend bool operator==(const LaidOutSheet&, const LaidOutSheet&) = default;
};

// Lays `rows` out by `definition`; `today` is the date the system-date items print. Always
// gives at least one page.
LaidOutSheet layOutSheet(const ReportDefinition& definition, const ReportRows& rows,
                         const QDate& today);

}  // namespace zachet::report
