/*
 * Rethrows the exception being handled so that typed handlers can pick its text; called when none
 * is being handled, the bare throw ends the program through std::terminate.
 */
#include "tools/admin_error.h"

#include "database/database.h"
#include "exchange/file_error.h"

#include <exception>

namespace zachet::admin {

QString currentErrorMessage() {
    try {
        throw;
    } catch (const AdminError& e) {
        return e.message;
    } catch (const db::DatabaseError& e) {
        return e.message();
    } catch (const exchange::FileError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

}  // namespace zachet::admin
