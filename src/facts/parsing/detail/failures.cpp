/*
 * Picks the one failure to report from a parse: both error lists are merged into candidates, the
 * smallest by offset and message wins, and only that one is turned into a line and column.
 */
#include "facts/parsing/detail/failures.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::parsing::detail {
namespace {

// Borrows its message from the parser's error, which must outlive the search.
struct Candidate {
    std::uint64_t offset;
    std::string_view message;
};

}  // namespace

std::optional<ParseFailure> earliest_failure(std::string_view source,
                                             const platform::python_syntax::ParseResult& parsed) {
    return earliest_failure(source, parsed.syntax_errors(), parsed.unsupported_syntax_errors());
}

std::optional<ParseFailure> earliest_failure(
    std::string_view source, std::span<const platform::python_syntax::SyntaxError> syntax_errors,
    std::span<const platform::python_syntax::SyntaxError> unsupported) {
    std::vector<Candidate> candidates;
    candidates.reserve(syntax_errors.size() + unsupported.size());
    for (const auto* list : {&syntax_errors, &unsupported}) {
        for (const auto& error : *list) {
            candidates.push_back({error.range.start, error.message});
        }
    }
    // For an empty list `min_element` would return the end iterator, which must not be
    // dereferenced below.
    if (candidates.empty()) {
        return std::nullopt;
    }
    // string_view compares bytes as unsigned characters, so a prefix sorts first.
    const auto earliest = std::min_element(
        candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.offset != b.offset ? a.offset < b.offset : a.message < b.message;
        });
    // The line index is built only once an error is found, since making it scans the whole source.
    const positions::LinePosition at = positions::LineIndex(source).locate(earliest->offset);
    return ParseFailure{std::string(earliest->message), at.line, at.column};
}

}  // namespace tovra::facts::parsing::detail
