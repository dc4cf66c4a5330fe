/*
 * Builds the messages for file selections that fail, as plain SelectionError values returned to
 * the caller instead of thrown.
 */
#include "native/batch/errors.hpp"

namespace tovra::native::batch {

SelectionError unmatched_include(std::string_view pattern) {
    return {"Evaluation include pattern matched no discovered Python files: " +
            std::string(pattern) + "."};
}

SelectionError nothing_selected() {
    return {"Evaluation configuration selects zero Python files; exclusions removed all targets."};
}

}  // namespace tovra::native::batch
