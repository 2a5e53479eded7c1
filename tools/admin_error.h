// The admin tool's one error type: a message for the user and the exit code that goes with it.
//
// Every command reports a failure by throwing AdminError (or letting the engine's DatabaseError
// or a file reader's exchange::FileError through); main() turns any of them into one line on
// stderr and a non-zero exit.
#pragma once

#include <QString>

namespace zachet::admin {

enum ExitCode {
    kExitOk = 0,
    kExitFailure = 1,  // the command ran and failed: a table refused, a directory missing
    kExitUsage = 2,    // the command line was wrong
};

struct AdminError {
    QString message;
    int exitCode = kExitFailure;
};

[[noreturn]] inline void fail(const QString& message) { throw AdminError{message, kExitFailure}; }
[[noreturn]] inline void usageError(const QString& message) {
    throw AdminError{message, kExitUsage};
}

// Inside a catch block: the message of the error being handled, an AdminError, the engine's
// DatabaseError, a file reader's FileError or another std::exception (its what()). Anything
// else is thrown on.
QString currentErrorMessage();

}  // namespace zachet::admin
