// A name quoted as an SQL identifier: in double quotes, a double quote inside doubled. SQLite
// and PostgreSQL read it alike.
#pragma once

#include "database/engine_private.h"

#include <QString>

namespace zachet::db {

inline QString sqlIdentifier(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace zachet::db
