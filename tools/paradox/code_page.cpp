/*
 * Turns a code page as a number or as text into a converter name, and decodes bytes with that
 * converter.
 */
#include "tools/paradox/code_page.h"

#include "tools/paradox/paradox_error.h"

#include <QRegularExpression>

namespace zachet::paradox {

// 1251 gives "windows-1251", 866 gives "IBM866".
QString converterName(int codePage) {
    const bool windows = codePage == 874 || (codePage >= 1250 && codePage <= 1258);
    return (windows ? QStringLiteral("windows-%1") : QStringLiteral("IBM%1")).arg(codePage);
}

// A bare number or one with a listed prefix goes through the numeric overload; other names, such
// as "koi8-r", pass through with only the outer spaces removed.
QString converterName(const QString& codePage) {
    static const QRegularExpression numbered(QStringLiteral("^(?:cp|windows-?|win|ibm)?(\\d+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = codePage.trimmed();
    const QRegularExpressionMatch m = numbered.match(trimmed);
    return m.hasMatch() ? converterName(m.captured(1).toInt()) : trimmed;
}

// Stateless, so a character cut off at the end of one text does not affect the next.
TextDecoder::TextDecoder(const QString& converterName)
    : m_name(converterName),
      m_decoder(converterName.toLatin1().constData(), QStringConverter::Flag::Stateless) {
    if (converterName.isEmpty() || !m_decoder.isValid())
        throw ParadoxError(QStringLiteral("unknown code page '%1'").arg(converterName));
}

QString TextDecoder::decode(QByteArrayView bytes) const { return m_decoder.decode(bytes); }

}  // namespace zachet::paradox
