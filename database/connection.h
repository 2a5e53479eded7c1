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
    // Connects to `storage` directly, without an alias (the admin tool, tests). The views that
    // name this connection's database name work in it until close().
    void openStorage(std::shared_ptr<Storage> storage);
    void close();
    bool isConnected() const { return bool(m_storage); }

    // The storage a view with `databaseName` works in: a connected Connection's, else the
    // alias of that name (see storageForAlias).
    static std::shared_ptr<Storage> storageFor(const QString& databaseName);
    // The storage of an alias, as the engine configuration defines it. An alias resolves once
    // per program and its storage stays (with the files its queries keep open) until the
    // program ends, or until the configuration file changes and defines the alias otherwise;
    // then the next view to open gets a new storage. A failed resolution keeps nothing.
    static std::shared_ptr<Storage> storageForAlias(const QString& alias);

private:
    QString m_alias;
    QString m_databaseName;
    std::shared_ptr<Storage> m_storage;
};

}  // namespace zachet::db
