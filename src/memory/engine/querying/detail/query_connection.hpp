#pragma once

#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/reading/read_only_connection.hpp"

namespace tovra::memory::engine::querying::detail {

// The largest value, text or blob, that a query may make: no larger one could fit in a result.
inline constexpr int kMaximumValueBytes = 8388608;

// A private in-memory database to which the index that `index_uri` opens (the index at
// `database_path`, which SQLite's messages name) is attached read-only under the schema name
// "memory", ready for a caller's query: no statement can write, attach another file or change a
// setting, the views of the index may call only innocuous functions, no value may grow beyond
// kMaximumValueBytes, and every statement is interrupted as the control says.
Result<reading::ReadOnlyConnection> open_query_connection(const std::string& index_uri,
                                                          const std::string& database_path,
                                                          reading::ReadControl control);

}  // namespace tovra::memory::engine::querying::detail
