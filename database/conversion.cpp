// The conversion rules drawn in conversion.h.
#include "database/conversion.h"

#include "database/formats.h"

#include <QDateTime>

namespace zachet::db {

namespace {

// Text is read in the locale's number format. Other types use QVariant's own conversion, whose ok
// flag turns a value that is no number into a refusal instead of a 0.
std::optional<double> numberOf(const QVariant& given) {
    if (given.typeId() == QMetaType::QString) return parseLocaleNumber(given.toString());
    bool ok = false;
    const double d = given.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<QVariant> dateOf(const QVariant& given, ConversionFor use) {
    if (given.typeId() == QMetaType::QDateTime) return QVariant(given.toDateTime().date());
    if (given.typeId() == QMetaType::QDate)
        return given.toDate().isValid() ? std::optional<QVariant>(given) : std::nullopt;
    if (given.typeId() != QMetaType::QString) return std::nullopt;
    const QString text = given.toString().trimmed();
    // Clearing a date field succeeds with an optional that holds a null QVariant. A condition
    // would have no date to compare with, so it gets nullopt.
    if (text.isEmpty())
        return use == ConversionFor::Field ? std::optional<QVariant>(QVariant()) : std::nullopt;
    QDate d;
    if (use == ConversionFor::Condition) d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid()) d = QDate::fromString(text, shortDateFormat());
    return d.isValid() ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
}

}  // namespace

std::optional<QVariant> convertedValue(const QVariant& given, FieldType type, int size,
                                       ConversionFor use) {
    // An empty value counts as success: the optional is set and holds a null QVariant. Callers
    // must therefore test the optional for refusal and the QVariant for emptiness.
    if (!given.isValid()) return QVariant();
    switch (type) {
        case FieldType::Text:
        case FieldType::Memo: {
            QString t = given.toString();
            if (use == ConversionFor::Condition) return QVariant(t);
            if (type == FieldType::Text && size > 0) t = leftCharacters(t, size);
            return t.isEmpty() ? QVariant() : QVariant(t);
        }
        case FieldType::Number: {
            const auto d = numberOf(given);
            return d ? std::optional<QVariant>(QVariant(*d)) : std::nullopt;
        }
        case FieldType::AutoInc:
        case FieldType::Integer: {
            const auto d = numberOf(given);
            // The round trip through qint64 drops a fraction: 2.5 comes back as 2.0, differs and
            // is refused, while 7.0 comes back equal and is kept as the integer 7.
            if (!d || *d != double(qint64(*d))) return std::nullopt;
            return QVariant(qint64(*d));
        }
        case FieldType::Date: return dateOf(given, use);
    }
    return std::nullopt;
}

}  // namespace zachet::db
