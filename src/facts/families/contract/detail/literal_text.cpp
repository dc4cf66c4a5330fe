/*
 * Formats string and number values as Python literals for the annotation writer. A value outside
 * the supported range gives none instead of an approximate text, and the caller then drops the
 * whole annotation text.
 */
#include "facts/families/contract/detail/literal_text.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace tovra::facts::families::contract::detail {
namespace {

namespace ps = platform::python_syntax;

void append_escaped(std::string& out, unsigned char c) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    // High half first, with two digits even for small values: 0x1b gives `\x1b` and 0x01 gives
    // `\x01`.
    out += "\\x";
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0xf]);
}

bool in_positional_range(double value) noexcept {
    const double magnitude = std::fabs(value);
    // Zero needs its own case because it lies below the lower bound. The bounds are checked on the
    // magnitude, so sign does not matter; 1e-4 is accepted and 1e16 is not.
    return std::isfinite(value) && (magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16));
}

// The shortest decimal that reads back to `value`, in positional notation.
std::optional<std::string> positional(double value) {
    if (!in_positional_range(value)) {
        return std::nullopt;
    }
    // The range check keeps the fixed form to a few dozen characters at most, so the buffer
    // suffices and the conversion's error code is not consulted.
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed);
    return std::string(buffer.data(), written.ptr);
}

}  // namespace

std::optional<std::string> quoted_string(std::string_view value) {
    const bool has_single = value.find('\'') != std::string_view::npos;
    const bool has_double = value.find('"') != std::string_view::npos;
    // With both kinds of quote present the single quote wins, and only single quotes inside the
    // value are escaped.
    const char quote = has_single && !has_double ? '"' : '\'';
    std::string out(1, quote);
    for (const char ch : value) {
        // Plain `char` may be signed; without the cast a byte from 0x80 up could compare as below
        // 0x20 and be escaped instead of refused.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (ch == quote) {
            out.push_back('\\');
            out.push_back(quote);
        } else if (c < 0x20 || c == 0x7f) {
            append_escaped(out, c);
        } else if (c <= 0x7e) {
            out.push_back(ch);
        } else {
            return std::nullopt;
        }
    }
    out.push_back(quote);
    return out;
}

std::optional<std::string> number_text(const ps::NumberLiteral& number) {
    switch (number.number_kind) {
        case ps::NumberLiteralKind::integer:
            return number.fits ? std::to_string(number.integer) : std::string(number.text);
        case ps::NumberLiteralKind::floating: {
            std::optional<std::string> text = positional(number.real);
            // The shortest form of 1.0 is "1", which would read back as an integer; 0.5 already
            // has its point.
            if (text && text->find('.') == std::string::npos) {
                *text += ".0";
            }
            return text;
        }
        case ps::NumberLiteralKind::imaginary: {
            // The imaginary part is held in `real`. No ".0" is needed, since the "j" already marks
            // the type: `2.0j` gives "2j".
            std::optional<std::string> text = positional(number.real);
            if (text) {
                text->push_back('j');
            }
            return text;
        }
    }
    return std::nullopt;
}

}  // namespace tovra::facts::families::contract::detail
