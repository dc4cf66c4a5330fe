#pragma once

#include <string_view>

namespace tovra::native::cache::detail::persistence {

// A record key is a relative path of ordinary names joined by "/": not empty, not beginning with
// "/", no ".." name, and a first name other than ".". Empty names (from "//" or a trailing "/")
// and "." names after the first are tolerated.
bool is_valid_record_key(std::string_view key);

}  // namespace tovra::native::cache::detail::persistence
