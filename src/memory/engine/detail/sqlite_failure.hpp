#pragma once

#include <string_view>
#include <utility>

#include "memory/engine/errors.hpp"
#include "platform/sqlite/error.hpp"

namespace tovra::memory::engine::detail {

// The failure of an engine operation whose SQLite call failed, named by the operation's phrase.
inline platform::result::Failure<MemoryIndexError> sqlite_failure(std::string_view operation,
                                                                  platform::sqlite::Error error) {
    return failure(MemoryIndexError::sqlite(operation, std::move(error)));
}

}  // namespace tovra::memory::engine::detail
