// How values become texts and texts become values, the same for every view.
//
// Numbers are shown in the general numeric form: the shortest decimal form with at most 15
// significant digits, the locale's decimal separator, no thousands separators (37, 4,5, 0,1).
// Texts typed by a user are read as decimal numbers of the user's locale. Dates are shown in
// the process-wide short date format, which a program may set once at start-up.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

namespace zachet::db {

// The general numeric form of v under `locale` (the default locale when omitted).
QString generalNumberText(double v, const QLocale& locale = QLocale());

// Reads `text` as a decimal number written in `locale`: optional blanks around it, an optional
// sign, digits with at most one decimal separator of that locale, an optional exponent.
// Thousands separators, other separators and the empty text are not numbers.
std::optional<double> parseLocaleNumber(const QString& text, const QLocale& locale = QLocale());

// The short date format (Qt notation, "dd.MM.yyyy"); by default the locale's short format.
QString shortDateFormat();
void setShortDateFormat(const QString& qtFormat);
QString shortDateText(const QDate& date);

}  // namespace zachet::db
