// The message of the DatabaseError that `f` throws, or "<no error>".
#pragma once

#include "database/error.h"

#include <QString>
#include <functional>

namespace zachet::testing {

inline QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const db::DatabaseError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

}  // namespace zachet::testing
