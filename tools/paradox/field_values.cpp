/*
 * Turns the raw bytes of one record field into a QVariant, chosen by the field's type.
 * ValueReader::read undoes the stored number encoding with storedInteger or storedDouble, checks
 * the range and only then builds a date or time from it. Texts are cut or fetched from the memo
 * file first and then decoded with the table's code page. All-zero bytes give a null value, which
 * is why a real zero has to be stored differently.
 */
#include "tools/paradox/field_values.h"

#include "tools/paradox/code_page.h"
#include "tools/paradox/memo_file.h"

#include <QDateTime>
#include <algorithm>
#include <bit>
#include <cmath>

namespace zachet::paradox {

namespace {

constexpr qint64 kMsPerDay = 86'400'000;
constexpr qint64 kJulianDayBeforeYear1 = 1'721'425;  // day 1 (0001-01-01) is Julian day 1721426
constexpr qint64 kLastDay = 3'652'059;               // 9999-12-31

// Also true for a view without bytes, which keeps storedInteger from shifting by -1.
bool allZero(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

QDate dayToDate(qint64 day) { return QDate::fromJulianDay(day + kJulianDayBeforeYear1); }

}  // namespace

std::optional<qint64> storedInteger(QByteArrayView bytes) {
    if (allZero(bytes)) return std::nullopt;
    quint64 raw = 0;
    for (char c : bytes) raw = raw << 8 | quint8(c);
    const int bits = int(bytes.size()) * 8;
    // 7F FF shows the steps for two bytes: flipping the top bit gives FFFF, and the last line
    // computes 7FFF - 8000 (hex) = -1. 80 00 becomes 0 the same way.
    raw ^= quint64(1) << (bits - 1);  // the stored sign bit is flipped
    const quint64 sign = quint64(1) << (bits - 1);
    return qint64(raw ^ sign) - qint64(sign);  // sign-extend from `bits`
}

std::optional<double> storedDouble(QByteArrayView bytes) {
    if (allZero(bytes)) return std::nullopt;
    quint64 raw = 0;
    for (char c : bytes) raw = raw << 8 | quint8(c);
    constexpr quint64 kSign = quint64(1) << 63;
    // A set top bit marks a positive number, where only that bit was flipped; otherwise every bit
    // was. 1.0 is stored as BF F0 and six zero bytes, -1.0 as 40 0F and six FF bytes.
    raw = (raw & kSign) ? raw ^ kSign : ~raw;
    return std::bit_cast<double>(raw);
}

QVariant ValueReader::read(const ParadoxField& field, QByteArrayView bytes, int row) const {
    const auto what = [&] {
        return QStringLiteral("field '%1' of row %2").arg(field.name).arg(row);
    };
    const auto invalid = [&](const QString& problem) {
        return ParadoxError(QStringLiteral("%1: %2: %3").arg(fileName, what(), problem));
    };
    switch (field.type) {
        case FieldType::Alpha: {
            // The text ends at the first NUL, or fills the whole field when there is none. A field
            // that starts with NUL is empty, whatever follows.
            const qsizetype end = bytes.indexOf('\0');
            const QByteArrayView text = end < 0 ? bytes : bytes.first(end);
            return text.isEmpty() ? QVariant() : QVariant(this->text.decode(text));
        }
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc: {
            const std::optional<qint64> v = storedInteger(bytes);
            // The cast to int loses nothing for fields of two or four bytes.
            return v ? QVariant(int(*v)) : QVariant();
        }
        case FieldType::Number:
        case FieldType::Currency: {
            const std::optional<double> v = storedDouble(bytes);
            return v ? QVariant(*v) : QVariant();
        }
        case FieldType::Logical: {
            const quint8 b = quint8(bytes.at(0));
            if (b == 0) return {};
            // Zero has already been taken as empty, so false is the stored byte 0x80 and not 0.
            if (b != 0x80 && b != 0x81)
                throw invalid(QStringLiteral("invalid logical byte %1").arg(b));
            return QVariant(b == 0x81);
        }
        case FieldType::Date: {
            const std::optional<qint64> day = storedInteger(bytes);
            if (!day) return {};
            // Checked before the conversion so that dates stay within the years 1 to 9999. Day 1
            // becomes Julian day 1721426.
            if (*day < 1 || *day > kLastDay)
                throw invalid(QStringLiteral("day number %1 is no date").arg(*day));
            return QVariant(dayToDate(*day));
        }
        case FieldType::Time: {
            const std::optional<qint64> ms = storedInteger(bytes);
            if (!ms) return {};
            // Midnight is 0 ms, stored as 80 00 00 00, and so differs from an empty field. 86 400
            // 000 is already refused, being the next day.
            if (*ms < 0 || *ms >= kMsPerDay)
                throw invalid(QStringLiteral("%1 ms is no time of day").arg(*ms));
            return QVariant(QTime::fromMSecsSinceStartOfDay(int(*ms)));
        }
        case FieldType::Timestamp: {
            const std::optional<double> ms = storedDouble(bytes);
            if (!ms) return {};
            // The finite check has to be there because NaN compares false with both limits and
            // would pass them. The lower limit is one whole day because days count from 1.
            if (!std::isfinite(*ms) || *ms < kMsPerDay || *ms >= double(kLastDay + 1) * kMsPerDay)
                throw invalid(QStringLiteral("%1 ms is no timestamp").arg(*ms, 0, 'g', 17));
            // The quotient is the day number and the remainder the time of day: 129 600 000 ms
            // gives day 1 and 43 200 000 ms, which is 0001-01-01 12:00.
            const qint64 total = qint64(std::llround(*ms));
            return QVariant(QDateTime(dayToDate(total / kMsPerDay),
                                      QTime::fromMSecsSinceStartOfDay(int(total % kMsPerDay))));
        }
        case FieldType::Bytes: return allZero(bytes) ? QVariant() : QVariant(bytes.toByteArray());
        case FieldType::Memo:
        case FieldType::FormattedMemo: {
            // A table opened without a memo file can still be read as long as no memo field is
            // asked for; even a memo short enough to lie in the record needs the file object here.
            if (!memo) throw invalid(QStringLiteral("the table has no memo file"));
            const QByteArray stored = memo->read(bytes, what());
            if (stored.isEmpty()) return {};
            // A formatted memo has its text section taken out first, since its section table is
            // binary and must not reach the text decoder.
            const QByteArray text =
                field.type == FieldType::Memo
                    ? stored
                    : formattedMemoText(stored, QStringLiteral("%1: %2").arg(fileName, what()));
            return this->text.decode(text);
        }
        // These types leave the switch and end in the throw below, as does a type value outside
        // the enumeration.
        case FieldType::Blob:
        case FieldType::Ole:
        case FieldType::Graphic:
        case FieldType::Bcd: break;
    }
    throw ParadoxError(QStringLiteral("%1: field '%2' is of type %3 (code 0x%4), which this reader "
                                      "does not read")
                           .arg(fileName, field.name, fieldTypeName(field.type))
                           .arg(int(field.type), 2, 16, QLatin1Char('0')));
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new type; a value outside the enumeration gives "unknown".
QString fieldTypeName(FieldType type) {
    switch (type) {
        case FieldType::Alpha: return QStringLiteral("alpha");
        case FieldType::Date: return QStringLiteral("date");
        case FieldType::Short: return QStringLiteral("short");
        case FieldType::Long: return QStringLiteral("long");
        case FieldType::Currency: return QStringLiteral("currency");
        case FieldType::Number: return QStringLiteral("number");
        case FieldType::Logical: return QStringLiteral("logical");
        case FieldType::Memo: return QStringLiteral("memo");
        case FieldType::Blob: return QStringLiteral("blob");
        case FieldType::FormattedMemo: return QStringLiteral("formatted memo");
        case FieldType::Ole: return QStringLiteral("OLE");
        case FieldType::Graphic: return QStringLiteral("graphic");
        case FieldType::Time: return QStringLiteral("time");
        case FieldType::Timestamp: return QStringLiteral("timestamp");
        case FieldType::AutoInc: return QStringLiteral("autoincrement");
        case FieldType::Bcd: return QStringLiteral("BCD");
        case FieldType::Bytes: return QStringLiteral("bytes");
    }
    return QStringLiteral("unknown");
}

// True for the types whose record bytes end in a blob trailer. It does not mean that the value can
// be read: ValueReader::read refuses blob, OLE and graphic fields.
bool isMemoType(FieldType type) {
    switch (type) {
        case FieldType::Memo:
        case FieldType::Blob:
        case FieldType::FormattedMemo:
        case FieldType::Ole:
        case FieldType::Graphic: return true;
        default: return false;
    }
}

}  // namespace zachet::paradox
