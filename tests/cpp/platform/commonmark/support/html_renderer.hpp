#pragma once

#include <string>
#include <string_view>

#include "platform/commonmark/models.hpp"

namespace tovra::platform::commonmark::testing {

// Renders the event stream of `markdown` as HTML the way the conformance examples expect it
// (CommonMark's reference rendering, plus the extensions' markup). Test code only.
std::string render_html(std::string_view markdown, const Options& options);

}  // namespace tovra::platform::commonmark::testing
