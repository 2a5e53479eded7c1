/*
 * Turns exceptions into values: runGuarded calls runCatching, whose catch block has currentError
 * rethrow and classify the exception, and the box opens only after that block has ended.
 */
#include "ui/guard.h"

#include "database/error.h"
#include "ui/message_boxes.h"

#include <exception>

namespace zachet::ui {

CaughtError currentError() {
    try {
        // Outside a catch block current_exception() may be null, and rethrowing null is undefined
        // behaviour.
        std::rethrow_exception(std::current_exception());
    } catch (const db::DatabaseError& e) {
        return {e.kindName(), e.message()};
    } catch (const std::exception& e) {
        return {QStringLiteral("Exception"), QString::fromUtf8(e.what())};
    } catch (...) {
        return {QStringLiteral("Exception"), QStringLiteral("Unknown exception")};
    }
}

std::optional<CaughtError> runCatching(const std::function<void()>& step) {
    try {
        step();
        return std::nullopt;
    } catch (...) {
        return currentError();
    }
}

bool runGuarded(const std::function<void()>& handler) {
    const std::optional<CaughtError> error = runCatching(handler);
    if (!error) return true;
    showErrorMessage(error->message);
    return false;
}

}  // namespace zachet::ui
