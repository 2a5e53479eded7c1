#include "database/formats.h"

#include <cmath>

namespace zachet::db {

namespace {

QString g_shortDateFormat;  // empty: the locale's own short format

}  // namespace

QString generalNumberText(double v, const QLocale& locale) {
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0) return QStringLiteral("0");
    // Fixed notation while the integer part has at most 15 digits and the value is not tiny;
    // scientific otherwise ("1,5E+20"), as a general format does.
    const double a = std::fabs(v);
    QString text;
    if (a >= 1e-5 && a < 1e15) {
        text = QString::number(v, 'f', std::max(0, 14 - int(std::floor(std::log10(a)))));
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0'))) text.chop(1);
            if (text.endsWith(QLatin1Char('.'))) text.chop(1);
        }
    } else {
        text = QString::number(v, 'E', 14);  // d.ddddddddddddddE+xx
        const int e = text.indexOf(QLatin1Char('E'));
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
        const QChar sign = exponent.at(0);
        exponent = exponent.mid(1);
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
        text = mantissa + QLatin1Char('E') + sign + exponent;
    }
    const QString sep = locale.decimalPoint();
    if (sep != QStringLiteral(".")) text.replace(QLatin1Char('.'), sep);
    return text;
}

std::optional<double> parseLocaleNumber(const QString& text, const QLocale& locale) {
    // By hand rather than with a regular expression: this runs on every answer a candidate
    // gives, and compiling a pattern each time cost more than the rest of the write.
    const QString t = text.trimmed();
    const QString sep = locale.decimalPoint();
    QByteArray c;  // the number in C notation
    c.reserve(t.size());
    int i = 0;
    const int n = int(t.size());
    auto digits = [&]() {
        int count = 0;
        for (; i < n && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'); ++i, ++count)
            c.append(char(t.at(i).unicode()));
        return count;
    };
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        c.append(char(t.at(i++).unicode()));
    int mantissa = digits();
    if (i < n && QStringView(t).mid(i).startsWith(sep)) {
        i += int(sep.size());
        c.append('.');
        mantissa += digits();
    }
    if (mantissa == 0) return std::nullopt;
    if (i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        c.append('e');
        ++i;
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            c.append(char(t.at(i++).unicode()));
        if (digits() == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    bool ok = false;
    const double v = c.toDouble(&ok);  // QByteArray reads the C locale
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString shortDateFormat() {
    return g_shortDateFormat.isEmpty() ? QLocale().dateFormat(QLocale::ShortFormat)
                                       : g_shortDateFormat;
}

void setShortDateFormat(const QString& qtFormat) { g_shortDateFormat = qtFormat; }

QString shortDateText(const QDate& date) {
    if (!date.isValid()) return QString();
    // The text depends on the date and the format alone (QDate writes names in the C locale).
    // A bound control shows the same day again after every change of its row, and reading the
    // format anew each time cost more than the rest of showing the row, so the last text is kept.
    thread_local struct {
        QDate date;
        QString format, text;
    } last;
    const QString format = shortDateFormat();
    if (date != last.date || format != last.format) last = {date, format, date.toString(format)};
    return last.text;
}

}  // namespace zachet::db
