/*
 * Makes text for showing: after a replacement it may no longer name the file the path came from.
 */
#include "native/rules/layout_paths/path_text.hpp"

#include <algorithm>

#include "platform/text/utf8.hpp"

namespace tovra::native::rules::layout_paths {

std::string path_text(const std::filesystem::path& path) {
    std::string text = platform::text::lossy_utf8(path.native());
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

}  // namespace tovra::native::rules::layout_paths
