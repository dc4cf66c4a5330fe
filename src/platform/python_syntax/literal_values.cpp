#include "platform/python_syntax/literal_values.hpp"

#include <charconv>
#include <limits>
#include <system_error>

#include "platform/python_syntax/detail/byte_classes.hpp"
#include "platform/python_syntax/detail/escapes.hpp"
#include "platform/python_syntax/detail/identifiers.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::platform::python_syntax {
namespace {

// The text of a number without its underscores (and without the `j` of an imaginary number).
std::string plain_digits(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    for (const char c : text) {
        if (c != '_' && c != 'j' && c != 'J') {
            digits.push_back(c);
        }
    }
    return digits;
}

// Which way a decimal float that does not fit a double went: true for overflow (infinity), false
// for underflow (zero). Counts the position of the first significant digit and the exponent.
bool overflows(std::string_view digits) {
    long long magnitude = 0;
    bool seen_point = false;
    bool significant = false;
    std::size_t i = 0;
    for (; i < digits.size() && digits[i] != 'e' && digits[i] != 'E'; ++i) {
        const char c = digits[i];
        if (c == '.') {
            seen_point = true;
        } else if (c != '0' || significant) {
            significant = true;
            magnitude += seen_point ? 0 : 1;
        } else if (seen_point) {
            --magnitude;
        }
    }
    long long exponent = 0;
    bool negative = false;
    if (i < digits.size()) {
        ++i;
        if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) {
            negative = digits[i] == '-';
            ++i;
        }
        for (; i < digits.size(); ++i) {
            exponent = std::min(exponent * 10 + (digits[i] - '0'), 1'000'000'000'000LL);
        }
    }
    return magnitude + (negative ? -exponent : exponent) > 0;
}

// Correctly rounded decimal-to-double conversion; out-of-range values become infinity or zero.
double parse_float(std::string_view digits) {
    double value = 0.0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        return overflows(digits) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

NumberValue parse_integer(std::string_view digits) {
    unsigned base = 10;
    if (digits.size() > 1 && digits[0] == '0') {
        const char marker = static_cast<char>(digits[1] | 0x20);
        base = marker == 'x' ? 16 : marker == 'o' ? 8 : marker == 'b' ? 2 : 10;
        if (base != 10) {
            digits.remove_prefix(2);
        }
    }
    NumberValue number;
    std::uint64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (result.ec == std::errc::result_out_of_range) {
        number.fits = false;
        return number;
    }
    number.integer = value;
    return number;
}

struct Body {
    std::string_view text;
    bool raw = false;
    bool bytes = false;
    bool braces_doubled = false;
};

// The text between the quotes of a string token, or the text of an f-string middle.
Body literal_body(std::string_view source, const Token& token) {
    std::string_view text = token.text(source);
    Body body;
    body.raw = token.has(token_flag::raw);
    body.bytes = token.has(token_flag::bytes);
    if (token.kind != TokenKind::string) {
        body.text = text;
        body.braces_doubled = true;
        return body;
    }
    const std::size_t quote = text.find_first_of("'\"");
    if (quote == std::string_view::npos) {
        return body;
    }
    const std::size_t quotes = token.has(token_flag::triple_quoted) ? 3 : 1;
    if (text.size() < quote + 2 * quotes) {
        return body;
    }
    body.text = text.substr(quote + quotes, text.size() - quote - 2 * quotes);
    return body;
}

// The bytes at which decoding looks closer: escapes, carriage returns and braces (which only
// f-string text doubles); a scan stops at NUL and non-ASCII bytes too, which decode to themselves.
constexpr detail::ByteTable kDecodingStops = detail::stop_table("\\\r{}");

void decode_body(const Body& body, std::string& out) {
    const std::string_view text = body.text;
    // Bytes kept as they are, from `run` on, are appended a run at a time.
    std::size_t run = 0;
    for (std::size_t i = 0;;) {
        i = detail::next_stop<'\\', '\r', '{', '}'>(text, i, kDecodingStops);
        if (i >= text.size()) {
            out.append(text.substr(run));
            return;
        }
        const char c = text[i];
        const bool brace = c == '{' || c == '}';
        if (!((c == '\\' && !body.raw) || c == '\r' || (brace && body.braces_doubled))) {
            ++i;
            continue;
        }
        out.append(text.substr(run, i - run));
        if (c == '\\') {
            const detail::Escape escape = detail::read_escape(text, i, body.bytes);
            if (escape.kind == detail::EscapeKind::character) {
                if (body.bytes) {
                    out.push_back(static_cast<char>(escape.value));
                } else {
                    text::append_utf8(out, escape.value);
                }
                i += escape.length;
            } else if (escape.kind == detail::EscapeKind::line_continuation) {
                i += escape.length;
            } else {
                out.push_back('\\');
                ++i;
            }
        } else if (c == '\r') {
            out.push_back('\n');
            i += i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        } else {
            // A doubled brace stands for one.
            out.push_back(c);
            i += i + 1 < text.size() && text[i + 1] == c ? 2 : 1;
        }
        run = i;
    }
}

}  // namespace

NumberValue number_value(std::string_view source, const Token& token) {
    const std::string_view text = token.text(source);
    // Most numbers in code are short decimal integers: read them in place. Eighteen digits always
    // fit in 64 bits.
    if (!token.has(token_flag::imaginary) && !token.has(token_flag::floating) &&
        !text.empty() && text.size() <= 18) {
        std::uint64_t value = 0;
        bool decimal = true;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                decimal = false;
                break;
            }
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (decimal) {
            NumberValue number;
            number.integer = value;
            return number;
        }
    }
    const std::string digits = plain_digits(text);
    if (token.has(token_flag::imaginary) || token.has(token_flag::floating)) {
        NumberValue number;
        number.kind =
            token.has(token_flag::imaginary) ? NumberKind::imaginary : NumberKind::floating;
        number.real = parse_float(digits);
        return number;
    }
    return parse_integer(digits);
}

void append_string_value(std::string_view source, const Token& token, std::string& out) {
    const Body body = literal_body(source, token);
    if (!token.has(token_flag::needs_decoding)) {
        out.append(body.text);
        return;
    }
    decode_body(body, out);
}

std::string string_value(std::string_view source, const Token& token) {
    std::string value;
    append_string_value(source, token, value);
    return value;
}

std::string normalized_name(std::string_view source, const Token& token) {
    const std::string_view text = token.text(source);
    if (!token.has(token_flag::non_ascii)) {
        return std::string(text);
    }
    return detail::nfkc_normalized(text);
}

}  // namespace tovra::platform::python_syntax
