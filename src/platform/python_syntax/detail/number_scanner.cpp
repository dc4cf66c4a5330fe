/*
 * Scans one number literal with a cursor that moves forward over the text, and returns either its
 * end and flags or an error message with a range. The first characters choose the path: a base
 * prefix, a leading zero, a point, or plain decimal digits. The decimal paths then hand over to
 * each other in the order of the grammar (integer digits, fraction, exponent, `j`), gathering
 * flags on the way. A literal is accepted only through finish(), which checks the character after
 * it.
 */
#include "platform/python_syntax/detail/number_scanner.hpp"

namespace tovra::platform::python_syntax::detail {
namespace {

constexpr std::string_view kMalformedDecimal = "malformed decimal literal";

bool is_decimal(char c) noexcept {
    return c >= '0' && c <= '9';
}
bool is_hexadecimal(char c) noexcept {
    return is_decimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_identifier_char(char c) noexcept {
    return is_decimal(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The keywords that may follow a number in valid code; only their start is looked at.
bool starts_allowed_keyword(std::string_view rest) noexcept {
    for (std::string_view keyword : {"and", "else", "for", "if", "in", "is", "or", "not"}) {
        // substr() stops at the end of the text, so a shorter rest simply compares unequal.
        if (rest.substr(0, keyword.size()) == keyword) {
            return true;
        }
    }
    return false;
}

class NumberReader {
  public:
    NumberReader(std::string_view text, std::size_t start)
        : text_(text), start_(start), at_(start) {}

    ScannedNumber read();

  private:
    char peek(std::size_t ahead = 0) const noexcept {
        // Past the end this yields '\0', which is no digit, letter, point or underscore, so the
        // callers need no end check of their own.
        return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
    }
    // `end` is where the reader stopped; `from` and `to` are the range to report. The message is
    // kept as a view, so it must outlive the result, as string literals do.
    ScannedNumber fail(std::string_view message, std::size_t from, std::size_t to) const {
        return {at_, flags_, message, from, to};
    }
    ScannedNumber finish(std::string_view kind_message);
    bool digits(bool (*is_digit)(char) noexcept);
    ScannedNumber prefixed(bool (*is_digit)(char) noexcept, std::string_view invalid,
                           std::string_view digit_message);
    ScannedNumber leading_zero();
    ScannedNumber decimal_rest();
    ScannedNumber fraction();
    ScannedNumber exponent();
    ScannedNumber imaginary();

    std::string_view text_;
    std::size_t start_;
    std::size_t at_;
    TokenFlags flags_ = 0;
};

// Digits with single underscores between them; false when an underscore is not followed by a
// digit (the reader then stands on that underscore).
bool NumberReader::digits(bool (*is_digit)(char) noexcept) {
    while (true) {
        while (is_digit(peek())) {
            ++at_;
        }
        if (peek() != '_') {
            return true;
        }
        flags_ |= token_flag::underscores;
        if (!is_digit(peek(1))) {
            // Steps over the underscore so that an error range ending at at_ includes it: `1_` is
            // reported as 0 to 2.
            ++at_;
            return false;
        }
        ++at_;
    }
}

ScannedNumber NumberReader::finish(std::string_view kind_message) {
    const char next = peek();
    // The cursor stays before the keyword: `1if` ends at 1. In `0x1for` the `f` has already been
    // read as a hexadecimal digit, so what is checked here is `or`. For `12ab` the error covers 0
    // to 3, up to and including the first wrong character.
    if (is_identifier_char(next) && !starts_allowed_keyword(text_.substr(at_))) {
        return fail(kind_message, start_, at_ + 1);
    }
    return {at_, flags_, {}, 0, 0};
}

ScannedNumber NumberReader::prefixed(bool (*is_digit)(char) noexcept, std::string_view invalid,
                                     std::string_view digit_message) {
    at_ += 2;
    // One underscore may stand between the prefix and the first digit, as in `0x_ff`.
    if (peek() == '_') {
        flags_ |= token_flag::underscores;
        ++at_;
    }
    // digits() also succeeds on no digits at all, so the first one is checked here. A decimal
    // digit too large for the base gets the more exact message, on that digit alone: `0o8` reports
    // 2 to 3.
    if (!is_digit(peek())) {
        if (is_decimal(peek())) {
            return fail(digit_message, at_, at_ + 1);
        }
        return fail(invalid, start_, at_ + 1);
    }
    if (!digits(is_digit)) {
        return fail(invalid, start_, at_);
    }
    // digits() stopped at a decimal digit that the base does not have: `0b102` reports the `2`, 4
    // to 5.
    if (is_decimal(peek())) {
        return fail(digit_message, at_, at_ + 1);
    }
    return finish(invalid);
}

ScannedNumber NumberReader::imaginary() {
    ++at_;
    flags_ |= token_flag::imaginary;
    return finish("malformed imaginary literal");
}

ScannedNumber NumberReader::exponent() {
    // Looks ahead without moving at_, because the letter may belong to a keyword and finish() must
    // then still see it. A sign rules that out, so `1e+` fails at once with the range 0 to 3.
    std::size_t after = at_ + 1;
    const bool signed_exponent =
        after < text_.size() && (text_[after] == '+' || text_[after] == '-');
    if (signed_exponent) {
        ++after;
    }
    if (after >= text_.size() || !is_decimal(text_[after])) {
        if (signed_exponent) {
            return fail(kMalformedDecimal, start_, after);
        }
        // Not an exponent: the number ends before the letter (`1else`), if a keyword goes on there.
        return finish(kMalformedDecimal);
    }
    at_ = after;
    flags_ |= token_flag::floating;
    if (!digits(is_decimal)) {
        return fail(kMalformedDecimal, start_, at_);
    }
    if (peek() == 'j' || peek() == 'J') {
        return imaginary();
    }
    return finish(kMalformedDecimal);
}

// After the point of a float: optional digits, then an optional exponent and `j`.
ScannedNumber NumberReader::fraction() {
    flags_ |= token_flag::floating;
    // Digits are optional here, so `1.` is a float. In `1._5` the underscore is left for finish(),
    // which rejects it.
    if (is_decimal(peek()) && !digits(is_decimal)) {
        return fail(kMalformedDecimal, start_, at_);
    }
    if (peek() == 'e' || peek() == 'E') {
        return exponent();
    }
    if (peek() == 'j' || peek() == 'J') {
        return imaginary();
    }
    return finish(kMalformedDecimal);
}

// After the integer digits of a decimal: a point, an exponent, `j`, or the end.
ScannedNumber NumberReader::decimal_rest() {
    if (peek() == '.') {
        ++at_;
        return fraction();
    }
    if (peek() == 'e' || peek() == 'E') {
        return exponent();
    }
    if (peek() == 'j' || peek() == 'J') {
        return imaginary();
    }
    return finish(kMalformedDecimal);
}

// A decimal starting with 0: zeros only, unless it turns out to be a float or imaginary number.
ScannedNumber NumberReader::leading_zero() {
    ++at_;
    while (true) {
        if (peek() == '_') {
            flags_ |= token_flag::underscores;
            ++at_;
            if (!is_decimal(peek())) {
                return fail(kMalformedDecimal, start_, at_);
            }
        }
        if (peek() != '0') {
            break;
        }
        ++at_;
    }
    // For `007` the zeros end at 2, and the error below marks just those zeros. `007.5` has the
    // same start but goes on to decimal_rest() as a float, which is why the remaining digits are
    // read before deciding.
    const std::size_t zeros_end = at_;
    const bool nonzero = is_decimal(peek());
    if (nonzero && !digits(is_decimal)) {
        return fail(kMalformedDecimal, start_, at_);
    }
    const char next = peek();
    if (next == '.' || next == 'e' || next == 'E' || next == 'j' || next == 'J' || !nonzero) {
        return decimal_rest();
    }
    return fail(
        "a decimal integer other than zero cannot start with 0 (octal numbers start with 0o)",
        start_, zeros_end);
}

ScannedNumber NumberReader::read() {
    if (peek() == '.') {
        ++at_;
        return fraction();
    }
    if (peek() == '0') {
        const char marker = peek(1);
        if (marker == 'x' || marker == 'X') {
            // Every decimal digit is also a hexadecimal one, so the message for a digit outside
            // the base cannot arise, and both arguments are the same.
            return prefixed(is_hexadecimal, "malformed hexadecimal literal",
                            "malformed hexadecimal literal");
        }
        if (marker == 'o' || marker == 'O') {
            return prefixed([](char c) noexcept { return c >= '0' && c <= '7'; },
                            "malformed octal literal",
                            "an octal literal holds only the digits 0 to 7");
        }
        if (marker == 'b' || marker == 'B') {
            return prefixed([](char c) noexcept { return c == '0' || c == '1'; },
                            "malformed binary literal",
                            "a binary literal holds only the digits 0 and 1");
        }
        return leading_zero();
    }
    if (!digits(is_decimal)) {
        return fail(kMalformedDecimal, start_, at_);
    }
    return decimal_rest();
}

}  // namespace

ScannedNumber scan_number(std::string_view text, std::size_t start) {
    return NumberReader(text, start).read();
}

}  // namespace tovra::platform::python_syntax::detail
