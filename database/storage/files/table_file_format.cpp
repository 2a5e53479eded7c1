/*
 * Translates between the engine's field types and the column types declared in a table file.
 * declaredType gives one spelling for each type, while fieldTypeOf also takes synonyms such as
 * INT, DOUBLE and CLOB and ignores case.
 */
#include "database/storage/files/table_file_format.h"

namespace zachet::db::table_file {

QString declaredType(FieldType type, int size) {
    switch (type) {
        case FieldType::AutoInc: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case FieldType::Integer: return QStringLiteral("INTEGER");
        case FieldType::Number: return QStringLiteral("REAL");
        case FieldType::Text: return QStringLiteral("VARCHAR(%1)").arg(size);
        case FieldType::Memo: return QStringLiteral("TEXT");
        case FieldType::Date: return QStringLiteral("DATE");
    }
    return {};
}

namespace {

// The n of a declared "CHAR(n)" or "VARCHAR(n)", blanks allowed before and inside the
// parentheses; nothing for any other text.
std::optional<int> characterCount(QStringView t) {
    // `t` is shortened from the front as its parts are recognised. "VARCHAR ( 30 )" loses VAR,
    // CHAR, the blank and the parenthesis, then gives 30.
    const auto skipBlanks = [&t] {
        while (!t.isEmpty() && (t.front() == u' ' || (t.front() >= u'\t' && t.front() <= u'\r')))
            t = t.mid(1);
    };
    if (t.startsWith(u"VAR")) t = t.mid(3);
    if (!t.startsWith(u"CHAR")) return std::nullopt;
    t = t.mid(4);
    skipBlanks();
    if (!t.startsWith(u'(')) return std::nullopt;
    t = t.mid(1);
    skipBlanks();
    qsizetype digits = 0;
    while (digits < t.size() && t[digits] >= u'0' && t[digits] <= u'9') ++digits;
    if (digits == 0) return std::nullopt;
    const QStringView number = t.first(digits);
    t = t.mid(digits);
    skipBlanks();
    // Nothing may follow the closing parenthesis, so "CHAR(30) X" is no character type.
    if (t != u")") return std::nullopt;
    return number.toInt();  // 0 beyond int's range
}

}  // namespace

std::optional<FieldType> fieldTypeOf(const QString& declared, bool isKey, int* size) {
    const QString t = declared.trimmed().toUpper();
    *size = 0;
    // Must come before the plain INTEGER test, which would otherwise make the key an ordinary
    // Integer.
    if (isKey && t == QStringLiteral("INTEGER")) return FieldType::AutoInc;
    if (t == QStringLiteral("INTEGER") || t == QStringLiteral("INT")) return FieldType::Integer;
    if (t == QStringLiteral("REAL") || t == QStringLiteral("DOUBLE") ||
        t == QStringLiteral("FLOAT"))
        return FieldType::Number;
    if (t == QStringLiteral("TEXT") || t == QStringLiteral("CLOB")) return FieldType::Memo;
    if (t == QStringLiteral("DATE")) return FieldType::Date;
    // `size` is set for Text only; for every other outcome it stays 0.
    if (const std::optional<int> count = characterCount(t)) {
        *size = *count;
        return FieldType::Text;
    }
    return std::nullopt;
}

}  // namespace zachet::db::table_file
