#include "facts/parsing/parse_strict.hpp"

#include <utility>

#include "facts/parsing/detail/failures.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::facts::parsing {
namespace {

namespace syntax = platform::python_syntax;

// Our parser builds a tree whenever it reports no error, so this failure stands only for a
// broken promise of the parser, never for a fault of the source.
ParseFailure missing_tree() {
    return ParseFailure{"source did not parse as a module", 1, 0};
}

}  // namespace

StrictParse<syntax::ParsedModule> parse_strict(std::string_view source, std::uint8_t major,
                                               std::uint8_t minor) {
    syntax::ParsedModule parsed = syntax::parse_module(source, {major, minor});
    // A parse cut short by an interruption is dropped: no need to locate its failure.
    platform::interruption::stop_if_requested();
    if (auto failure = detail::earliest_failure(source, parsed)) {
        return platform::result::failure(std::move(*failure));
    }
    return parsed;
}

StrictParse<syntax::ParsedExpression> parse_expression_strict(std::string_view source,
                                                              std::uint8_t major,
                                                              std::uint8_t minor) {
    syntax::ParsedExpression parsed = syntax::parse_expression(source, {major, minor});
    if (auto failure = detail::earliest_failure(source, parsed)) {
        return platform::result::failure(std::move(*failure));
    }
    if (parsed.expression() == nullptr) {
        return platform::result::failure(missing_tree());
    }
    return parsed;
}

}  // namespace tovra::facts::parsing
