// Drawing laid-out pages with QPainter: one code path for the screen, the printer and PDF.
//
// Millimetres become device units by the device's own resolution, so the same page comes out
// at its real size on every device; a caller may scale the painter on top (the preview's
// zoom). Rules are drawn with cosmetic pens, so their width stays in device pixels under any
// scale, as the report defines it.
#pragma once

#include "report/sheet_layout.h"

#include <QFont>
#include <QString>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace zachet::report {

constexpr double kMmPerInch = 25.4;

// The font that draws `wanted`: the family mapped to an installed face of the same metrics
// (Arial to Liberation Sans, as the windows do), the size in points.
QFont fontForDevice(const ReportFont& wanted);

// Draws `page` with `painter`, whose device has its origin at the paper's top-left corner.
void paintPage(QPainter& painter, const LaidOutPage& page);

// Sets `device` to the sheet's paper with no margins and draws every page, one paper page
// each. Returns false when painting cannot begin on the device.
bool paintSheet(QPagedPaintDevice& device, const LaidOutSheet& sheet);

// Prints `sheet` on `printer`, the whole paper being the drawing area; the copies, tray and
// duplex are the printer's settings. Returns false when the printer cannot be started.
bool printSheet(QPrinter& printer, const LaidOutSheet& sheet);

// The resolution of written PDF files, which fixes what one device pixel of a rule is there.
inline constexpr int kPdfResolutionDpi = 300;

// Writes `sheet` as a PDF file at `path`. On failure returns false and, when `error` is
// given, says why in a user's words.
bool writePdf(const LaidOutSheet& sheet, const QString& path, QString* error = nullptr);

}  // namespace zachet::report
