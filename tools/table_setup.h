// Making and checking the three tables of a database directory.
#pragma once

namespace zachet::db {
class Database;
}

namespace zachet::admin {

// Creates que.db, test.db and Res.db, empty, with the fields, types and sizes of their
// definitions (the results journal keyed, and so indexed, on Id). When any of them exists
// already nothing is created and the call fails naming it: a classroom's data is never
// overwritten.
void createTables(db::Database& database);

// Opens each table as the programs do and prints one line for it: "ok" with its row count, or
// the engine's reason; then, under it, what each journal of the table holds. Returns how many
// tables failed.
int checkTables(db::Database& database);

}  // namespace zachet::admin
