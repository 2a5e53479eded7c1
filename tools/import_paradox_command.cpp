// import-paradox SOURCE_DIR DEST_DIR [--codepage CP] [--tables que,test,Res]: the three tables
// of a directory of Paradox files as a classroom's tables, all of them or none.
//
// The steps, each finished before the next begins, so that a failure leaves DEST_DIR as it was:
//   1. none of the chosen tables may exist in DEST_DIR (a classroom's data is never replaced);
//   2. every chosen table is read whole from SOURCE_DIR and checked against its definition
//      (paradox_import.h); any problem in any table refuses the import;
//   3. the tables are made and filled in a temporary directory beside DEST_DIR;
//   4. their files are moved into DEST_DIR (a rename each, on the same file system); a move that
//      fails takes back those already made.

#include "database/database.h"
#include "database/tables.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"
#include "tools/paradox/paradox_import.h"
#include "tools/paradox_options.h"
#include "tools/progress.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace zachet::admin {

namespace {

const QString kTables = QStringLiteral("tables");

struct ImportedTable {
    const db::TableDefinition* definition;
    QString source;
    QList<QVariantList> rows;
};

QString baseName(const QString& fileName) { return QFileInfo(fileName).completeBaseName(); }

// The definitions named by --tables ("que,test,Res", names in any case, with or without .db),
// in their usual order; all three when the option is not given.
QList<const db::TableDefinition*> chosenTables(const CommandLine& line) {
    QList<const db::TableDefinition*> chosen;
    const QStringList names = line.isSet(kTables)
                                  ? line.value(kTables).split(QLatin1Char(','), Qt::SkipEmptyParts)
                                  : QStringList();
    for (const QString& name : names) {
        const auto known = std::find_if(
            db::allTables().begin(), db::allTables().end(), [&](const db::TableDefinition& t) {
                return baseName(t.fileName)
                           .compare(baseName(name.trimmed()), Qt::CaseInsensitive) == 0;
            });
        if (known == db::allTables().end())
            usageError(QStringLiteral("unknown table '%1' in --tables; the tables are que, test "
                                      "and Res")
                           .arg(name.trimmed()));
    }
    for (const db::TableDefinition& t : db::allTables()) {
        const bool wanted =
            names.isEmpty() || std::any_of(names.begin(), names.end(), [&](const QString& n) {
                return baseName(t.fileName).compare(baseName(n.trimmed()), Qt::CaseInsensitive) ==
                       0;
            });
        if (wanted) chosen << &t;
    }
    if (chosen.isEmpty()) usageError(QStringLiteral("--tables names no table"));
    return chosen;
}

// Fails when DEST_DIR holds any of the tables (or is not a directory).
void refuseExisting(const QString& dest, const QList<const db::TableDefinition*>& tables) {
    const QFileInfo info(dest);
    if (!info.exists()) return;
    if (!info.isDir()) fail(QStringLiteral("'%1' is not a directory").arg(dest));
    const auto database = db::Database::openDirectory(dest);
    for (const db::TableDefinition* t : tables)
        if (const auto file = database->findTable(t->fileName))
            fail(QStringLiteral("table %1 already exists (%2); import-paradox never overwrites "
                                "a table, nothing was imported")
                     .arg(t->fileName, *file));
}

// Reads and converts every chosen table; fails, naming every problem found, when any table is
// missing, unreadable or does not fit its definition.
QList<ImportedTable> readTables(const QString& source,
                                const QList<const db::TableDefinition*>& tables,
                                const QString& codePage) {
    QList<ImportedTable> imported;
    QStringList problems;
    for (const db::TableDefinition* t : tables) {
        const std::optional<QString> path = paradox::findFileIgnoringCase(source, t->fileName);
        if (!path) {
            problems << QStringLiteral("no table %1 in %2").arg(t->fileName, source);
            continue;
        }
        try {
            const auto table = paradox::ParadoxTable::open(*path, codePage);
            const QString name = QFileInfo(*path).fileName();
            const QStringList fieldProblems = paradox::fieldProblems(table, *t);
            for (const QString& p : fieldProblems) problems << name + QStringLiteral(": ") + p;
            if (!fieldProblems.isEmpty()) continue;
            out() << "Reading " << *path << " (Paradox "
                  << paradox::versionName(table.header().versionCode) << ", code page "
                  << table.codePageName() << ")" << Qt::endl;
            const QStringList ignored = paradox::ignoredFields(table, *t);
            if (!ignored.isEmpty())
                out() << "  fields not imported: " << ignored.join(QStringLiteral(", "))
                      << Qt::endl;
            Progress progress(name, table.rowCount());
            imported << ImportedTable{t, *path,
                                      paradox::importRows(table, *t, [&] { progress.step(); })};
            progress.finish();
        } catch (const paradox::ParadoxError& e) {
            problems << e.message();
        }
    }
    if (!problems.isEmpty())
        fail(QStringLiteral("nothing was imported: %1").arg(problems.join(QStringLiteral("; "))));
    return imported;
}

// Moves every file of `staging` but the lock files into `dest`, never over an existing file;
// on a failure puts back what was moved.
void moveInto(const QString& staging, const QString& dest) {
    QStringList moved;
    const QDir from(staging), to(dest);
    for (const QString& name : from.entryList(QDir::Files | QDir::Hidden)) {
        if (db::isLockFile(name)) continue;
        if (!QFile::rename(from.filePath(name), to.filePath(name))) {
            for (const QString& back : moved) QFile::rename(to.filePath(back), from.filePath(back));
            fail(QStringLiteral("cannot move %1 into %2; nothing was imported").arg(name, dest));
        }
        moved << name;
    }
}

// Makes and fills the tables in a temporary directory beside `dest`, then moves them in.
void writeTables(const QString& dest, const QList<ImportedTable>& tables) {
    const QString parent = QFileInfo(dest).absolutePath();
    if (!QFileInfo(parent).isDir())
        fail(QStringLiteral("directory '%1' not found; nothing was imported").arg(parent));
    QTemporaryDir staging(QDir(parent).filePath(QStringLiteral(".zachet-import-XXXXXX")));
    if (!staging.isValid())
        fail(QStringLiteral("cannot make a temporary directory in %1: %2")
                 .arg(parent, staging.errorString()));
    {
        const auto database = db::Database::openDirectory(staging.path());
        for (const ImportedTable& t : tables) {
            database->createTable(*t.definition);
            database->appendRows(*t.definition, t.rows);
        }
    }
    const bool made = !QFileInfo::exists(dest);
    if (made && !QDir().mkpath(dest))
        fail(QStringLiteral("cannot create directory '%1'").arg(dest));
    QList<const db::TableDefinition*> definitions;
    for (const ImportedTable& t : tables) definitions << t.definition;
    try {
        refuseExisting(dest, definitions);  // again: another program may have made one meanwhile
        moveInto(staging.path(), dest);
    } catch (...) {
        if (made) QDir().rmdir(dest);
        throw;
    }
}

int runImport(const CommandLine& line) {
    const QString source = line.arguments().at(0);
    const QString dest = line.arguments().at(1);
    if (!QFileInfo(source).isDir()) fail(QStringLiteral("directory '%1' not found").arg(source));
    const QList<const db::TableDefinition*> tables = chosenTables(line);
    refuseExisting(dest, tables);
    const QList<ImportedTable> imported = readTables(source, tables, line.value(kCodePageOption));
    writeTables(dest, imported);

    const auto database = db::Database::openDirectory(dest);
    out() << "Imported into " << database->directory() << ":" << Qt::endl;
    for (const ImportedTable& t : imported)
        out() << "  " << t.definition->fileName << ": " << t.rows.size() << " rows read, "
              << database->rowCount(t.definition->fileName) << " written" << Qt::endl;
    return kExitOk;
}

}  // namespace

Command importParadoxCommand() {
    return {
        QStringLiteral("import-paradox"),
        {QStringLiteral("import-paradox SOURCE_DIR DEST_DIR [--codepage CP] [--tables "
                        "que,test,Res]")},
        QStringLiteral(
            "Read the Paradox tables que.db, test.db and Res.db (names in any letter case, "
            "memos from their .MB files) from SOURCE_DIR and make them the tables of DEST_DIR "
            "(created if needed), with their Ids, texts, weights and dates as they are. Each "
            "table must have the fields of its definition with types that convert (a number "
            "field takes short, long, number or autoincrement; text(n) alpha; memo memo; "
            "date date). Refuses when any of the tables exists in DEST_DIR, and imports "
            "nothing unless every table reads cleanly."),
        {codePageOption(),
         QCommandLineOption(kTables, QStringLiteral("Import only these tables (comma-separated)."),
                            QStringLiteral("LIST"))},
        2,
        2,
        runImport};
}

}  // namespace zachet::admin
