// The rows that a -wal holds, read from its pages without replaying it anywhere: what a
// journal that the engine refused, or that was moved aside, would have given (zachet-admin
// check says it).
//
// The pages are SQLite's b-tree pages ("Database File Format": a table's leaf page has the
// flag 13 in its page header; page 1, SQLite's own schema table, is left out; each cell is
// the payload's size and the row's key as varints, then the record: a header of serial types
// and the values). Each page counts as the last image the journal's committed frames hold of it.
// A record whose payload goes on in overflow pages gives its key with no values. Only records of
// `columns` values are taken: those of the table's own rows, not of SQLite's own tables.
#pragma once

#include "database/engine_private.h"

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <QVector>

namespace zachet::db::wal {

struct JournalRow {
    qint64 key = 0;
    QVector<QVariant> values;  // in the table's column order; empty when they could not be read
};

// The rows of the committed pages of the -wal `journal`, by key.
QList<JournalRow> rowsOf(const QByteArray& journal, int columns);

// How many pages the committed frames of `journal` write.
int committedFrames(const QByteArray& journal);

}  // namespace zachet::db::wal
