// What check prints about the journals of a table: the rows each one holds, so that an admin
// who has moved a refused journal aside sees what it would have given.
#pragma once

namespace zachet::db {
class Database;
struct TableDefinition;
}  // namespace zachet::db

namespace zachet::admin {

// Prints, indented under the table's line, each journal of `table` (Database::journals) with
// its rows, one line each.
void printJournals(const db::Database& database, const db::TableDefinition& table);

}  // namespace zachet::admin
