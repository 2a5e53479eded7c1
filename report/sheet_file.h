// The file in which the preview keeps a prepared sheet, to show or print it again later.
//
// Layout (integers big-endian):
//
//   offset  size  contents
//   0       8     magic "ZQSHEET" followed by 0x1A
//   8       2     format version, now 2 (1 had no item fields after italic and no bar
//                 charts; it is still read); a reader refuses versions it does not know
//   10      2     zero
//   12      8     payload length in bytes
//   20      32    SHA-256 of the payload
//   52      ...   payload, a QDataStream (Qt 6.4 encoding):
//                   double page width, double page height (mm)
//                   quint32 page count, then per page:
//                     quint32 band count, per band: quint8 BandKind, double top (mm), qint32 row
//                     quint32 item count, per item: quint8 PlacedItem::Kind, double x, y, x2 (mm),
//                       qint32 pen width (px), QByteArray text (UTF-8),
//                       QByteArray font family (UTF-8), double point size, bool bold, bool italic,
//                       and from version 2: double width (mm), double y2 (mm),
//                       quint32 value count, that many doubles, quint32 mark count, that many
//                       doubles (mm)
//
// The checksum makes a truncated or damaged file fail as a whole before anything of it is used.
#pragma once

#include "report/sheet_layout.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace zachet::report {

inline constexpr char kSheetFileMagic[8] = {'Z', 'Q', 'S', 'H', 'E', 'E', 'T', '\x1a'};
inline constexpr quint16 kSheetFileVersion = 2;
inline constexpr quint16 kOldestSheetFileVersion = 1;
inline constexpr qsizetype kSheetFileHeaderSize = 52;

// The header of a file of `payload`, as laid out above.
QByteArray sheetFileHeader(const QByteArray& payload);

// Writes `sheet` to `path`, replacing the file only once the whole sheet is written. On failure
// returns false and leaves a message for the user in `error`.
bool saveSheet(const LaidOutSheet& sheet, const QString& path, QString* error);

// Reads a sheet written by saveSheet(). A file that is missing, of another kind, of an unknown
// version or damaged gives nullopt and a message for the user in `error`.
std::optional<LaidOutSheet> loadSheet(const QString& path, QString* error);

}  // namespace zachet::report
