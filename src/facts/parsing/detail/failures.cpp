#include "facts/parsing/detail/failures.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::parsing::detail {
namespace {

struct Candidate {
    std::uint64_t offset;
    std::string_view message;
};

}  // namespace

std::optional<ParseFailure> earliest_failure(std::string_view source,
                                             const platform::python_syntax::ParseResult& parsed) {
    std::vector<Candidate> candidates;
    for (const auto& error : parsed.syntax_errors()) {
        candidates.push_back({error.range.start, error.message});
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    // string_view compares bytes as unsigned characters, so a prefix sorts first.
    const auto earliest = std::min_element(
        candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.offset != b.offset ? a.offset < b.offset : a.message < b.message;
        });
    const positions::LinePosition at = positions::LineIndex(source).locate(earliest->offset);
    return ParseFailure{std::string(earliest->message), at.line, at.column};
}

}  // namespace tovra::facts::parsing::detail
