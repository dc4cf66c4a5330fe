#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/python_syntax/token_models.hpp"

namespace tovra::platform::python_syntax::detail {

// Whether the source handed to the tokenizer is followed by kSourcePadding zero bytes (outside
// its view), which let the plain-code loop read on without checking where the source ends.
enum class SourcePadding : std::uint8_t { none, padded };
inline constexpr std::size_t kSourcePadding = 16;

// The tokens of one source, in one growing array. Unlike a vector it lets the tokenizer's inner
// loop keep the write position in a register: `write_end()` and `limit()` hand it out, `set_end()`
// takes it back, and `make_room()` grows the array when the two meet.
class TokenBuffer {
  public:
    static_assert(std::is_trivially_copyable_v<Token> && std::is_trivially_destructible_v<Token>);

    TokenBuffer() = default;
    TokenBuffer(TokenBuffer&& other) noexcept
        : begin_(std::exchange(other.begin_, nullptr)),
          end_(std::exchange(other.end_, nullptr)),
          limit_(std::exchange(other.limit_, nullptr)) {}
    TokenBuffer& operator=(TokenBuffer&& other) noexcept {
        if (this != &other) {
            std::free(begin_);
            begin_ = std::exchange(other.begin_, nullptr);
            end_ = std::exchange(other.end_, nullptr);
            limit_ = std::exchange(other.limit_, nullptr);
        }
        return *this;
    }
    TokenBuffer(const TokenBuffer&) = delete;
    TokenBuffer& operator=(const TokenBuffer&) = delete;
    ~TokenBuffer() { std::free(begin_); }

    std::size_t size() const noexcept { return static_cast<std::size_t>(end_ - begin_); }
    bool empty() const noexcept { return end_ == begin_; }
    Token* data() noexcept { return begin_; }
    const Token* data() const noexcept { return begin_; }
    const Token* begin() const noexcept { return begin_; }
    const Token* end() const noexcept { return end_; }
    const Token& operator[](std::size_t i) const noexcept { return begin_[i]; }
    const Token& back() const noexcept { return end_[-1]; }

    // By value: a token of this buffer stays valid while the array grows.
    void push_back(Token token) {
        if (end_ == limit_) {
            make_room(1);
        }
        *end_++ = token;
    }
    void clear() noexcept { end_ = begin_; }
    // Drops the tokens from `count` on.
    void truncate(std::size_t count) noexcept { end_ = begin_ + count; }
    // Drops the first `count` tokens.
    void drop_front(std::size_t count) noexcept {
        if (count == 0) {
            return;
        }
        std::memmove(begin_, begin_ + count, (size() - count) * sizeof(Token));
        end_ -= count;
    }
    // Room for at least `count` more tokens.
    void reserve_more(std::size_t count) {
        if (static_cast<std::size_t>(limit_ - end_) < count) {
            make_room(count);
        }
    }

    // The write position and the end of the room, for a loop that writes tokens itself and hands
    // the position back with `set_end()` before anything else touches the buffer.
    Token* write_end() noexcept { return end_; }
    Token* limit() noexcept { return limit_; }
    void set_end(Token* end) noexcept { end_ = end; }

    // Grows the array (at least doubling it) to hold `count` more tokens.
    void make_room(std::size_t count) {
        const std::size_t used = size();
        const std::size_t capacity = static_cast<std::size_t>(limit_ - begin_);
        std::size_t wanted = capacity * 2 > used + count ? capacity * 2 : used + count;
        wanted = wanted < 64 ? 64 : wanted;
        auto* grown = static_cast<Token*>(std::realloc(begin_, wanted * sizeof(Token)));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        begin_ = grown;
        end_ = grown + used;
        limit_ = grown + wanted;
    }

  private:
    Token* begin_ = nullptr;
    Token* end_ = nullptr;
    Token* limit_ = nullptr;
};

}  // namespace tovra::platform::python_syntax::detail
