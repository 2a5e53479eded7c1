// One row as it moves between the storage and a view: the one row type of the engine.
//
// The storage fills a row's values in the order its reader asks for (a view asks for its own
// field order, so a row goes from the storage into the view's record buffer without being
// copied into another shape).
#pragma once

#include <QVariant>
#include <QVector>

namespace zachet::db {

struct Row {
    // A table row's storage key (a table file's rowid; on a server its Id, or its packed place
    // where the Id is no key: storage.h); a query row's position in the result.
    qint64 key = -1;
    // What orders the row when that is not the key itself (its Id, when a table view walks in
    // Id order); null otherwise.
    QVariant orderValue;
    // One value for each slot asked for; a null QVariant for an empty value or for a slot that
    // no column fills (a calculated field).
    QVector<QVariant> values;
};

}  // namespace zachet::db
