/*
 * Builds report items from plain arguments and collects the field names a definition depends on.
 * Each factory sets the members its kind uses and leaves the rest at the defaults of ReportItem,
 * and the three text kinds share one path through fixedText(). Nothing here checks lengths or
 * names.
 */
#include "report/report_definition.h"

namespace zachet::report {

ReportItem ReportItem::fixedText(double leftMm, double topMm, const QString& text,
                                 const ReportFont& font) {
    ReportItem item;
    item.kind = ItemKind::Text;
    item.leftMm = leftMm;
    item.topMm = topMm;
    item.text = text;
    item.font = font;
    return item;
}

ReportItem ReportItem::field(double leftMm, double topMm, const QString& fieldName,
                             const ReportFont& font) {
    ReportItem item = fixedText(leftMm, topMm, fieldName, font);
    item.kind = ItemKind::FieldText;
    return item;
}

ReportItem ReportItem::systemDate(double leftMm, double topMm, const ReportFont& font) {
    // The text stays empty because the date is filled in only when the sheet is laid out.
    ReportItem item = fixedText(leftMm, topMm, QString(), font);
    item.kind = ItemKind::SystemDate;
    return item;
}

ReportItem ReportItem::rule(double fromMm, double toMm, double atMm, int penWidthPx) {
    ReportItem item;
    item.kind = ItemKind::Rule;
    item.leftMm = fromMm;
    item.rightMm = toMm;
    item.topMm = atMm;
    item.penWidthPx = penWidthPx;
    return item;
}

ReportItem ReportItem::bars(double leftMm, double topMm, double widthMm, double heightMm,
                            const QVector<double>& values, const QVector<double>& marks) {
    ReportItem item;
    item.kind = ItemKind::Bars;
    item.leftMm = leftMm;
    item.topMm = topMm;
    item.widthMm = widthMm;
    item.heightMm = heightMm;
    item.values = values;
    item.marks = marks;
    return item;
}

QStringList ReportDefinition::fieldNames() const {
    QStringList names;
    // This order decides which spelling survives: with "Name" in the detail band and "NAME" in the
    // summary, the list holds only "Name".
    for (const auto* band : {&title, &columnHeader, &detail, &summary}) {
        if (!band->has_value()) continue;
        auto use = [&names](const QString& name) {
            if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive)) names.append(name);
        };
        for (const ReportItem& item : (*band)->items) {
            if (item.kind == ItemKind::FieldText) use(item.text);
            // Outside the kind test, since a fixed text can also turn bold by a field that no item
            // prints.
            use(item.boldWhenField);
        }
    }
    return names;
}

}  // namespace zachet::report
