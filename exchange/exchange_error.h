// The error of the exchange formats: a file that cannot be written or read (file_error.h).
//
// Its message is complete and names the file (and, for a question, the question); the admin
// tool prints it as its one error line, the examiner shows it in the standard error box.
#pragma once

#include "exchange/file_error.h"

namespace zachet::exchange {

class ExchangeError : public FileError {
public:
    using FileError::FileError;
};

}  // namespace zachet::exchange
