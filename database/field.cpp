/*
 * Gives a view's fields their typed reading and writing. A Field holds no value of its own: reads
 * fetch it from the dataset's record buffer by index, and both setters end in
 * Dataset::setFieldValue(). Display texts are formed from the field's declared type at each call.
 */
#include "database/field.h"

#include "database/conversion.h"
#include "database/dataset.h"
#include "database/error.h"
#include "database/formats.h"

namespace zachet::db {

FieldKind kindOf(FieldType type) {
    switch (type) {
        case FieldType::AutoInc:
        case FieldType::Integer: return FieldKind::Integer;
        case FieldType::Number: return FieldKind::Number;
        case FieldType::Text: return FieldKind::Text;
        case FieldType::Memo: return FieldKind::Memo;
        case FieldType::Date: return FieldKind::Date;
    }
    return FieldKind::Text;
}

QString fieldTypeName(FieldType type) {
    switch (type) {
        case FieldType::AutoInc: return QStringLiteral("AutoInc");
        case FieldType::Integer: return QStringLiteral("Integer");
        case FieldType::Number: return QStringLiteral("Float");
        case FieldType::Text: return QStringLiteral("String");
        case FieldType::Memo: return QStringLiteral("Memo");
        case FieldType::Date: return QStringLiteral("Date");
    }
    return {};
}

QString leftCharacters(const QString& text, int n) {
    // size() counts UTF-16 units, never fewer than the characters, so a text this short needs no
    // cut.
    if (text.size() <= n) return text;
    // Cut on a character boundary: never leave half of a surrogate pair behind.
    int cut = 0;
    // Each pass takes one character, of one or two units. With n = 2, "a", a surrogate pair and
    // "b" make four units; the passes move cut to 1 and then 3, which keeps the pair whole.
    for (int chars = 0; chars < n && cut < text.size(); ++chars)
        cut += (text.at(cut).isHighSurrogate() && cut + 1 < text.size()) ? 2 : 1;
    return text.left(cut);
}

bool Field::isNull() const { return value().isNull(); }

QVariant Field::value() const { return m_dataset->bufferValue(m_index); }

double Field::asFloat() const {
    // Read where the value stands, without a copy: a calculated field sums fifty of these at
    // every change of its row.
    const QVariant* v = m_dataset->bufferSlot(m_index);
    // A missing slot and a null value both read as 0.
    return !v || v->isNull() ? 0.0 : v->toDouble();
}

QDate Field::asDate() const {
    const QVariant v = value();
    return v.isNull() ? QDate() : v.toDate();
}

QString Field::asString() const { return displayText(); }

QString Field::displayText() const {
    const QVariant v = value();
    // Without this test an empty number would show as "0", like a stored zero.
    if (v.isNull()) return QString();
    switch (m_def.type) {
        case FieldType::AutoInc:
        case FieldType::Integer: return QString::number(v.toLongLong());
        case FieldType::Number: return generalNumberText(v.toDouble());
        case FieldType::Date: return shortDateText(v.toDate());
        case FieldType::Text:
        case FieldType::Memo: return v.toString();
    }
    return v.toString();
}

QVariant Field::converted(const QVariant& v) const {
    // Stores nothing itself, so a refusal thrown here leaves the buffer untouched.
    const auto value = convertedValue(v, m_def.type, m_def.size, ConversionFor::Field);
    if (!value) throwFieldError(QString::fromLatin1(msg::kInvalidFieldValue).arg(name()));
    return *value;
}

// Wraps the text so that it takes the same path as every other value.
void Field::setAsString(const QString& text) { setValue(QVariant(text)); }

void Field::setValue(const QVariant& value) { m_dataset->setFieldValue(*this, value); }

}  // namespace zachet::db
