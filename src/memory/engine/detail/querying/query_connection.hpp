#pragma once

#include <string>

#include "memory/engine/detail/querying/read_only_connection.hpp"
#include "memory/engine/errors.hpp"

namespace tovra::memory::engine::detail::querying::query_connection {

// The largest value, text or blob, that a query may make: no larger one could fit in a result.
inline constexpr int kMaximumValueBytes = 8388608;

// A private in-memory database to which the index at `database_path` (an existing regular file)
// is attached read-only under the schema name "memory", ready for a caller's query: no statement
// can write, attach another file or change a setting, the views of the index may call only
// innocuous functions, no value may grow beyond kMaximumValueBytes, and every statement is
// interrupted once the deadline passed.
Result<ReadOnlyConnection> open(const std::string& database_path, Clock::time_point deadline);

}  // namespace tovra::memory::engine::detail::querying::query_connection
