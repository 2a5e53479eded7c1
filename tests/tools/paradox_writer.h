// Paradox tables written for tests by pxlib's writer (Debian's pxlib-dev), a writer
// independent of the reader under test: a .DB and, when a field is a memo, its .MB.
#pragma once

#include "database/tables.h"
#include "tools/paradox/paradox_table.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace zachet::testing {

struct ParadoxFieldSpec {
    QString name;
    paradox::FieldType type;
    int size;  // bytes in the record; a memo's leading part is size - 10
};

struct ParadoxTableSpec {
    QList<ParadoxFieldSpec> fields;
    QList<QVariantList> rows;  // null: empty; QString, int, double or QDate by field type
    int headerCodePage = 1251;
    QString textEncoding = QStringLiteral("windows-1251");  // what the texts are really in
    int primaryKeyFields = 1;
};

// Writes `dbPath` (and its .mb, same base name, lower case) or fails the calling test via
// QFAIL-like qFatal on a pxlib error.
void writeParadoxTable(const QString& dbPath, const ParadoxTableSpec& layout);

// A table of the engine as Paradox fields: autoincrement, number, text(n) as alpha n, memo
// with a leading part of 50 bytes, date.
QList<ParadoxFieldSpec> paradoxFieldsOf(const db::TableDefinition& table);

}  // namespace zachet::testing
