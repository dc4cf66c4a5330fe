#pragma once

#include <filesystem>
#include <string>

namespace tovra::native::rules::layout_paths {

// A path as text for findings and questions: bytes that are not UTF-8 become U+FFFD and every
// backslash a "/".
std::string path_text(const std::filesystem::path& path);

}  // namespace tovra::native::rules::layout_paths
