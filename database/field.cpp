#include "database/field.h"

#include "database/dataset.h"
#include "database/error.h"
#include "database/formats.h"

#include <QDateTime>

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
    if (text.size() <= n) return text;
    // Cut on a character boundary: never leave half of a surrogate pair behind.
    int cut = 0;
    for (int chars = 0; chars < n && cut < text.size(); ++chars)
        cut += (text.at(cut).isHighSurrogate() && cut + 1 < text.size()) ? 2 : 1;
    return text.left(cut);
}

bool Field::isNull() const { return value().isNull(); }

QVariant Field::value() const { return m_dataset->bufferValue(m_index); }

double Field::asFloat() const {
    const QVariant v = value();
    return v.isNull() ? 0.0 : v.toDouble();
}

QDate Field::asDate() const {
    const QVariant v = value();
    return v.isNull() ? QDate() : v.toDate();
}

QString Field::asString() const { return displayText(); }

QString Field::displayText() const {
    const QVariant v = value();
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
    const auto refuse = [this]() -> QVariant {
        throwFieldError(QString::fromLatin1(msg::kInvalidFieldValue).arg(name()));
    };
    if (!v.isValid()) return QVariant();
    const bool isText = v.typeId() == QMetaType::QString;
    switch (m_def.type) {
        case FieldType::Text:
        case FieldType::Memo: {
            QString t = v.toString();
            if (m_def.type == FieldType::Text && m_def.size > 0) t = leftCharacters(t, m_def.size);
            return t.isEmpty() ? QVariant() : QVariant(t);
        }
        case FieldType::Number: {
            if (isText) {
                const auto d = parseLocaleNumber(v.toString());
                return d ? QVariant(*d) : refuse();
            }
            bool ok = false;
            const double d = v.toDouble(&ok);
            return ok ? QVariant(d) : refuse();
        }
        case FieldType::AutoInc:
        case FieldType::Integer: {
            double d = 0;
            if (isText) {
                const auto p = parseLocaleNumber(v.toString());
                if (!p) return refuse();
                d = *p;
            } else {
                bool ok = false;
                d = v.toDouble(&ok);
                if (!ok) return refuse();
            }
            if (d != double(qint64(d))) return refuse();
            return QVariant(qint64(d));
        }
        case FieldType::Date: {
            if (isText) {
                const QString t = v.toString().trimmed();
                if (t.isEmpty()) return QVariant();
                const QDate d = QDate::fromString(t, shortDateFormat());
                return d.isValid() ? QVariant(d) : refuse();
            }
            if (v.typeId() == QMetaType::QDateTime) return QVariant(v.toDateTime().date());
            if (v.typeId() == QMetaType::QDate && v.toDate().isValid()) return v;
            return refuse();
        }
    }
    return refuse();
}

void Field::setAsString(const QString& text) { setValue(QVariant(text)); }

void Field::setValue(const QVariant& value) { m_dataset->setFieldValue(*this, value); }

}  // namespace zachet::db
