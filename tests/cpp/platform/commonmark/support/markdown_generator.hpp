#pragma once

#include <random>
#include <string>

namespace tovra::platform::commonmark::testing {

// A random markdown document built from the block and inline constructs of the dialect, nested
// a few levels deep, with lazy lines, odd indentation, tabs and stray punctuation mixed in.
std::string generate_markdown(std::mt19937& random);

// `text` with a few characters inserted, deleted or replaced by markdown punctuation.
std::string mutate_markdown(std::string text, std::mt19937& random);

}  // namespace tovra::platform::commonmark::testing
