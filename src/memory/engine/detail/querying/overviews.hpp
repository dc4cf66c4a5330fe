#pragma once

#include <string>

#include "memory/engine/detail/querying/read_only_connection.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"

namespace tovra::memory::engine::detail::querying::overviews {

// The twelve counts of the index at `database_path`, read with one aggregate statement.
Result<MemoryOverview> read(const std::string& database_path, Clock::time_point deadline);

}  // namespace tovra::memory::engine::detail::querying::overviews
