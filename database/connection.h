// A database connection: an alias resolved to its storage, shared by the views that name it.
//
// A view names its database by setDatabaseName(). When a connected Connection carries that
// database name, the view works through it; otherwise the name is taken as an alias and
// resolved when the view opens (the implicit connection of a program that has no Connection).
#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace zachet::db {

class Storage;

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    void setAliasName(const QString& alias) { m_alias = alias; }
    void setDatabaseName(const QString& name) { m_databaseName = name; }

    // Resolves the alias and checks its directory; throws (kind Engine) naming what is missing.
    void open();
    void close();
    bool isConnected() const { return bool(m_storage); }

    // The directory of the database that a view with `databaseName` works in, for messages
    // that tell a user which file to mend; empty for a server.
    static QString directoryOf(const QString& databaseName);

private:
    // The engine's own way to connect a storage directly (database/storage/engines.h).
    friend struct ConnectionLink;

    QString m_alias;
    QString m_databaseName;
    std::shared_ptr<Storage> m_storage;
};

}  // namespace zachet::db
