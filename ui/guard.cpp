#include "ui/guard.h"

#include "database/error.h"
#include "ui/message_boxes.h"

#include <exception>

namespace zachet::ui {

CaughtError currentError() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const db::DatabaseError& e) {
        return {e.kindName(), e.message()};
    } catch (const std::exception& e) {
        return {QStringLiteral("Exception"), QString::fromUtf8(e.what())};
    } catch (...) {
        return {QStringLiteral("Exception"), QStringLiteral("Unknown exception")};
    }
}

bool runGuarded(const std::function<void()>& handler) {
    // The box is shown after the catch block: it may run a nested event loop, which is better
    // not done while an exception is still being handled.
    CaughtError error;
    try {
        handler();
        return true;
    } catch (...) {
        error = currentError();
    }
    showErrorMessage(error.message);
    return false;
}

}  // namespace zachet::ui
