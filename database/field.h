// Field types and the fields of a view.
//
// A field is one column of a view's current row. Its value lives in the view's record buffer;
// the Field object knows its definition and converts between the stored value and texts:
//
//   type       stored as (QVariant)   empty means       taken as text
//   AutoInc    qint64                 not yet posted    digits
//   Integer    qint64                 never written     digits
//   Number     double                 never written     general numeric form
//   Text(n)    QString (<= n chars)   empty text        as stored
//   Memo       QString                empty text        as stored
//   Date       QDate                  never written     short date format
//
// Setting a field converts what the program gives it (setAsString, setValue) by the rules in
// conversion.h, which a query's conditions share; a value the field cannot take raises "Invalid
// value for field 'X'" and leaves the field as it was.
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace zachet::db {

class Dataset;

enum class FieldType {
    AutoInc,
    Integer,
    Number,
    Text,
    Memo,
    Date
};

// The family a view's field must share with the table's column: AutoInc and Integer are one.
enum class FieldKind {
    Integer,
    Number,
    Text,
    Memo,
    Date
};
FieldKind kindOf(FieldType type);
// The type's name in messages: "AutoInc", "Integer", "Float", "String", "Memo", "Date".
QString fieldTypeName(FieldType type);

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;             // Text: the most characters it holds; 0 for other types
    bool readOnly = false;    // never set through this view
    bool calculated = false;  // not stored; worked out by the view's calculation handler
};

class Field {
public:
    const QString& name() const { return m_def.name; }
    FieldType type() const { return m_def.type; }
    int size() const { return m_def.size; }
    bool isReadOnly() const { return m_def.readOnly; }
    bool isCalculated() const { return m_def.calculated; }
    const FieldDef& definition() const { return m_def; }
    Dataset& dataset() const { return *m_dataset; }

    bool isNull() const;
    QVariant value() const;       // a null QVariant when empty
    double asFloat() const;       // empty reads as 0
    QDate asDate() const;         // invalid when empty
    QString asString() const;     // the display text
    QString displayText() const;  // numbers in general numeric form, dates in short format

    // Set a field. The view must be in edit or insert mode (a calculated field may also be set
    // by the calculation handler). Texts: the first size() characters are stored. Numbers and
    // integers: the text is read as a decimal number of the user's locale. Dates: the text is
    // read in the short date format. The empty text clears a text or memo field; for a number
    // it is no number and is refused.
    void setAsString(const QString& text);
    // QString (as setAsString), double/int, QDate or QDateTime (the day alone is kept), or a
    // null QVariant, which empties the field.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }

private:
    friend class Dataset;
    Field(Dataset* dataset, int index, FieldDef def)
        : m_dataset(dataset), m_index(index), m_def(std::move(def)) {}

    // The value `v` converted for this field's type; refuses with "Invalid value for field".
    QVariant converted(const QVariant& v) const;

    Dataset* m_dataset;
    int m_index;  // position in the view's record buffer
    FieldDef m_def;
};

// The first `n` characters of `text`, never splitting a character in two.
QString leftCharacters(const QString& text, int n);

}  // namespace zachet::db
