// How a table file waits for the write lock while another program is writing.
//
// Every write of the engine (a new row, a changed row, emptying a table) needs the file's one
// write lock, and a write holds it only for the moment it takes to reach the disk (about a
// millisecond). SQLite's default wait sleeps 1, 2, 5, 10 ... up to 100 ms between attempts, so
// a writer that just missed the lock often sleeps on long after it is free again; with a
// classroom of programs writing at once, those sleeps are the longest waits of all. This wait
// tries again after tens of microseconds and lets the pause grow slowly, to at most a
// millisecond, until `timeoutMs` has passed; the write then fails with the engine's "busy"
// message (SqliteFile::fail).
#pragma once

#include "database/engine_private.h"

#include "database/storage/table_file_format.h"

struct sqlite3;

namespace zachet::db::table_file {

// Installs the wait as `db`'s busy handler, in place of SQLite's default.
void waitForWriteLock(sqlite3* db, int timeoutMs = kBusyTimeoutMs);

// The pause before attempt `retry` + 1 (retry counts from 0), in microseconds.
int writeRetryPauseUs(int retry);

}  // namespace zachet::db::table_file
