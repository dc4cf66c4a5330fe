/*
 * Forwards each call to a heap-allocated scanner state, which holds the source view, the error and
 * the lists collected during the scan.
 */
#include "platform/python_syntax/tokenizer.hpp"

#include <utility>

#include "platform/python_syntax/detail/tokenizer_state.hpp"

namespace tovra::platform::python_syntax {

Tokenizer::Tokenizer(std::string_view source)
    : state_(std::make_unique<detail::TokenizerState>(source)) {}

// Defaulted here, where TokenizerState is complete, because unique_ptr needs the full type to
// delete it.
Tokenizer::~Tokenizer() = default;
// The moved-from tokenizer is left with a null state, so it may only be destroyed or assigned to.
Tokenizer::Tokenizer(Tokenizer&&) noexcept = default;
Tokenizer& Tokenizer::operator=(Tokenizer&&) noexcept = default;

Token Tokenizer::next() {
    return state_->next();
}

std::vector<Token> Tokenizer::read_all() {
    const detail::TokenBuffer tokens = state_->read_all();
    // The buffer is local, so its tokens are copied into the returned vector.
    return {tokens.begin(), tokens.end()};
}

std::string_view Tokenizer::source() const noexcept {
    return state_->source;
}

bool Tokenizer::failed() const noexcept {
    return state_->failed;
}

const LexicalError& Tokenizer::error() const noexcept {
    return state_->error;
}

const std::vector<CommentToken>& Tokenizer::comments() const noexcept {
    return state_->comments;
}

std::vector<CommentToken> Tokenizer::take_comments() noexcept {
    // Leaves an empty list behind, so a second take returns only comments collected since the
    // first.
    return std::exchange(state_->comments, {});
}

const std::vector<LegacyFStringBreak>& Tokenizer::legacy_fstring_breaks() const noexcept {
    return state_->legacy_breaks;
}

std::vector<LegacyFStringBreak> Tokenizer::take_legacy_fstring_breaks() noexcept {
    return std::exchange(state_->legacy_breaks, {});
}

}  // namespace tovra::platform::python_syntax
