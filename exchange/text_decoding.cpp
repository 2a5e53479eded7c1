/*
 * Turns the bytes of a file into text, or into a refusal that names a line. decodeText tries the
 * encodings in a fixed order: a UTF-16 mark decides at once, then the bytes are checked as strict
 * UTF-8, and only when that fails are they weighed as Windows-1251. For these last two the checks
 * run before the conversion, so the conversion meets only bytes it can map. A refusal fills
 * DecodedText::problem and leaves the text empty. shownText serves the other direction, making
 * text fit to quote in a message.
 */
#include "exchange/text_decoding.h"

#include <array>

namespace zachet::exchange {

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Windows-1251, bytes 0x80 to 0xFF; 0 for 0x98, which the code page leaves out.
constexpr std::array<char16_t, 128> kCp1251{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Gives 0 for byte 0x98 and for byte 0 alike, so a caller that must tell them apart tests for NUL
// first. Byte 0xC0 is entry 0x40 of the table, U+0410.
char16_t cp1251(uchar byte) { return byte < 0x80 ? byte : kCp1251[byte - 0x80]; }
bool isCyrillic(char16_t c) { return c >= 0x0400 && c <= 0x04FF; }
// Setting bit 0x20 folds a capital to its small letter ('A', 0x41, to 0x61); bytes from 0x80 up
// stay above 'z' and so are no letters here.
bool isLatin(uchar c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// "0A", "200E": as messages write a byte or a character.
QString hex(uint value, int width) {
    // A value longer than `width` is kept whole: 0x1F600 at width 4 gives "1F600".
    return QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

// Lines count from 1, and a line feed belongs to the line it ends. `offset` must lie within the
// bytes.
qsizetype lineAt(const QByteArray& bytes, qsizetype offset) {
    return QByteArrayView(bytes).first(offset).count('\n') + 1;
}

QString nulProblem(qsizetype line) {
    return QStringLiteral(
               "line %1: a NUL byte; a question file is text (UTF-8, or UTF-16 with a "
               "byte-order mark)")
        .arg(line);
}

// The offset of the first byte that does not begin a well-formed UTF-8 character (overlong
// forms, surrogates and values past U+10FFFF included), or -1.
qsizetype firstBadUtf8(QByteArrayView bytes) {
    const auto* s = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    // The bound is tested first, so a character cut short by the end of the bytes counts as
    // malformed. `low` and `high` narrow the range where the lead byte demands it.
    auto continuation = [&](qsizetype i, uchar low = 0x80, uchar high = 0xBF) {
        return i < n && s[i] >= low && s[i] <= high;
    };
    for (qsizetype i = 0; i < n;) {
        // The lead byte sets the length. C0 and C1 could begin only overlong forms, F5 and up only
        // values past U+10FFFF, and 80 to BF only continue a character, so these fall to the last
        // branch.
        const uchar b = s[i];
        if (b < 0x80) {
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (!continuation(i + 1)) return i;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // After E0, a second byte below A0 would be an overlong form of a value under U+0800;
            // after ED, one above 9F would make a surrogate.
            const uchar low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
            if (!continuation(i + 1, low, high) || !continuation(i + 2)) return i;
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // After F0, a second byte below 90 would be an overlong form of a value under U+10000;
            // after F4, one above 8F would pass U+10FFFF.
            const uchar low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
            if (!continuation(i + 1, low, high) || !continuation(i + 2) || !continuation(i + 3))
                return i;
            i += 4;
        } else {
            return i;
        }
    }
    return -1;
}

// Whether bytes that are not UTF-8 are a Cyrillic text in Windows-1251: every byte is in the
// code page, no control character but tab, line feed, form feed and carriage return, at least
// four in five of the bytes above 0x7F are Cyrillic letters, and at least four in five of those
// letters stand in words without Latin letters. A Western file read in this code page fails
// the last test: its accented letters would become Cyrillic letters inside Latin words.
bool looksLikeCp1251(QByteArrayView bytes) {
    // `mixed` counts the Cyrillic letters in words that also hold a Latin one. The Western bytes
    // of "café" end in E9, which reads here as a Cyrillic letter: high, cyrillic and mixed are all
    // 1, and the last test fails as 5 > 1.
    qsizetype high = 0, cyrillic = 0, mixed = 0;
    qsizetype wordCyrillic = 0;
    bool wordLatin = false;
    auto endWord = [&] {
        if (wordLatin) mixed += wordCyrillic;
        wordCyrillic = 0;
        wordLatin = false;
    };
    for (const char ch : bytes) {
        const auto b = uchar(ch);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\f' && b != '\r') return false;
        if (b < 0x80) {
            if (isLatin(b))
                wordLatin = true;
            else
                endWord();
            continue;
        }
        const char16_t c = cp1251(b);
        if (c == 0) return false;
        ++high;
        if (isCyrillic(c)) {
            ++cyrillic;
            ++wordCyrillic;
        } else {
            endWord();
        }
    }
    // The last word may have no separator after it; its letters would otherwise be missing from
    // `mixed`.
    endWord();
    // Whole-number forms of the two shares: with 10 high bytes, 8 Cyrillic letters pass (40 >= 40)
    // and 7 do not (35 < 40).
    return high > 0 && cyrillic * 5 >= high * 4 && mixed * 5 <= cyrillic;
}

QString cp1251Text(QByteArrayView bytes) {
    // Each byte becomes exactly one UTF-16 unit, so the size is known beforehand. Callers rule out
    // NUL and 0x98 first, as both would come out as U+0000.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char ch : bytes) *out++ = QChar(cp1251(uchar(ch)));
    return text;
}

DecodedText decodeUtf16(const QByteArray& bytes) {
    // Needs the two bytes of the mark to be there, which decodeText makes sure of through
    // startsWithUtf16Mark.
    const bool bigEndian = uchar(bytes.at(0)) == 0xFE;
    // The mark is left out and an odd last byte is dropped: 7 bytes give 2 units, and the byte
    // left over is refused at the end.
    const qsizetype units = (bytes.size() - 2) / 2;
    const auto* s = reinterpret_cast<const uchar*>(bytes.constData()) + 2;
    QString text(units, Qt::Uninitialized);
    QChar* out = text.data();
    qsizetype line = 1;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t c = bigEndian ? char16_t(s[2 * i] << 8 | s[2 * i + 1])
                                     : char16_t(s[2 * i + 1] << 8 | s[2 * i]);
        out[i] = QChar(c);
        if (c == u'\n') ++line;
        if (c == 0) return {{}, {}, nulProblem(line)};
    }
    for (qsizetype i = 0; i < units; ++i) {
        const QChar c = out[i];
        // A low surrogate met here has no partner, since the loop steps over the second half of
        // each good pair.
        const bool paired = c.isHighSurrogate() ? i + 1 < units && out[i + 1].isLowSurrogate()
                                                : !c.isLowSurrogate();
        if (!paired)
            return {{},
                    {},
                    QStringLiteral("line %1: a broken UTF-16 character (an unpaired surrogate)")
                        .arg(QStringView(out, i).count(u'\n') + 1)};
        if (c.isHighSurrogate()) ++i;
    }
    // After the first loop `line` is the number of the last line, which is where the half
    // character stands.
    if (bytes.size() % 2)
        return {
            {}, {}, QStringLiteral("line %1: the file ends in half a UTF-16 character").arg(line)};
    return {text, {}, {}};
}

}  // namespace

bool startsWithUtf16Mark(const QByteArray& bytes) {
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

QString utf8Problem(const QByteArray& bytes) {
    // NUL is well-formed UTF-8, so firstBadUtf8 passes it and it needs a search of its own.
    // Whichever of the two faults comes first in the file is reported.
    const qsizetype nul = bytes.indexOf('\0');
    const qsizetype bad = firstBadUtf8(bytes);
    if (nul >= 0 && (bad < 0 || nul < bad)) return nulProblem(lineAt(bytes, nul));
    if (bad < 0) return {};
    return QStringLiteral(
               "line %1: byte 0x%2 is not UTF-8, and the file is no Windows-1251 Cyrillic text "
               "either; save it as UTF-8")
        .arg(lineAt(bytes, bad))
        .arg(hex(uchar(bytes.at(bad)), 2));
}

DecodedText decodeCp1251(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = uchar(bytes.at(i));
        // Tested before the table, where byte 0 also gives 0 and would be reported as 0x98.
        if (b == 0) return {{}, {}, nulProblem(lineAt(bytes, i))};
        if (cp1251(b) == 0)
            return {{},
                    {},
                    QStringLiteral("line %1: byte 0x98 is not in the Windows-1251 code page")
                        .arg(lineAt(bytes, i))};
    }
    return {cp1251Text(bytes), {}, {}};
}

DecodedText decodeText(const QByteArray& bytes) {
    if (startsWithUtf16Mark(bytes)) return decodeUtf16(bytes);
    const QString problem = utf8Problem(bytes);
    if (problem.isEmpty()) {
        const QByteArrayView body =
            bytes.startsWith(kUtf8Mark) ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
        // Each byte has passed firstBadUtf8, so the conversion has nothing to replace with U+FFFD.
        return {QString::fromUtf8(body), {}, {}};
    }
    // `problem` may name a bad byte that stands before the NUL. The NUL is reported instead, since
    // it rules out every encoding, Windows-1251 included.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        return {{}, {}, nulProblem(lineAt(bytes, nul))};
    // A file that says it is UTF-8 is no Windows-1251 file.
    if (bytes.startsWith(kUtf8Mark) || !looksLikeCp1251(bytes)) return {{}, {}, problem};
    return {cp1251Text(bytes),
            QStringLiteral("the file is not UTF-8; it was read as Windows-1251 (Cyrillic)"),
            {}};
}

QString shownText(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype start = i;
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        // Joins a pair into one code point and steps over its second half; a lone surrogate keeps
        // its own value and is escaped below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i));
        if (code == U' ' || (!QChar::isSurrogate(code) && QChar::isPrint(code)))
            shown += text.sliced(start, i - start + 1);
        else if (code < 0x100)
            shown += QStringLiteral("\\x") + hex(code, 2);
        else
            shown += QStringLiteral("\\u{") + hex(code, 4) + QLatin1Char('}');
    }
    return shown;
}

}  // namespace zachet::exchange
