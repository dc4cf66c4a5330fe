/*
 * Turns source text into a result that owns everything it refers to. `run` copies the text into
 * the arena of a new Storage, lets the parser build its tree there, and then takes the comments
 * and error lists out of the parser. The accessors read what `run` stored.
 */
#include "platform/python_syntax/parser.hpp"

#include <utility>

#include "platform/python_syntax/detail/parser_core.hpp"
#include "platform/python_syntax/tokenizer.hpp"

namespace tovra::platform::python_syntax {

// Lives on the heap behind a unique_ptr, so moving a result does not move the arena or the module
// that callers may hold references to.
struct ParseResult::Storage {
    Arena arena{Arena::Blocks::chunks};
    std::string_view source;
    std::vector<CommentToken> comments;
    std::vector<SyntaxError> errors;
    std::vector<LegacyFStringBreak> legacy_breaks;
    std::vector<SyntaxError> unsupported;
    Module module;
    const Expression* expression = nullptr;
};

ParseResult::ParseResult(std::unique_ptr<Storage> storage) : storage_(std::move(storage)) {}
ParseResult::ParseResult(ParseResult&&) noexcept = default;
ParseResult& ParseResult::operator=(ParseResult&&) noexcept = default;
// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// Storage type.
ParseResult::~ParseResult() = default;

std::string_view ParseResult::source() const noexcept {
    return storage_->source;
}
std::span<const CommentToken> ParseResult::comments() const noexcept {
    return storage_->comments;
}
std::span<const SyntaxError> ParseResult::syntax_errors() const noexcept {
    return storage_->errors;
}
std::span<const LegacyFStringBreak> ParseResult::legacy_fstring_breaks() const noexcept {
    return storage_->legacy_breaks;
}
std::span<const SyntaxError> ParseResult::unsupported_syntax_errors() const noexcept {
    return storage_->unsupported;
}

const Module& ParsedModule::module() const noexcept {
    return storage_->module;
}

const Expression* ParsedExpression::expression() const noexcept {
    return storage_->expression;
}

std::unique_ptr<ParseResult::Storage> ParseResult::run(std::string_view source, Mode mode,
                                                       PythonVersion target) {
    auto storage = std::make_unique<Storage>();
    // Tested before anything is copied: the refused result has an empty source, an empty module
    // and a null expression.
    if (source.size() > kMaxSourceBytes) {
        storage->errors.push_back(SyntaxError{{0, 0}, "source is too large (4 GiB or more)"});
        return storage;
    }
    // The parser reads this copy and not the caller's text. The padding added here is what
    // SourcePadding::padded promises to the parser below.
    storage->source = storage->arena.copy_text_padded(source, detail::kSourcePadding);
    detail::Parser parser(storage->source, storage->arena, target, detail::SourcePadding::padded);
    const Module* module = nullptr;
    const Expression* expression = nullptr;
    if (mode == Mode::module) {
        module = parser.parse_module();
    } else {
        expression = parser.parse_expression_input();
    }
    // Taken before the error check, so a failed parse still reports the comments and unsupported
    // constructs it met.
    storage->comments = parser.take_comments();
    storage->legacy_breaks = parser.take_legacy_breaks();
    storage->unsupported = parser.take_unsupported_syntax();
    storage->arena.finish();
    // On failure the returned node is dropped, which leaves the module empty or the expression
    // null.
    if (parser.failed()) {
        storage->errors.push_back(parser.error());
    } else if (module != nullptr) {
        storage->module = *module;
    } else {
        storage->expression = expression;
    }
    return storage;
}

ParsedModule parse_module(std::string_view source, PythonVersion target) {
    return ParsedModule(ParsedModule::run(source, ParsedModule::Mode::module, target));
}

ParsedExpression parse_expression(std::string_view source, PythonVersion target) {
    return ParsedExpression(
        ParsedExpression::run(source, ParsedExpression::Mode::expression, target));
}

}  // namespace tovra::platform::python_syntax
