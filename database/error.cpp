/*
 * Builds the layer's exception; each throw function fixes the kind, and only the one for datasets
 * may add a prefix to the text.
 */
#include "database/error.h"

namespace zachet::db {

// The UTF-8 copy is made here so that what() can return a lasting pointer without allocating.
DatabaseError::DatabaseError(ErrorKind kind, QString message)
    : m_kind(kind), m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

QString DatabaseError::kindName() const {
    return m_kind == ErrorKind::Engine ? QStringLiteral("EngineError")
                                       : QStringLiteral("DatabaseError");
}

void throwDatasetError(const QString& viewName, const QString& message) {
    throw DatabaseError(ErrorKind::Dataset,
                        viewName.isEmpty() ? message : viewName + QStringLiteral(": ") + message);
}

void throwFieldError(const QString& message) { throw DatabaseError(ErrorKind::Field, message); }

void throwEngineError(const QString& message) { throw DatabaseError(ErrorKind::Engine, message); }

}  // namespace zachet::db
