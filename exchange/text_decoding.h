// How the bytes of a question file become text, and how text read from a file is shown in a
// message.
//
// A file is read as
//   - UTF-8, with or without a byte-order mark (EF BB BF);
//   - UTF-16 when it begins with a byte-order mark (FF FE little-endian, FE FF big-endian:
//     what Windows Notepad saves as "Unicode");
//   - Windows-1251 when it is not valid UTF-8, has no byte-order mark, and reads in that code
//     page as Cyrillic text (see looksLikeCp1251 in the source): an old Russian Windows file.
//     The reader then says so in DecodedText::note.
// Anything else is refused, naming the line of the first byte that is not text. A NUL is
// refused in every encoding: it is no text, and a database server cuts a text at it. Other
// control characters are kept as they are. Decoding never puts in a replacement character
// (U+FFFD) that the file did not hold.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace zachet::exchange {

struct DecodedText {
    QString text;
    QString note;     // one line when the file was not UTF-8 and was read as Windows-1251
    QString problem;  // "line 3: ..." when the bytes are refused; text is then empty
};

DecodedText decodeText(const QByteArray& bytes);
// The bytes read as Windows-1251 whatever they look like (a file that names its code page),
// refused only for a NUL or a byte the code page does not have.
DecodedText decodeCp1251(const QByteArray& bytes);

// Empty when `bytes` are valid UTF-8 (an optional byte-order mark included) without a NUL;
// else the problem decodeText would report for bytes that are no Windows-1251 text either.
QString utf8Problem(const QByteArray& bytes);
bool startsWithUtf16Mark(const QByteArray& bytes);

// `text` as a message may quote it: every character that does not print (controls, format
// characters, unpaired surrogates) written as \xHH or \u{HHHH}, so that a message never sends
// raw control bytes to a terminal.
QString shownText(QStringView text);

}  // namespace zachet::exchange
