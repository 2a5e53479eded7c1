// The local-SQL parser: a tokenizer and a recursive-descent parser for the one SELECT form in
// local_sql.h.
//
// The tokenizer never throws. A lexical fault (an unterminated quote, a ':' without a name)
// becomes an Invalid token carrying its message, so that parseSelect reports faults in the order
// they stand in the text and parameterNames can read past them. Every message names what was
// expected, what was found and the line, counted from 1 at the start of the text.
#include "database/sql/local_sql.h"

#include "database/error.h"

#include <QSet>

namespace zachet::db::sql {
namespace {

enum class TokenKind {
    Word,        // a bare identifier or keyword
    QuotedName,  // "name"; text is the name without quotes
    Number,      // text is the digits as written
    String,      // 'text'; text is the value without quotes
    Parameter,   // :name; text is the name
    Symbol,      // punctuation, an operator, or any other single character
    Invalid,     // a lexical fault; text is the complete message
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    QString text;
    QString raw;  // as written, for messages
    int line = 1;
    qsizetype start = 0;  // offsets into the text, to tell "test.DB" from "test . DB"
    qsizetype end = 0;
};

QString invalidStatement(const QString& detail, int line) {
    // One arg() call: a '%1' inside the quoted text must not be taken for a marker.
    return QStringLiteral("Invalid SQL statement: %1 (line %2)").arg(detail, QString::number(line));
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The index of the quote that closes the one at `open` (a doubled quote stands for one quote
// inside), or -1 when the text ends first.
qsizetype closingQuote(const QString& text, qsizetype open) {
    const QChar quote = text[open];
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] != quote) continue;
        if (i + 1 < text.size() && text[i + 1] == quote) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

// How a single character is named in a message about what was found instead of a name.
QString describeCharacter(const QString& text, qsizetype at) {
    if (at >= text.size()) return QStringLiteral("the end of the text");
    if (text[at] == u'\n' || text[at] == u'\r') return QStringLiteral("a line break");
    if (text[at].isSpace()) return QStringLiteral("a blank");
    return QStringLiteral("'%1'").arg(text[at]);
}

class Tokenizer {
public:
    explicit Tokenizer(const QString& text) : m_text(text) {}

    QList<Token> run() {
        QList<Token> tokens;
        for (;;) {
            skipBlanks();
            Token token = next();
            tokens.append(token);
            if (token.kind == TokenKind::End) break;
        }
        return tokens;
    }

private:
    void skipBlanks() {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace()) advance();
    }

    void advance() {
        if (m_text[m_pos] == u'\n') ++m_line;
        ++m_pos;
    }

    Token make(TokenKind kind, qsizetype start, QString text = {}) const {
        return Token{kind,        std::move(text), m_text.mid(start, m_pos - start),
                     m_startLine, start,           m_pos};
    }

    Token next() {
        m_startLine = m_line;
        const qsizetype start = m_pos;
        if (m_pos >= m_text.size()) return make(TokenKind::End, start);
        const QChar c = m_text[m_pos];
        if (isNameStart(c)) {
            skipName();
            return make(TokenKind::Word, start, m_text.mid(start, m_pos - start));
        }
        if (isDigit(c)) return number(start);
        if (c == u'"' || c == u'\'') return quoted(start);
        if (c == u':') return parameter(start);
        return symbol(start);
    }

    void skipName() {
        while (m_pos < m_text.size() && isNameChar(m_text[m_pos])) ++m_pos;
    }

    void skipDigits() {
        while (m_pos < m_text.size() && isDigit(m_text[m_pos])) ++m_pos;
    }

    Token number(qsizetype start) {
        skipDigits();
        if (m_pos + 1 < m_text.size() && m_text[m_pos] == u'.' && isDigit(m_text[m_pos + 1])) {
            ++m_pos;
            skipDigits();
        }
        return make(TokenKind::Number, start, m_text.mid(start, m_pos - start));
    }

    Token quoted(qsizetype start) {
        const QChar quote = m_text[start];
        const bool isString = quote == u'\'';
        const qsizetype close = closingQuote(m_text, start);
        if (close < 0) {
            while (m_pos < m_text.size()) advance();
            const QString what =
                isString ? QStringLiteral("the string") : QStringLiteral("the name");
            return make(TokenKind::Invalid, start,
                        invalidStatement(QStringLiteral("expected a closing %1 for %2 that begins "
                                                        "on line %3, found the end of the text")
                                             .arg(quote)
                                             .arg(what)
                                             .arg(m_startLine),
                                         m_line));
        }
        while (m_pos <= close) advance();
        QString value = m_text.mid(start + 1, close - start - 1);
        value.replace(QString(2, quote), QString(quote));
        return make(isString ? TokenKind::String : TokenKind::QuotedName, start, value);
    }

    Token parameter(qsizetype start) {
        ++m_pos;
        if (m_pos >= m_text.size() || !isNameStart(m_text[m_pos])) {
            return make(TokenKind::Invalid, start,
                        invalidStatement(QStringLiteral("expected a parameter name after ':', "
                                                        "found %1")
                                             .arg(describeCharacter(m_text, m_pos)),
                                         m_line));
        }
        skipName();
        return make(TokenKind::Parameter, start, m_text.mid(start + 1, m_pos - start - 1));
    }

    Token symbol(qsizetype start) {
        static const QStringList twoCharacterOperators = {
            QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"), QStringLiteral("!=")};
        if (twoCharacterOperators.contains(m_text.mid(m_pos, 2)))
            m_pos += 2;
        else
            ++m_pos;
        return make(TokenKind::Symbol, start, m_text.mid(start, m_pos - start));
    }

    const QString& m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_startLine = 1;  // the line on which the token being read begins
};

// The grammar's own words; written bare they are never names ("Date" in quotes is a name).
bool isKeyword(const Token& token) {
    static const QSet<QString> keywords = {QStringLiteral("SELECT"), QStringLiteral("FROM"),
                                           QStringLiteral("WHERE"),  QStringLiteral("ORDER"),
                                           QStringLiteral("BY"),     QStringLiteral("ASC"),
                                           QStringLiteral("DESC")};
    return token.kind == TokenKind::Word && keywords.contains(token.text.toUpper());
}

class Parser {
public:
    explicit Parser(QList<Token> tokens) : m_tokens(std::move(tokens)) {}

    SelectStatement parse() {
        SelectStatement statement;
        if (m_tokens.size() == 1) {
            throwEngineError(
                QStringLiteral("Invalid SQL statement: expected SELECT, found an "
                               "empty text"));
        }
        expectKeyword("SELECT", QStringLiteral("SELECT"));
        parseColumnList(statement);
        expectKeyword("FROM", QStringLiteral("FROM after the column list"));
        parseTable(statement);
        if (acceptKeyword("WHERE")) parseWhere(statement);
        if (acceptKeyword("ORDER")) parseOrderBy(statement);
        expectEnd(statement);
        return statement;
    }

private:
    const Token& current() const {
        const Token& token = m_tokens[m_pos];
        if (token.kind == TokenKind::Invalid) throwEngineError(token.text);
        return token;
    }

    const Token& take() { return m_tokens[m_pos++]; }

    bool atKeyword(const char* keyword) const {
        return isKeyword(current()) &&
               current().text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

    bool atSymbol(const char* symbol) const {
        return current().kind == TokenKind::Symbol && current().text == QLatin1String(symbol);
    }

    bool acceptKeyword(const char* keyword) {
        if (!atKeyword(keyword)) return false;
        ++m_pos;
        return true;
    }

    [[noreturn]] void fail(const QString& expected) const {
        const Token& token = current();
        QString found = QStringLiteral("the end of the text");
        if (token.kind != TokenKind::End) {
            found = token.raw.size() > 40 ? token.raw.left(40) + QStringLiteral("...") : token.raw;
            if (token.kind != TokenKind::String && token.kind != TokenKind::QuotedName) {
                found = QStringLiteral("'%1'").arg(found);
            }
        }
        throwEngineError(invalidStatement(
            QStringLiteral("expected %1, found %2").arg(expected, found), token.line));
    }

    void expectKeyword(const char* keyword, const QString& expected) {
        if (!acceptKeyword(keyword)) fail(expected);
    }

    bool atName() const {
        const Token& token = current();
        return (token.kind == TokenKind::Word && !isKeyword(token)) ||
               token.kind == TokenKind::QuotedName;
    }

    QString takeName(const QString& expected) {
        if (!atName()) fail(expected);
        if (current().kind == TokenKind::QuotedName && current().text.isEmpty()) {
            fail(QStringLiteral("a name between the quotes"));
        }
        return take().text;
    }

    ColumnRef parseColumn(const QString& expected) {
        ColumnRef column;
        column.name = takeName(expected);
        if (atSymbol(".")) {
            ++m_pos;
            column.qualifier = column.name;
            column.name =
                takeName(QStringLiteral("a column name after '%1.'").arg(column.qualifier));
        }
        return column;
    }

    void parseColumnList(SelectStatement& statement) {
        if (atSymbol("*")) {
            ++m_pos;
            statement.allColumns = true;
            return;
        }
        statement.columns.append(parseColumn(QStringLiteral("a column name or '*' after SELECT")));
        while (atSymbol(",")) {
            ++m_pos;
            statement.columns.append(parseColumn(QStringLiteral("a column name after ','")));
        }
    }

    // A bare file name is words joined by dots with nothing between them: test.DB, not test .DB.
    void parseTable(SelectStatement& statement) {
        const bool bare = current().kind == TokenKind::Word;
        statement.table = takeName(QStringLiteral("a table name after FROM"));
        while (bare && atSymbol(".") && current().start == m_tokens[m_pos - 1].end &&
               m_tokens[m_pos + 1].kind == TokenKind::Word &&
               m_tokens[m_pos + 1].start == current().end) {
            statement.table += take().text;
            statement.table += take().text;
        }
        if (atName()) statement.alias = takeName(QStringLiteral("an alias after the table name"));
    }

    void parseWhere(SelectStatement& statement) {
        WhereClause where;
        where.column = parseColumn(QStringLiteral("a column name after WHERE"));
        static const QStringList otherComparisons = {QStringLiteral("<"),  QStringLiteral(">"),
                                                     QStringLiteral("<="), QStringLiteral(">="),
                                                     QStringLiteral("<>"), QStringLiteral("!=")};
        if (current().kind == TokenKind::Symbol && otherComparisons.contains(current().text)) {
            throwEngineError(invalidStatement(
                QStringLiteral("the comparison '%1' is not supported, expected '='")
                    .arg(current().text),
                current().line));
        }
        if (!atSymbol("=")) fail(QStringLiteral("'=' after the column in WHERE"));
        ++m_pos;
        parseWhereValue(where);
        statement.where = where;
    }

    void parseWhereValue(WhereClause& where) {
        const QString expected = QStringLiteral("a number, a 'string' or a :parameter after '='");
        const bool negative = atSymbol("-");
        if (negative) ++m_pos;
        const Token& token = current();
        if (token.kind == TokenKind::Number) {
            const double value = take().text.toDouble();
            where.literal = negative ? -value : value;
        } else if (negative) {
            fail(QStringLiteral("a number after '-'"));
        } else if (token.kind == TokenKind::String) {
            where.literal = take().text;
        } else if (token.kind == TokenKind::Parameter) {
            where.parameter = take().text;
        } else {
            fail(expected);
        }
    }

    void parseOrderBy(SelectStatement& statement) {
        expectKeyword("BY", QStringLiteral("BY after ORDER"));
        OrderByClause orderBy;
        orderBy.column = parseColumn(QStringLiteral("a column name after ORDER BY"));
        if (acceptKeyword("DESC"))
            orderBy.descending = true;
        else
            acceptKeyword("ASC");
        statement.orderBy = orderBy;
    }

    // What may still follow depends on how far the statement got.
    void expectEnd(const SelectStatement& statement) {
        if (current().kind == TokenKind::End) return;
        if (statement.orderBy) fail(QStringLiteral("the end of the statement"));
        if (statement.where) fail(QStringLiteral("ORDER BY or the end of the statement"));
        fail(QStringLiteral("WHERE, ORDER BY or the end of the statement"));
    }

    QList<Token> m_tokens;  // always ends with an End token
    qsizetype m_pos = 0;
};

}  // namespace

SelectStatement parseSelect(const QString& text) { return Parser(Tokenizer(text).run()).parse(); }

// Parameter names match regardless of case, as the parameters of a query are looked up.
QStringList parameterNames(const QString& text) {
    // Every parameter begins with a ':'; a text without one (the common query) has none.
    if (!text.contains(QLatin1Char(':'))) return {};
    QStringList names;
    for (const Token& token : Tokenizer(text).run()) {
        if (token.kind == TokenKind::Parameter &&
            !names.contains(token.text, Qt::CaseInsensitive)) {
            names.append(token.text);
        }
    }
    return names;
}

}  // namespace zachet::db::sql
