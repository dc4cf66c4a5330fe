#pragma once

#include <string>

#include "platform/result/result.hpp"

namespace tovra::platform::sqlite {

// One SQLite failure: the extended result code and the message SQLite gave for it (or, for a
// fault found before SQLite was reached, the access layer's own text).
struct Error {
    int code = 0;
    std::string message;
};

template <class T>
using Result = result::Result<T, Error>;
using result::failure;

}  // namespace tovra::platform::sqlite
