// What the journals of a table hold (Database::journals): the table's -wal and those moved
// aside beside it, read without SQLite (storage/files/journal_rows.h).

#include "database/database_admin.h"
#include "database/storage/files/journal_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zachet::db {

// Matches by file name in the database directory, so one table can yield several entries; without
// a directory the list is empty, and a file that cannot be opened is left out without an error.
QList<Database::Journal> Database::journals(const TableDefinition& table) const {
    if (m_directory.isEmpty()) return {};
    const auto file = findTable(table.fileName);
    // When the table's file is not found, the name from the definition still serves to look for
    // its journals.
    const QString tableFile = file ? QFileInfo(*file).fileName() : table.fileName;
    const QString own = tableFile + QStringLiteral("-wal");
    QList<Journal> found;
    const QDir dir(m_directory);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // A prefix test: for "t.db", both "t.db-wal" and "t.db-wal.1" pass, while only the first
        // counts as beside the table below.
        if (!name.startsWith(own, Qt::CaseInsensitive)) continue;
        QFile journal(dir.filePath(name));
        if (!journal.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = journal.readAll();
        const bool beside = name.compare(own, Qt::CaseInsensitive) == 0;
        Journal j{name, beside, wal::committedFrames(bytes), {}};
        // A journal moved aside stays listed even with zero pages.
        if (beside && j.pages == 0) continue;  // nothing that a program would replay
        for (const wal::JournalRow& row : wal::rowsOf(bytes, int(table.fields.size()))) {
            QVariantList values;
            // A row without values is listed by its key alone, so its list may be shorter than the
            // table's fields.
            if (row.values.isEmpty()) {
                values << row.key;
            } else {
                // SQLite stores an integer primary key as null in the record and keeps the number
                // as the row's key: key 7 with (null, "x") becomes (7, "x").
                for (int i = 0; i < row.values.size(); ++i)
                    values << (table.fields.at(i).type == FieldType::AutoInc &&
                                       row.values[i].isNull()
                                   ? QVariant(row.key)
                                   : row.values[i]);
            }
            j.rows << values;
        }
        found << j;
    }
    return found;
}

}  // namespace zachet::db
