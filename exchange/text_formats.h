// The text formats that GIFT and Moodle XML files mark their texts with, and the plain text a
// candidate reads from each: the test window shows text only.
//
//   GIFT        Moodle XML            read as
//   [moodle]    moodle_auto_format    the text as it stands (GIFT's default)
//   [plain]     plain_text            the text as it stands
//   [html]      html                  htmlToText
//   [markdown]  markdown              markdownToText
//
// A text that shows an image (an <img> or another media element, a Markdown image, a file of
// the Moodle course: @@PLUGINFILE@@) cannot be shown, and the reader refuses its question.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace zachet::exchange {

enum class TextFormat {
    Moodle,
    Plain,
    Html,
    Markdown
};

// "html" and the others of GIFT's brackets; nullopt for a name GIFT does not know.
std::optional<TextFormat> giftFormatNamed(QStringView name);
// The format attribute of Moodle XML; `fallback` for none or one it does not know.
TextFormat xmlFormatNamed(QStringView name, TextFormat fallback);

struct CandidateText {
    QString text;
    QString image;  // what shows an image ("<img>", "@@PLUGINFILE@@"); empty when none does
};
CandidateText candidateText(QString text, TextFormat format);

// HTML as a browser shows it, in plain text: tags removed; <br> a line break, the end of a
// paragraph, list item, table row, heading or other block (</p>, </li>, </div>, ...) a line
// break unless the line is empty already; comments, <script> and <style> dropped; character
// references decoded (named, decimal, hexadecimal); runs of white space one space, except in
// <pre>; no-break spaces plain spaces; both edges trimmed. `image` names the first media
// element (<img>, <svg>, <video>, ...) met, if any.
CandidateText htmlToText(QStringView html);
// Markdown with its markup characters removed: heading and quote marks, bullets, emphasis
// (*, _), code marks (`), a link's target (its text stays), backslash escapes; a line ending
// in two spaces keeps its line break, the other lines of a paragraph join with a space.
// `image` is set for a Markdown image (![...](...)).
CandidateText markdownToText(QStringView markdown);

// The code point of a named character reference of HTML 4 ("amp" is '&'); 0 for another name.
char32_t htmlEntity(QStringView name);

// The white space that Moodle trims from the edges of every text it reads from GIFT and Moodle
// XML (PHP's trim: space, tab, LF, CR, NUL, vertical tab).
bool isMoodleSpace(QChar c);
QStringView trimmedAsMoodle(QStringView text);
void trimAsMoodle(QString& text);  // in place, for a text too large to copy

}  // namespace zachet::exchange
