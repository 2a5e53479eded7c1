/*
 * Writes a laid-out sheet to a binary file and reads it back. Saving encodes the sheet into a
 * payload in memory, puts a header with version, length and SHA-256 digest before it, and replaces
 * the target file in one step. Loading goes the other way and tests the header, the length and the
 * digest before it decodes anything, so decodePayload() sees only bytes that match their digest.
 * The encoder and the decoder must agree field by field, as the stream carries no names or type
 * tags.
 */
#include "report/sheet_file.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace zachet::report {

namespace {

// The length of a SHA-256 digest in bytes; loadSheet() takes this many from the end of the header.
constexpr qsizetype kDigestSize = 32;
// Far above any sheet (10,000 rows take about 2 MB) and low enough to refuse a wrong file
// before reading it all into memory.
constexpr qint64 kMaxPayloadBytes = qint64(512) * 1024 * 1024;
// Counts read from a file are held against these limits before they drive a loop, so a wild count
// is refused at once.
constexpr quint32 kMaxPages = 1'000'000;
constexpr quint32 kMaxPerPage = 1'000'000;
// Pinned so that a later Qt, with another default stream format, still reads and writes the same
// bytes.
constexpr auto kStreamVersion = QDataStream::Qt_6_4;

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// The count goes first as 32 bits, then 8 bytes per number: three numbers take 4 + 24 = 28 bytes.
void writeNumbers(QDataStream& out, const QVector<double>& numbers) {
    out << quint32(numbers.size());
    for (const double v : numbers) out << v;
}

// Reads what writeNumbers() wrote, refusing more than a page may hold before allocating.
bool readNumbers(QDataStream& in, QVector<double>& numbers) {
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > kMaxPerPage) return false;
    numbers.clear();
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        double v = 0;
        in >> v;
        numbers.append(v);
    }
    return in.status() == QDataStream::Ok;
}

// The order and width of every value here are the file format. A change needs a new version number
// and a matching branch in decodePayload(), or files already saved stop loading.
QByteArray encodePayload(const LaidOutSheet& sheet) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << sheet.pageWidthMm << sheet.pageHeightMm << quint32(sheet.pages.size());
    for (const LaidOutPage& page : sheet.pages) {
        out << quint32(page.bands.size());
        // Kinds are stored as their enumerator numbers, Title 0 to Summary 3, so reordering
        // BandKind would change the meaning of saved files.
        for (const PlacedBand& band : page.bands)
            out << quint8(band.kind) << band.topMm << qint32(band.row);
        out << quint32(page.items.size());
        for (const PlacedItem& item : page.items) {
            out << quint8(item.kind) << item.xMm << item.yMm << item.x2Mm << qint32(item.penWidthPx)
                << item.text.toUtf8() << item.font.family.toUtf8() << item.font.pointSize
                << item.font.bold << item.font.italic << item.widthMm << item.y2Mm;
            writeNumbers(out, item.values);
            writeNumbers(out, item.marks);
        }
    }
    return payload;
}

// Reads what encodePayload() wrote in format `version`; nullopt when the stream runs short or
// holds values no sheet has.
std::optional<LaidOutSheet> decodePayload(const QByteArray& payload, quint16 version) {
    // Bars exist from version 2 on; in a version 1 file the highest kind accepted is Rule.
    const auto lastKind = version >= 2 ? PlacedItem::Kind::Bars : PlacedItem::Kind::Rule;
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    LaidOutSheet sheet;
    quint32 pageCount = 0;
    in >> sheet.pageWidthMm >> sheet.pageHeightMm >> pageCount;
    if (in.status() != QDataStream::Ok || pageCount > kMaxPages) return std::nullopt;
    for (quint32 p = 0; p < pageCount; ++p) {
        LaidOutPage page;
        quint32 bandCount = 0;
        in >> bandCount;
        if (in.status() != QDataStream::Ok || bandCount > kMaxPerPage) return std::nullopt;
        for (quint32 b = 0; b < bandCount; ++b) {
            quint8 kind = 0;
            qint32 row = 0;
            PlacedBand band;
            in >> kind >> band.topMm >> row;
            // Checked before the cast, so that 4 or more never becomes a BandKind. A stream that
            // runs short is caught after the loop, because QDataStream keeps its error status.
            if (kind > quint8(BandKind::Summary)) return std::nullopt;
            band.kind = BandKind(kind);
            band.row = row;
            page.bands.append(band);
        }
        quint32 itemCount = 0;
        in >> itemCount;
        if (in.status() != QDataStream::Ok || itemCount > kMaxPerPage) return std::nullopt;
        for (quint32 i = 0; i < itemCount; ++i) {
            quint8 kind = 0;
            qint32 pen = 0;
            QByteArray text, family;
            PlacedItem item;
            in >> kind >> item.xMm >> item.yMm >> item.x2Mm >> pen >> text >> family >>
                item.font.pointSize >> item.font.bold >> item.font.italic;
            // Version 1 items end at the italic flag. Reading further would eat into the next
            // item, so these members keep their initial values.
            if (version >= 2) {
                in >> item.widthMm >> item.y2Mm;
                if (!readNumbers(in, item.values) || !readNumbers(in, item.marks))
                    return std::nullopt;
            }
            if (kind > quint8(lastKind)) return std::nullopt;
            item.kind = PlacedItem::Kind(kind);
            item.penWidthPx = pen;
            item.text = QString::fromUtf8(text);
            item.font.family = QString::fromUtf8(family);
            page.items.append(item);
        }
        if (in.status() != QDataStream::Ok) return std::nullopt;
        sheet.pages.append(page);
    }
    // Bytes left over mean that the layout was misread, so they are refused just like a short
    // stream.
    if (in.status() != QDataStream::Ok || !in.atEnd()) return std::nullopt;
    return sheet;
}

}  // namespace

QByteArray sheetFileHeader(const QByteArray& payload) {
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // Written raw, without the length prefix that the stream operator would add, so the file
    // starts with the magic itself.
    out.writeRawData(kSheetFileMagic, sizeof kSheetFileMagic);
    out << kSheetFileVersion << quint16(0) << quint64(payload.size());
    const QByteArray digest = QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
    out.writeRawData(digest.constData(), int(digest.size()));
    return header;
}

bool saveSheet(const LaidOutSheet& sheet, const QString& path, QString* error) {
    const QByteArray payload = encodePayload(sheet);
    const QByteArray header = sheetFileHeader(payload);
    // QSaveFile writes to a temporary file and puts it in place on commit(). If any step fails,
    // commit() is not reached or fails, and a file already at the path stays as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(header) == header.size() &&
        file.write(payload) == payload.size() && file.commit()) {
        return true;
    }
    setError(
        error,
        QStringLiteral("Не удалось сохранить файл «%1»: %2").arg(shown(path), file.errorString()));
    return false;
}

std::optional<LaidOutSheet> loadSheet(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Не удалось открыть файл «%1»: %2")
                            .arg(shown(path), file.errorString()));
        return std::nullopt;
    }
    const QString notASheet =
        QStringLiteral("Файл «%1» не является сохранённой ведомостью.").arg(shown(path));
    const QByteArray header = file.read(kSheetFileHeaderSize);
    // A file without the magic is reported as not being a sheet; one that has it but ends inside
    // the header is reported as damaged.
    if (header.size() < qsizetype(sizeof kSheetFileMagic) ||
        !header.startsWith(QByteArray(kSheetFileMagic, sizeof kSheetFileMagic))) {
        setError(error, notASheet);
        return std::nullopt;
    }
    const QString damaged = QStringLiteral("Файл ведомости «%1» повреждён.").arg(shown(path));
    if (header.size() < kSheetFileHeaderSize) {
        setError(error, damaged);
        return std::nullopt;
    }
    QDataStream in(header);
    in.skipRawData(sizeof kSheetFileMagic);
    quint16 version = 0, reserved = 0;
    // The reserved field is read only to reach the length; its value is not checked.
    quint64 length = 0;
    in >> version >> reserved >> length;
    if (version < kOldestSheetFileVersion || version > kSheetFileVersion) {
        setError(error,
                 QStringLiteral("Файл ведомости «%1» записан в неизвестном формате (версия %2).")
                     .arg(shown(path))
                     .arg(version));
        return std::nullopt;
    }
    // Both tests come before the payload is read. The length must match exactly: one byte missing
    // or added after the payload is enough to refuse the file.
    if (length > quint64(kMaxPayloadBytes) ||
        quint64(file.size() - kSheetFileHeaderSize) != length) {
        setError(error, damaged);
        return std::nullopt;
    }
    const QByteArray payload = file.read(qint64(length));
    const QByteArray digest = header.right(kDigestSize);
    std::optional<LaidOutSheet> sheet;
    // The size is compared again because read() can return less than was asked for.
    if (quint64(payload.size()) == length &&
        QCryptographicHash::hash(payload, QCryptographicHash::Sha256) == digest) {
        sheet = decodePayload(payload, version);
    }
    // A short read, a wrong digest and an undecodable payload all end in this one message; on
    // success the error text is left untouched.
    if (!sheet) setError(error, damaged);
    return sheet;
}

}  // namespace zachet::report
