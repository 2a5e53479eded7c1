// A whole database as the admin tool works on it: the three tables of one alias or directory,
// made, checked, read and written whole.
//
// The programs work row by row through views (table.h, query.h); this class is for setting up
// a classroom, imports, exports and archives. While a Database lives, views that carry its
// databaseName() work in it, so a tool can check a table exactly as the programs open it.
//
// Every method throws DatabaseError (kind Engine) with a message naming the table concerned.
// A bulk write (appendRows, replaceRows) is one transaction that holds the table exclusively:
// it is refused, changing nothing, while any program or view has the table open.
#pragma once

#include "database/tables.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

namespace zachet::db {

class Connection;
class Storage;
class Table;

// An exclusive hold of tables (Database::holdTables): while it lives, no view of any program
// can open them, and none had them open when it was taken.
class TableHold {
public:
    virtual ~TableHold() = default;
};

// What keepTable() kept.
enum class KeptAs {
    Nothing,  // there was no file
    Copy,     // a consistent copy, restorable
    AsItWas,  // the file with its journal files as they were: no table the engine accepts
};

// The files the engine keeps beside a table file "NAME" of a directory: SQLite's journal
// (NAME-wal, NAME-shm, NAME-journal) and the engine's lock file (NAME-lock).
//
// True when `fileName` names a table file's lock file, which holds no data: a program that
// opens the table makes it again.
bool isLockFile(const QString& fileName);
// Removes the file at `path` (a table file: an archive copy, say) and the files the engine kept
// beside it. False when the file itself could not be removed; the others go where they can.
bool removeTableFile(const QString& path);
// The files the engine keeps beside the table file at `tablePath` that are there, as paths.
QStringList filesBeside(const QString& tablePath);

class Database {
public:
    enum class Access {
        ReadWrite,
        // Never writes to a table file nor makes a file beside one (no lock file, no journal):
        // the views cannot be changed, and every write is refused. Checks use it.
        ReadOnly,
    };
    // The directory must exist; it is made absolute and clean (links resolved).
    static std::unique_ptr<Database> openDirectory(const QString& directory,
                                                   Access access = Access::ReadWrite);
    // The database of the alias `alias` of the engine configuration: its directory, or its
    // server.
    static std::unique_ptr<Database> openAlias(const QString& alias,
                                               Access access = Access::ReadWrite);
    // The database on the PostgreSQL server of the libpq service `service`.
    static std::unique_ptr<Database> openService(const QString& service,
                                                 Access access = Access::ReadWrite);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The database's directory; empty for a database on a server.
    const QString& directory() const { return m_directory; }
    // For messages: "directory '/srv/zachet/room-12'" or "server 'zachet'".
    QString description() const;
    // The database name that a view sets (Dataset::setDatabaseName) to work in this database.
    const QString& databaseName() const { return m_databaseName; }

    // A closed view of `table` with the definition's fields as its persistent fields, in the
    // order the programs read it (the results journal in Id order). This Database must outlive
    // it.
    std::unique_ptr<Table> view(const TableDefinition& table) const;

    // The file that stands for `tableName` (matched as the engine matches names), if any.
    std::optional<QString> findTable(const QString& tableName) const;
    // Makes the table empty, with its fields, types and sizes; refuses when it exists.
    void createTable(const TableDefinition& table);
    qint64 rowCount(const QString& tableName) const;
    // True while some program or view has the table open.
    bool isInUse(const QString& tableName) const;

    // Every row of the table, each with the values of the definition's stored fields in their
    // order (a null QVariant for an empty value), in Id order.
    QList<QVariantList> readRows(const TableDefinition& table) const;
    // Adds rows given as readRows() returns them; their Ids are kept, and an Id already in the
    // table refuses the whole write. One transaction, durable when the call returns.
    void appendRows(const TableDefinition& table, const QList<QVariantList>& rows);
    // As appendRows, after deleting every row of the table in the same transaction.
    void replaceRows(const TableDefinition& table, const QList<QVariantList>& rows);

    // A journal of a table in its directory: its -wal holding changes, or one moved aside (a
    // file named as the table file followed by "-wal" and more: "test.db-wal.aside").
    struct Journal {
        QString fileName;          // "test.db-wal"
        bool beside = false;       // the table's own -wal, which a program would replay
        int pages = 0;             // the pages its committed frames write
        QList<QVariantList> rows;  // the rows its pages hold, as readRows() gives them; a row
                                   // whose values could not be read has its Id alone
    };
    // The journals of `table` (journals.cpp), read from the files alone, replayed nowhere and
    // changing nothing; none on a server.
    QList<Journal> journals(const TableDefinition& table) const;

    // Backups of a directory's tables (table_backup.cpp); a server's database refuses them.
    //
    // Holds the tables exclusively while the result lives: refused, holding nothing, while any
    // program has one of them open.
    std::unique_ptr<TableHold> holdTables(const QList<TableDefinition>& tables);
    // Writes a consistent copy of the table, as it stands at one moment even while programs
    // write it, into the new file `destination`: one table file, whole by itself (no -wal),
    // synced. Refuses a table whose file the engine does not accept.
    void backupTable(const TableDefinition& table, const QString& destination) const;
    // Keeps the table, held by holdTables(), in `directory` under its name before a restore
    // replaces it: a copy as backupTable() writes it, or, when the engine does not accept the
    // file, the file as it is with its -wal, -shm and -journal. Synced.
    KeptAs keepTable(const TableDefinition& table, const QString& directory);
    // Replaces the tables, held by holdTables(), by the files of the same names in
    // `backupDirectory`. Each is first copied beside its table, synced and checked as the
    // engine checks a table file; only when every copy is ready are they renamed over the
    // tables, each table's -wal, -shm and -journal moved away first (no journal of a replaced
    // file may be replayed into the new one), and the directory synced; then what was replaced
    // is removed. Every table is whole at any moment, the old one or the new one. A failure at
    // any step leaves every table as it was: the tables replaced so far are put back, with
    // their journals. Only when putting them back fails too (a disk failing twice) are some
    // left replaced, and the message names which.
    void restoreTables(const QList<TableDefinition>& tables, const QString& backupDirectory);

    // A server's own set-up, for a Database from openService(); each refuses on a directory.
    //
    // Makes the tables that are missing, and the roles, side tables, view and functions of a
    // classroom on a server (database/storage/server/pg_server_setup.h): zachet_candidate, whose
    // logins register, answer their own rows and read the question texts and the grade scale
    // through the server's functions and nothing more, and zachet_examiner, which reads and
    // changes the bank, reads the results and the grade scale and empties the results through
    // the server's function that archives them. The tables' owner is the account that runs it.
    // A server set up by an earlier version (whose candidates' login could read the key) is
    // refused unless `upgrade`, since every computer's programs must then be of this version.
    // Running it again changes nothing that is already right.
    struct ServerReport {
        QStringList changed;     // what it changed, one line each
        QStringList others;      // what a superuser or the database's owner must still do
        QStringList statements;  // the SQL for that, to run as such an account
    };
    ServerReport setUpServer(bool upgrade = false);
    // What is wrong with a server's set-up as this login sees it (a login that is a superuser
    // or owns the tables, settings stored on the login or the database, an earlier version's
    // rights, a step left to a superuser), one line each; empty when nothing, or on a directory.
    QStringList serverProblems();
    enum class Role {
        Candidate,
        Examiner
    };
    // Gives the existing login `login` the rights of `role`.
    void grantRole(Role role, const QString& login);
    // One computer's login, a member of zachet_candidate with a connection limit of 2, made
    // with `password` when it is not there; one that is there keeps its password unless
    // `newPassword`. Refuses a role of that name that is no candidate's login.
    enum class LoginChange {
        Made,
        Kept,
        NewPassword
    };
    LoginChange makeComputerLogin(const QString& login, const QString& password, bool newPassword);
    // How this database's service reaches its server, for the services of the lab's computers.
    struct ServerAddress {
        QString host, port, dbname, sslmode, sslrootcert, options;
        bool overNetwork = false;
        QString database, schema;  // as the server names them
    };
    ServerAddress serverAddress();

private:
    Database(QString directory, std::shared_ptr<Storage> storage);
    void writeRows(const TableDefinition& table, const QList<QVariantList>& rows, bool replace);

    QString m_directory;
    QString m_databaseName;
    std::shared_ptr<Storage> m_storage;
    std::unique_ptr<Connection> m_connection;
};

}  // namespace zachet::db
