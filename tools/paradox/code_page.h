// The code page of a Paradox table's texts, and their conversion to Unicode.
//
// Paradox headers name a DOS or Windows code page by number (866, 1251, 1252, ...). The
// conversion is Qt's QStringDecoder, which Debian's Qt builds on ICU and so knows every one of
// them. Bytes the code page does not define become U+FFFD.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace zachet::paradox {

// The converter's name for a code page given as the user writes it: "cp1251", "1251",
// "windows-1251", "win1251", "cp866", "IBM866", "koi8-r" ... Numbers 874 and 1250..1258 are
// Windows code pages, other numbers IBM (DOS) ones. Returns an empty string when the name is
// empty.
QString converterName(const QString& codePage);
QString converterName(int codePage);

class TextDecoder {
public:
    // Throws ParadoxError when the system has no converter of that name.
    explicit TextDecoder(const QString& converterName);
    TextDecoder(const TextDecoder& other) : TextDecoder(other.m_name) {}
    TextDecoder& operator=(const TextDecoder&) = delete;

    const QString& name() const { return m_name; }
    QString decode(QByteArrayView bytes) const;

private:
    QString m_name;
    mutable QStringDecoder m_decoder;
};

}  // namespace zachet::paradox
