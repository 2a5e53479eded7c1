/*
 * Describes the results sheet as four bands and shows it filled with the rows of the data set.
 * Preview() builds the definition first, since its field names decide which columns are read, and
 * then hands both to a preview window. The names in detailBand must therefore be fields of the
 * data set, which has to be given with setDataSet beforehand.
 */
#include "programs/examiner/unit5.h"

#include "database/dataset.h"
#include "database/error.h"
#include "report/dataset_rows.h"
#include "report/preview_window.h"

#include <memory>

namespace zachet::examiner {

TQR3* QR3 = nullptr;

namespace {

using report::Band;
using report::BandKind;
using report::ReportFont;
using report::ReportItem;

ReportFont arial(double points, bool bold = false, bool italic = false) {
    return ReportFont{QStringLiteral("Arial"), points, bold, italic};
}

// Positions in mm from the band's top-left corner.
struct TextAt {
    double left;
    double top;
    const char* text;  // UTF-8
};

Band titleBand() {
    return Band{
        BandKind::Title,
        17.7,
        {
            ReportItem::fixedText(74.1, 2.1, QStringLiteral("В Е Д О М О С Т Ь"), arial(11, true)),
            ReportItem::fixedText(78.3, 8.5, QStringLiteral("сдачи зачетов"), arial(10, true)),
            ReportItem::systemDate(160.9, 2.1, arial(10)),
        }};
}

// The rules of 188.6 mm fit the 190 mm that A4 leaves between its 10 mm margins.
Band columnHeaderBand() {
    static const TextAt headings[] = {
        {0.0, 1.6, "Фамилия"},   {29.6, 1.6, "Имя"},        {46.6, 1.6, "Отчество"},
        {78.3, 1.6, "группа №"}, {99.5, 1.6, "Дата сдачи"}, {122.8, 1.6, "Баллы"},
        {152.4, 1.6, "Оценка"},
    };
    Band band{BandKind::ColumnHeader, 6.35, {}};
    for (const TextAt& h : headings)
        band.items << ReportItem::fixedText(h.left, h.top, QString::fromUtf8(h.text), arial(9));
    // Two device pixels wide on every device, above and below the headings.
    band.items << ReportItem::rule(0.0, 188.6, 1.2, 2) << ReportItem::rule(0.0, 188.6, 6.0, 2);
    return band;
}

Band detailBand() {
    static const TextAt fields[] = {
        {0.0, 0.0, "Fam"},   {25.4, 0.0, "Im"},    {46.6, 0.0, "Otch"},  {80.4, 0.0, "Grupp"},
        {99.5, 0.0, "Date"}, {124.9, 0.0, "Summ"}, {141.8, 0.0, "Itog"},
    };
    Band band{BandKind::Detail, 6.35, {}};
    for (const TextAt& f : fields)
        band.items << ReportItem::field(f.left, f.top, QString::fromLatin1(f.text), arial(10));
    // Kept out of the table above because it alone is bold italic. It has no heading of its own:
    // it starts at 150.3, to the right of Itog at 141.8 and close to the last heading at 152.4.
    band.items << ReportItem::field(150.3, 0.0, QStringLiteral("Prim"), arial(10, true, true));
    band.items << ReportItem::rule(0.0, 188.6, 5.4, 1);
    return band;
}

Band summaryBand() {
    // Three blanks, then 23 underscores for the signature.
    return Band{
        BandKind::Summary,
        25.4,
        {
            ReportItem::fixedText(
                114.3, 16.9, QStringLiteral("Преподаватель   _______________________"), arial(10)),
        }};
}

}  // namespace

TQR3::TQR3(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("QR3")); }

report::ReportDefinition TQR3::definition() {
    report::ReportDefinition def;  // A4 portrait, 10 mm margins all round, one column
    def.title = titleBand();
    def.columnHeader = columnHeaderBand();
    def.detail = detailBand();
    def.summary = summaryBand();
    return def;
}

void TQR3::Preview() {
    // QPointer turns null when the data set is destroyed, so this covers one never given and one
    // already gone. The call has to throw, as m_dataSet is dereferenced below.
    if (!m_dataSet) db::throwDatasetError(objectName(), QStringLiteral("Missing DataSet property"));
    const report::ReportDefinition def = definition();
    auto rows =
        std::make_shared<report::TableRows>(report::readDatasetRows(*m_dataSet, def.fieldNames()));
    report::PreviewWindow window;
    window.setReport(def, std::move(rows));
    // The window is a local object, so it lives only as long as this call waits.
    window.showAndWait();
}

}  // namespace zachet::examiner
