#pragma once

#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::families::hygiene {

// Where a module holds the code shapes that the hygiene rules report, each list as the starts of
// the nodes concerned.
struct HygieneRows {
    // Docstrings written over several lines, or whose text holds a line feed.
    std::vector<positions::LinePosition> multiline_docstrings;
    // `raise` of a generic built-in exception class.
    std::vector<positions::LinePosition> generic_raises;
    std::vector<positions::LinePosition> asserts;
    // `except Exception:` handlers that only `continue` or return an empty value.
    std::vector<positions::LinePosition> swallowing_handlers;
    // String literals compared with something.
    std::vector<positions::LinePosition> comparison_strings;
    // Number literals other than -1, 0 and 1 compared with something.
    std::vector<positions::LinePosition> comparison_numbers;

    friend bool operator==(const HygieneRows&, const HygieneRows&) = default;
};

}  // namespace tovra::facts::families::hygiene
