// One table as the server holds it: its number, its name in SQL, its columns as the engine's
// field types, and how its rows are keyed (pg_storage.h). Read once per program from the
// server's catalogue (pg_schema.cpp) and shared by the table's handles and readers.
#pragma once

#include "database/engine_private.h"

#include "database/storage/server/pg_session.h"
#include "database/storage/storage.h"

#include <QString>

namespace zachet::db {

struct ServerTable {
    int number = 0;        // in the storage's tables, from 1: the locks' table number
    QString name;          // the table's name as asked for ("test.DB"), for messages
    bool journal = false;  // the results journal (tables.h), which the server's functions know
    QString sqlTable;      // quoted server name, or the view a login reads it through
    TableSchema schema;
    QString keySelect;  // what SELECT lists for the key
    QString keyColumn;  // what a WHERE compares with the key
    QString keyCast;    // how a bound key is typed ("::int4" or "::tid")
    // A guarded login (pg_session.h) writes the journal through the server's functions
    // (pg_candidate.h); `readsAll` when it may read every row rather than only its own.
    bool throughFunctions = false;
    bool readsAll = true;
    bool writable = true;  // false for a read-only storage, and for the bank's stand-ins

    bool ownRowsOnly() const { return throughFunctions && !readsAll; }

    // The key of `row` of a result whose column 0 is keySelect.
    qint64 keyOf(const PgResult& r, int row) const;
    // The parameter that stands for `key` where keyColumn is compared with it.
    PgParam keyParam(qint64 key) const;
    // The quoted server name of column `c`.
    QString column(int c) const;
    // "INSERT INTO <table> (<columns>) VALUES ($1, ...)", or with DEFAULT VALUES for none.
    QString insertStatement(const QVector<int>& columns) const;
    // "UPDATE <table> ... WHERE <key> = $2": one statement for any of the row's columns, which
    // writes those named in the JSON object $1 (changes()) and keeps the others.
    QString updateStatement() const;
    // The JSON object of `values` for `columns`, keyed by the columns' server names: a
    // zachet_write's changes, and updateStatement()'s.
    QString changes(const QVector<int>& columns, const QVector<QVariant>& values) const;
    // The values of `row` from result column `first` on: one for each of `columns`, null where
    // a column is -1 (a slot that no column fills).
    QVector<QVariant> values(const PgResult& r, int row, int first,
                             const QVector<int>& columns) const;
};

}  // namespace zachet::db
