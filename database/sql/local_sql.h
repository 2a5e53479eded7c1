// The engine's local SQL: the one statement form the programs use, parsed into a plan.
//
//   SELECT column-list FROM "file" [alias] [WHERE column = literal | :param]
//          [ORDER BY column [ASC | DESC]]
//
//   column-list  '*' or column {',' column}
//   column       [qualifier '.'] name, where qualifier and name are identifiers or "quoted"
//   literal      a number (7, 4.5, -2) or a 'string' ('' for a quote inside)
//   file         "quoted" or a bare identifier (dots allowed: test.DB)
//
// Keywords are case-insensitive; blanks and line breaks may stand anywhere between tokens
// ("WHERE  N =:B " is fine). Parsing checks only the form; names are checked against the table
// by the query that prepares the statement. A text outside this form is refused with a
// DatabaseError (kind Engine) that says what was expected and where.
#pragma once

#include "database/engine_private.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace zachet::db::sql {

struct ColumnRef {
    QString qualifier;  // empty when the column is written without one
    QString name;
};

struct WhereClause {
    ColumnRef column;
    // Exactly one of these: a named parameter, or a literal (double for numbers, QString for
    // strings).
    QString parameter;
    QVariant literal;
};

struct OrderByClause {
    ColumnRef column;
    bool descending = false;
};

struct SelectStatement {
    bool allColumns = false;  // SELECT *
    QList<ColumnRef> columns;
    QString table;  // the file name as written, without quotes
    QString alias;  // empty when none
    std::optional<WhereClause> where;
    std::optional<OrderByClause> orderBy;
};

// Parses `text`; throws DatabaseError on anything outside the form above.
SelectStatement parseSelect(const QString& text);

// The names of the :parameters in `text`, in order of first appearance, outside quotes.
QStringList parameterNames(const QString& text);

}  // namespace zachet::db::sql
