#pragma once

#include <string>
#include <string_view>

namespace tovra::platform::sqlite {

// A "file:" URI naming the file at the absolute path, every byte other than an unreserved
// character or "/" percent-encoded, so no byte of the path can read as part of the URI's syntax.
// `parameters` (for example "mode=ro") follows a "?" when not empty. Open it with SQLITE_OPEN_URI.
std::string file_uri(std::string_view absolute_path, std::string_view parameters);

}  // namespace tovra::platform::sqlite
