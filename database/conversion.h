// The one set of rules by which a value given to the engine becomes a value of a field type:
// a value set into a field (Field::setValue, setAsString) and a value a query's condition
// compares a column with (a WHERE literal or parameter) are converted here, and differ only
// where the table below says so.
//
//   type          given              for a field                      for a condition
//   Text, Memo    any value          its text; Text keeps its first   its text, whole (a cut text
//                                    `size` characters; the empty     would match rows it should
//                                    text is empty (null)             not); the empty text stays
//   Number        text               a decimal number of the user's locale (formats.h)
//                 other              the value as a number
//   Integer,      text or other      as Number, and it must be whole (a fraction is refused)
//   AutoInc
//   Date          text               the short date format (what a    yyyy-mm-dd (as a statement
//                                    user types); the empty text is   writes it), else the short
//                                    empty (null)                     date format; the empty text
//                                                                     is no date and is refused
//                 QDate, QDateTime   the day (an invalid date is refused)
//
// A null QVariant is the empty value for every type and for both uses. Anything else that is
// no value of the type is refused.
#pragma once

#include "database/field.h"

#include <QVariant>
#include <optional>

namespace zachet::db {

enum class ConversionFor {
    Field,
    Condition
};

// `given` as a value of `type` (Text: of at most `size` characters, 0 for no limit), by the
// rules above; nullopt when it is refused. The caller names what refused it.
std::optional<QVariant> convertedValue(const QVariant& given, FieldType type, int size,
                                       ConversionFor use);

}  // namespace zachet::db
