// Paradox tables read as rows of the engine's tables (database/tables.h), for import-paradox.
//
// A Paradox table fits a definition when it has every field of it, matched by name in any
// letter case, with a type that converts without loss:
//
//   engine field         Paradox field
//   autoincrement        autoincrement, long, short, number holding whole numbers
//   number               short, long, number, autoincrement
//   text(n)              alpha, every value at most n characters
//   memo                 memo, formatted memo (its text)
//   date                 date
//
// Other fields of the Paradox table are ignored, as the programs' views ignore fields they do
// not list. Values are kept exactly: Ids, digit texts, empty values (which stay empty).
#pragma once

#include "database/tables.h"
#include "tools/paradox/file_names.h"
#include "tools/paradox/paradox_table.h"

#include <QList>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace zachet::paradox {

// Why `table` does not fit `definition`, one line per field ("field 'Nom' is missing",
// "field 'B1' is number, which cannot become text(1)"); empty when it fits.
QStringList fieldProblems(const ParadoxTable& table, const db::TableDefinition& definition);

// The fields of `table` that `definition` does not use.
QStringList ignoredFields(const ParadoxTable& table, const db::TableDefinition& definition);

// Every row of `table` (which must fit) as the definition's values in its field order, as
// db::Database::appendRows takes them; `rowDone` is called after each row. Throws ParadoxError
// naming the row and the field for a value that does not fit (a text too long, a fractional,
// missing or repeated Id), or for a value the reader cannot read.
QList<QVariantList> importRows(const ParadoxTable& table, const db::TableDefinition& definition,
                               const std::function<void()>& rowDone = {});

}  // namespace zachet::paradox
