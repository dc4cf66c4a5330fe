/*
 * Parses Python source and hands the result to one helper, which passes the parse on or replaces
 * it with its earliest error, so both entry points refuse a source by the same rule.
 */
#include "facts/parsing/main/parse_strict.hpp"

#include <utility>

#include "facts/parsing/detail/failures.hpp"

namespace tovra::facts::parsing::main {
namespace {

// The parse is held by value and destroyed on refusal; the failure stays valid because it owns a
// copy of the message.
template <class Parsed>
StrictParse<Parsed> refuse_on_error(std::string_view source, Parsed parsed) {
    if (auto failure = detail::earliest_failure(source, parsed)) {
        return platform::result::failure(std::move(*failure));
    }
    return parsed;
}

}  // namespace

StrictParse<platform::python_syntax::ParsedModule> parse_strict(std::string_view source,
                                                                std::uint8_t, std::uint8_t) {
    return refuse_on_error(source, platform::python_syntax::parse_module(source));
}

StrictParse<platform::python_syntax::ParsedExpression> parse_expression_strict(
    std::string_view source, std::uint8_t, std::uint8_t) {
    return refuse_on_error(source, platform::python_syntax::parse_expression(source));
}

}  // namespace tovra::facts::parsing::main
