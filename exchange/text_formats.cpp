// The formats of a question's texts turned into plain text. HTML and Markdown are read by small
// tokenizers of their own (not regular expressions): QtGui's HTML reader
// (QTextDocumentFragment) needs a QGuiApplication and so a display, which the admin tool does
// not have.

#include "exchange/text_formats.h"

#include <QList>
#include <array>

namespace zachet::exchange {

namespace {

// The mark Moodle puts in a question's text where the address of an attached file belongs.
const QString kPluginFile = QStringLiteral("@@PLUGINFILE@@");

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// Narrower than QChar::isDigit, which also takes the digits of other scripts.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHtmlSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// The comparison is exact, so `name` must come in small letters, as tagName makes it.
bool oneOf(QStringView name, std::initializer_list<const char16_t*> names) {
    for (const char16_t* n : names)
        if (name == QStringView(n)) return true;
    return false;
}

bool isBlock(QStringView tag) {
    return oneOf(tag, {u"address", u"article", u"aside", u"blockquote", u"caption",  u"center",
                       u"dd",      u"div",     u"dl",    u"dt",         u"fieldset", u"figcaption",
                       u"figure",  u"footer",  u"form",  u"h1",         u"h2",       u"h3",
                       u"h4",      u"h5",      u"h6",    u"header",     u"hr",       u"li",
                       u"main",    u"nav",     u"ol",    u"p",          u"pre",      u"section",
                       u"table",   u"tbody",   u"tfoot", u"thead",      u"tr",       u"ul"});
}
bool isMedia(QStringView tag) {
    return oneOf(tag, {u"img", u"image", u"svg", u"picture", u"video", u"audio", u"object",
                       u"embed", u"iframe", u"canvas", u"applet"});
}
// Elements whose content is no text a page shows.
bool isHidden(QStringView tag) {
    return oneOf(tag, {u"script", u"style", u"template", u"title", u"noscript"});
}

// What HTML makes of &#128; to &#159;: the characters of Windows-1252 at those bytes, as
// pages written on Windows meant them; 0 where that code page has none.
constexpr std::array<char16_t, 32> kWindows1252{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Gives -1 for a character that is no digit of the base, which ends the number being read.
int digitValue(QChar c, bool hexadecimal) {
    if (isAsciiDigit(c)) return c.unicode() - u'0';
    const char16_t lower = c.toLower().unicode();
    return hexadecimal && lower >= u'a' && lower <= u'f' ? lower - u'a' + 10 : -1;
}

// A character reference at `i` (on the '&'): its code point and length, or {0, 0} when the
// text there is none (it then stands as it is).
std::pair<char32_t, qsizetype> characterReference(QStringView s, qsizetype i) {
    qsizetype j = i + 1;
    if (j < s.size() && s.at(j) == u'#') {
        const bool hexadecimal = j + 1 < s.size() && (s.at(j + 1) == u'x' || s.at(j + 1) == u'X');
        j += hexadecimal ? 2 : 1;
        const qsizetype digits = j;
        char32_t code = 0;
        // At most eight digits are taken, so the value fits 32 bits even in hexadecimal
        // (FFFFFFFF).
        while (j < s.size() && j - digits < 8) {
            const int d = digitValue(s.at(j), hexadecimal);
            if (d < 0) break;
            code = code * (hexadecimal ? 16 : 10) + char32_t(d);
            ++j;
        }
        if (j == digits) return {0, 0};
        if (j < s.size() && s.at(j) == u';') ++j;
        // "&#151;" gives 0x97, entry 23 of the table, which is U+2014, the em dash. A 0 in the
        // table leaves the code as it was.
        if (code >= 0x80 && code <= 0x9F && kWindows1252[code - 0x80])
            code = kWindows1252[code - 0x80];
        // Refuses what is no character; the caller then keeps the '&' and what follows as plain
        // text.
        if (code == 0 || code > 0x10FFFF || QChar::isSurrogate(code)) return {0, 0};
        return {code, j - i};
    }
    while (j < s.size() && j - i <= 32 && (isAsciiLetter(s.at(j)) || isAsciiDigit(s.at(j)))) ++j;
    // A named reference needs a name and its ';', so "a&b" stays as written, while a numeric one
    // may lack the ';'.
    if (j == i + 1 || j >= s.size() || s.at(j) != u';') return {0, 0};
    // The name is passed without '&' and ';'; a 0 in answer counts as an unknown name.
    const char32_t code = htmlEntity(s.sliced(i + 1, j - i - 1));
    return code ? std::pair{code, j + 1 - i} : std::pair<char32_t, qsizetype>{0, 0};
}

// The text of an HTML fragment as it is built: white space collapsed as it comes, line breaks
// where blocks end.
class HtmlText {
public:
    void character(char32_t c) {
        if (m_pre > 0) {
            // HTML reads CR LF, and CR alone, as LF.
            if (!(c == U'\n' && m_afterCr)) append(c == U'\r' ? U'\n' : c);
            m_afterCr = c == U'\r';
        } else if (c < 0x80 && isHtmlSpace(QChar(c))) {
            // White space is only noted here and written as one space when the next visible
            // character comes, so a run of it collapses and none is left at the end.
            m_space = true;
        } else {
            // No space is written at the start of the text or of a line.
            if (m_space && !m_text.isEmpty() && !m_text.endsWith(u'\n')) m_text += u' ';
            m_space = false;
            // A no-break space becomes a plain one but skips the collapsing above, so several in a
            // row all stay.
            append(c == 0xA0 ? U' ' : c);
        }
    }
    void space() { m_space = true; }
    // Breaks the line unconditionally, so two <br> in a row leave an empty line; spaces before the
    // break are dropped.
    void lineBreak() {
        while (m_text.endsWith(u' ')) m_text.chop(1);
        m_text += u'\n';
        m_space = false;
    }
    // Breaks only a line that has text, so the end of one block and the start of the next make one
    // break: "<p>a</p><p>b</p>" gives "a", a line feed, "b".
    void blockBoundary() {
        if (!m_text.isEmpty() && !m_text.endsWith(u'\n')) lineBreak();
        m_space = false;
    }
    void enterPre() { ++m_pre; }
    // A stray </pre> must not take the depth below 0, or the next <pre> would not count.
    void leavePre() { m_pre = std::max(0, m_pre - 1); }
    bool inPre() const { return m_pre > 0; }
    QString finish() const { return m_text.trimmed(); }

private:
    void append(char32_t c) {
        if (QChar::requiresSurrogates(c)) {
            m_text += QChar(QChar::highSurrogate(c));
            m_text += QChar(QChar::lowSurrogate(c));
        } else {
            m_text += QChar(char16_t(c));
        }
    }

    QString m_text;
    // White space has been read but not yet written.
    bool m_space = false;
    // The last character inside <pre> was a CR, already written as LF, so an LF after it is
    // skipped.
    bool m_afterCr = false;
    // The depth of open <pre> elements; above 0, white space is kept as it is.
    int m_pre = 0;
};

// The end of the tag that begins at `i`: just past its '>', quoted attribute values skipped.
qsizetype tagEnd(QStringView s, qsizetype i) {
    // The quote that is open, or null outside quotes. It keeps the '>' in <img alt="a > b"> from
    // ending the tag.
    QChar quote;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    // A tag that is never closed takes the rest of the text.
    return s.size();
}

// Moves `i` past the name. Small letters let <BR> match the name tables, and digits are needed for
// h1 to h6.
QString tagName(QStringView s, qsizetype& i) {
    QString name;
    while (i < s.size() && (isAsciiLetter(s.at(i)) || isAsciiDigit(s.at(i))))
        name += s.at(i++).toLower();
    return name;
}

}  // namespace

// Names match exactly, letter case included. An unknown one gives nullopt, so the caller can tell
// it from a format.
std::optional<TextFormat> giftFormatNamed(QStringView name) {
    if (name == u"moodle") return TextFormat::Moodle;
    if (name == u"plain") return TextFormat::Plain;
    if (name == u"html") return TextFormat::Html;
    if (name == u"markdown") return TextFormat::Markdown;
    return std::nullopt;
}

// The same four formats under partly different names ("plain_text", "moodle_auto_format"); an
// unknown name gives `fallback`.
TextFormat xmlFormatNamed(QStringView name, TextFormat fallback) {
    if (name == u"moodle_auto_format") return TextFormat::Moodle;
    if (name == u"plain_text") return TextFormat::Plain;
    if (name == u"html") return TextFormat::Html;
    if (name == u"markdown") return TextFormat::Markdown;
    return fallback;
}

// Not the same set as isHtmlSpace: NUL and vertical tab belong here, form feed does not.
bool isMoodleSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\0' || c == u'\v';
}

// The result is a view into the characters of `text` and lives no longer than they do. Text of
// white space alone gives an empty view.
QStringView trimmedAsMoodle(QStringView text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isMoodleSpace(text.at(begin))) ++begin;
    while (end > begin && isMoodleSpace(text.at(end - 1))) --end;
    return text.sliced(begin, end - begin);
}

void trimAsMoodle(QString& text) {
    const QStringView trimmed = trimmedAsMoodle(text);
    // Measured before `text` changes, because `trimmed` points into it. The tail is cut first, as
    // its place is counted from the old start: for "  ab " front is 2, the cut at 4 leaves "  ab",
    // and removing 2 leaves "ab".
    const qsizetype front = trimmed.data() - text.constData();
    text.truncate(front + trimmed.size());
    text.remove(0, front);
}

CandidateText candidateText(QString text, TextFormat format) {
    // Looked for before the conversion, which drops tag attributes and link targets, the places
    // where the mark stands, and before the plain branch moves `text` away.
    const bool pluginFile = text.contains(kPluginFile);
    CandidateText read;
    switch (format) {
        case TextFormat::Html: read = htmlToText(text); break;
        case TextFormat::Markdown: read = markdownToText(text); break;
        case TextFormat::Moodle:
        case TextFormat::Plain: read.text = std::move(text); break;
    }
    // An image the reader found itself is named first; the bare mark is reported only when there
    // is none.
    if (read.image.isEmpty() && pluginFile) read.image = kPluginFile;
    return read;
}

CandidateText htmlToText(QStringView s) {
    HtmlText text;
    QString image;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s.at(i);
        if (c == u'&') {
            // A decoded character goes straight to the text, so "&lt;b&gt;" shows as "<b>" and is
            // not read as a tag.
            const auto [code, length] = characterReference(s, i);
            if (length > 0) {
                text.character(code);
                i += length;
                continue;
            }
        }
        // Also takes an '&' that begins no reference, which then stands for itself.
        if (c != u'<') {
            if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
                text.character(QChar::surrogateToUcs4(c, s.at(i + 1)));
                i += 2;
            } else {
                text.character(c.unicode());
                ++i;
            }
            continue;
        }
        const QStringView rest = s.sliced(i);
        if (rest.startsWith(u"<!--")) {
            // The search starts past the opening "<!--", and a comment without an end hides the
            // rest.
            const qsizetype end = s.indexOf(u"-->", i + 4);
            i = end < 0 ? s.size() : end + 3;
        } else if (rest.startsWith(u"<!") || rest.startsWith(u"<?") ||
                   (rest.startsWith(u"</") && (rest.size() < 3 || !isAsciiLetter(rest.at(2))))) {
            i = tagEnd(s, i + 2);  // a declaration, a processing instruction, a bogus end tag
        } else if (rest.size() > 1 && (isAsciiLetter(rest.at(1)) || rest.at(1) == u'/')) {
            const bool closing = rest.at(1) == u'/';
            qsizetype j = i + (closing ? 2 : 1);
            const QString name = tagName(s, j);
            i = tagEnd(s, j);
            // Only the first medium is reported, as its bare tag, such as "<img>".
            if (!closing && isMedia(name) && image.isEmpty()) image = u'<' + name + u'>';
            if (name == u"br") {
                text.lineBreak();
            } else if (name == u"td" || name == u"th") {
                // Cells are set apart by a space, not a line break: "<td>1</td><td>2</td>" gives
                // "1 2". The row's own tr makes the break.
                text.space();
            } else if (isBlock(name)) {
                // Comes before the change of <pre> depth, so the preformatted text starts on a
                // line of its own.
                text.blockBoundary();
                if (name == u"pre") {
                    if (closing) {
                        text.leavePre();
                    } else {
                        text.enterPre();
                        // The line break right after <pre> is dropped, as HTML does.
                        if (s.sliced(i).startsWith(u"\r\n"))
                            i += 2;
                        else if (i < s.size() && (s.at(i) == u'\n' || s.at(i) == u'\r'))
                            ++i;
                    }
                }
            } else if (!closing && isHidden(name)) {
                // The content is jumped over without being read as tags, since a script may hold
                // '<' and quotes. Without an end tag the rest of the text is hidden.
                const qsizetype end =
                    s.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
                i = end < 0 ? s.size() : tagEnd(s, end);
            }
        } else {
            // A '<' with no letter or '/' after it is text, as in "a < b".
            text.character(U'<');
            ++i;
        }
    }
    return {text.finish(), image};
}

namespace {

// Both tests are needed: Unicode files '$', '+', '<', '=', '>', '^', '`', '|' and '~' under
// symbols, not punctuation.
bool isAsciiPunctuation(QChar c) { return c.unicode() < 0x80 && (c.isPunct() || c.isSymbol()); }

// One line's inline Markdown: escapes, code spans, links and images, emphasis.
class MarkdownLine {
public:
    // `line` must outlive the object, which keeps only a view of it. `image` is shared with the
    // caller and with nested link texts, so the first image found anywhere wins.
    MarkdownLine(QStringView line, QString& image) : m_line(line), m_image(image) {}

    // scan cuts the line into pieces, and matchEmphasis then marks the delimiter runs that pair
    // up. Runs left unmarked are put out as ordinary characters.
    QString text() {
        scan();
        matchEmphasis();
        QString out;
        for (const Piece& p : m_pieces)
            if (!p.removed) out += p.text;
        return out;
    }

private:
    struct Piece {
        QString text;
        QChar delimiter;  // '*' or '_' for a run of them, else null
        // `removed` marks a run that proved to be emphasis and is left out of the text.
        bool canOpen = false, canClose = false, removed = false;
    };

    // Literal text joins the piece before it unless that is a delimiter run, which must stay a
    // piece of its own to be matched.
    void literal(const QString& text) {
        if (!m_pieces.isEmpty() && m_pieces.back().delimiter.isNull())
            m_pieces.back().text += text;
        else
            m_pieces.append({text, {}});
    }

    // The end of a bracketed "[...](...)" beginning at `open` (its '['), or -1.
    qsizetype linkEnd(qsizetype open, qsizetype& textEnd) const {
        // Brackets may nest: in "[a [b] c](u)" the depth goes 1, 2, 1, 0, so textEnd is 8 and the
        // result 12. textEnd has a meaning only when the result is not -1.
        int depth = 0;
        for (qsizetype j = open; j < m_line.size(); ++j) {
            const QChar c = m_line.at(j);
            if (c == u'\\') {
                // An escaped bracket does not count.
                ++j;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                if (j + 1 >= m_line.size() || m_line.at(j + 1) != u'(') return -1;
                const qsizetype close = m_line.indexOf(u')', j + 2);
                textEnd = j;
                return close < 0 ? -1 : close + 1;
            }
        }
        return -1;
    }

    void scan() {
        for (qsizetype i = 0; i < m_line.size();) {
            const QChar c = m_line.at(i);
            // A backslash before anything but ASCII punctuation stays in the text.
            if (c == u'\\' && i + 1 < m_line.size() && isAsciiPunctuation(m_line.at(i + 1))) {
                literal(m_line.at(i + 1));
                i += 2;
            } else if (c == u'`') {
                qsizetype run = i;
                while (run < m_line.size() && m_line.at(run) == u'`') ++run;
                // A code span ends at the next run as long as its opening one, so a shorter run
                // can stand inside: "``a`b``" gives "a`b". Escapes and emphasis are not read
                // within it.
                const QStringView ticks = m_line.sliced(i, run - i);
                const qsizetype close = m_line.indexOf(ticks, run);
                if (close < 0) {
                    // Without a closing run the backticks are ordinary text.
                    literal(ticks.toString());
                    i = run;
                } else {
                    literal(m_line.sliced(run, close - run).trimmed().toString());
                    i = close + ticks.size();
                }
            } else if (c == u'[' ||
                       (c == u'!' && i + 1 < m_line.size() && m_line.at(i + 1) == u'[')) {
                const qsizetype open = c == u'!' ? i + 1 : i;
                qsizetype textEnd = -1;
                const qsizetype end = linkEnd(open, textEnd);
                if (end < 0) {
                    // No full link begins here, so the '[' or '!' stands alone and scanning goes
                    // on right after it.
                    literal(c);
                    ++i;
                    continue;
                }
                if (c == u'!' && m_image.isEmpty())
                    m_image = m_line.sliced(i, end - i).left(40).toString();
                // The link text or image description is kept and the target dropped. A nested
                // reader handles its marks, so emphasis inside cannot pair with a run outside.
                literal(MarkdownLine(m_line.sliced(open + 1, textEnd - open - 1), m_image).text());
                i = end;
            } else if (c == u'*' || c == u'_') {
                qsizetype run = i;
                while (run < m_line.size() && m_line.at(run) == c) ++run;
                // The ends of the line count as spaces, so a run at the start can only open and
                // one at the end can only close.
                const QChar before = i > 0 ? m_line.at(i - 1) : QChar(u' ');
                const QChar after = run < m_line.size() ? m_line.at(run) : QChar(u' ');
                Piece p{m_line.sliced(i, run - i).toString(), c};
                // A run opens before a non-space and closes after one, so the star in "2 * 3" does
                // neither and stays. An underscore must also not touch a letter or digit on its
                // outer side, which keeps "snake_case" whole.
                p.canOpen = !after.isSpace() && (c == u'*' || !before.isLetterOrNumber());
                p.canClose = !before.isSpace() && (c == u'*' || !after.isLetterOrNumber());
                m_pieces.append(p);
                i = run;
            } else {
                literal(c);
                ++i;
            }
        }
    }

    // A closing run removes itself and the nearest open run of its character before it.
    void matchEmphasis() {
        QList<qsizetype> open;
        for (qsizetype k = 0; k < m_pieces.size(); ++k) {
            Piece& p = m_pieces[k];
            if (p.delimiter.isNull()) continue;
            // Closing is tried before opening. In "a*b*c" both runs can do either: the first finds
            // nothing to close and opens, the second closes it, leaving "abc".
            if (p.canClose) {
                qsizetype found = -1;
                for (qsizetype o = open.size() - 1; o >= 0; --o)
                    if (m_pieces[open[o]].delimiter == p.delimiter) {
                        found = o;
                        break;
                    }
                if (found >= 0) {
                    m_pieces[open[found]].removed = p.removed = true;
                    // Drops the matched run and those opened after it, which stay in the text: "*a
                    // _b*" gives "a _b".
                    open.resize(found);
                    continue;
                }
            }
            if (p.canOpen) open.append(k);
        }
    }

    QStringView m_line;
    QString& m_image;
    QList<Piece> m_pieces;
};

// A line of only three or more '-', '*' or '_' (spaces between): a rule, no text.
bool isRule(QStringView line) {
    // Null until the first mark is seen; after that all marks must be the same, so "-*-" is no
    // rule.
    QChar mark;
    int count = 0;
    for (const QChar c : line) {
        if (c == u' ') continue;
        if (c != u'-' && c != u'*' && c != u'_') return false;
        if (!mark.isNull() && c != mark) return false;
        mark = c;
        ++count;
    }
    return count >= 3;
}

// The line without its block marks (headings, quotes, bullets); `ownLine` is set when the line
// begins a block of its own (a heading or a list item) rather than going on with a paragraph,
// `heading` when nothing may follow it on its line.
QStringView blockContent(QStringView line, bool& ownLine, bool& heading) {
    // The result is a view into the caller's line. The two flags are only ever set to true here,
    // so the caller must start them at false.
    line = line.trimmed();
    while (line.startsWith(u'>')) line = line.sliced(1).trimmed();
    qsizetype hashes = 0;
    while (hashes < line.size() && line.at(hashes) == u'#') ++hashes;
    // One to six '#' and then a space or the end make a heading, so "#5" stays text. Closing marks
    // go too: "# Title ##" gives "Title".
    if (hashes > 0 && hashes <= 6 && (hashes == line.size() || line.at(hashes) == u' ')) {
        ownLine = heading = true;
        line = line.sliced(hashes).trimmed();
        while (line.endsWith(u'#')) line.chop(1);
        return line.trimmed();
    }
    if (line.size() > 1 && (line.at(0) == u'-' || line.at(0) == u'*' || line.at(0) == u'+') &&
        line.at(1) == u' ') {
        ownLine = true;
        return line.sliced(2).trimmed();
    }
    qsizetype digits = 0;
    while (digits < line.size() && isAsciiDigit(line.at(digits))) ++digits;
    // Needs a space after the '.' or ')', so "3.5" does not begin a list item.
    if (digits > 0 && digits + 1 < line.size() &&
        (line.at(digits) == u'.' || line.at(digits) == u')') && line.at(digits + 1) == u' ')
        ownLine = true;  // the number stays: a browser shows it
    return line;
}

}  // namespace

CandidateText markdownToText(QStringView markdown) {
    QString out, image;
    // Carried from line to line: whether the paragraph has ended, whether the last line asked for
    // a break after it, and whether a code fence is open.
    bool paragraphEnded = true, hardBreak = false, fenced = false;
    for (QStringView line : markdown.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.trimmed().startsWith(u"```") || line.trimmed().startsWith(u"~~~")) {
            fenced = !fenced;
            if (!out.isEmpty() && !out.endsWith(u'\n')) out += u'\n';
            paragraphEnded = true;
            continue;
        }
        if (fenced) {
            // Fenced lines are copied as they are, so '*', '_' and '#' in code survive.
            out += line;
            out += u'\n';
            continue;
        }
        // Tested before blockContent, which would take "* * *" for a list item.
        if (line.trimmed().isEmpty() || isRule(line)) {
            if (!out.isEmpty() && !out.endsWith(u'\n')) out += u'\n';
            paragraphEnded = true;
            continue;
        }
        bool ownLine = false, heading = false;
        const QStringView content = blockContent(line, ownLine, heading);
        // Looks at `line`, because blockContent has trimmed the two trailing spaces off `content`.
        const bool breakAfter = heading || line.endsWith(u"  ") || line.endsWith(u'\\');
        const QStringView body =
            line.endsWith(u'\\') && !line.endsWith(u"\\\\") ? content.chopped(1) : content;
        // Lines of one paragraph join with a space, so the lines "a", "b", "", "c" give "a b" and
        // "c" on two lines.
        if (!out.isEmpty() && !out.endsWith(u'\n'))
            out += (paragraphEnded || ownLine || hardBreak) ? u'\n' : u' ';
        out += MarkdownLine(body, image).text().trimmed();
        paragraphEnded = false;
        hardBreak = breakAfter;
    }
    return {out.trimmed(), image};
}

}  // namespace zachet::exchange
