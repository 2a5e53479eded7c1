// The Paradox reader's one error: a message naming the file and what is wrong with it. It is a
// FileError, as the exchange formats' errors are, so the admin tool catches both as one.
#pragma once

#include "exchange/file_error.h"

namespace zachet::paradox {

class ParadoxError : public exchange::FileError {
public:
    using FileError::FileError;
};

}  // namespace zachet::paradox
