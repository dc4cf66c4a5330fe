// Prints what the tokenizer makes of Python files, one JSON line per file, for the oracle scripts
// that compare it with CPython. Reads sources from standard input, each as a header line
// "<byte length> <name>" followed by exactly that many bytes; a name alone on a line (no length)
// is read as a file path.
//
// Line: {"path": P, "error": null | [start, end, message],
//        "tokens": [[kind, start, end, flags, line, column, end line, end column], ...],
//        "comments": [[start, end, line, column, end line, end column], ...],
//        "legacy": [[rule, fstring_start, offset], ...],
//        "values": [[token index, value], ...]}
// A string value is the hexadecimal form of its bytes (lone surrogates as ED A0 80 ...); a name
// value is its normalised identifier (only for non-ASCII names); a number value is
// "int:<decimal>", "big", "float:<17 digits>" or "imag:<17 digits>". Lines are 1-based and
// broken by LF; columns count characters, as Python's tokenize counts them.
//
// With --names, reads one character name per line instead and prints, for each, the code point
// (hexadecimal) that the escape '\N{name}' stands for, or "-" when the tokenizer refuses it.
// With --icu-names, prints "<hex code point> <name>" for every character that ICU names.

#include <cstdio>
#include <iostream>

#include <unicode/uchar.h>
#include <string>
#include <string_view>

#include "platform/files/read_file.hpp"
#include "platform/python_syntax/literal_values.hpp"
#include "platform/python_syntax/tokenizer.hpp"

namespace syntax = tovra::platform::python_syntax;

namespace {

void append_json_string(std::string_view text, std::string& out) {
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

// Byte offsets to (line, character column), for offsets that come nearly in order.
class Locator {
  public:
    explicit Locator(std::string_view source) : source_(source) {}

    std::string operator()(std::size_t offset) {
        if (offset < at_) {
            at_ = line_start_, column_ = 0;
            if (offset < line_start_) {
                at_ = line_start_ = 0, line_ = 1;
            }
        }
        for (; at_ < offset && at_ < source_.size(); ++at_) {
            const auto byte = static_cast<unsigned char>(source_[at_]);
            if (byte == '\n') {
                ++line_, column_ = 0, line_start_ = at_ + 1;
            } else if ((byte & 0xC0) != 0x80) {
                ++column_;
            }
        }
        return std::to_string(line_) + "," + std::to_string(column_);
    }

  private:
    std::string_view source_;
    std::size_t at_ = 0;
    std::size_t line_start_ = 0;
    std::size_t line_ = 1;
    std::size_t column_ = 0;
};

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 15]);
    }
    return out;
}

std::string number_text(const syntax::NumberValue& number) {
    char buffer[64];
    switch (number.kind) {
        case syntax::NumberKind::integer:
            return number.fits ? "int:" + std::to_string(number.integer) : "big";
        case syntax::NumberKind::floating:
            std::snprintf(buffer, sizeof buffer, "float:%.17g", number.real);
            return buffer;
        case syntax::NumberKind::imaginary:
            std::snprintf(buffer, sizeof buffer, "imag:%.17g", number.real);
            return buffer;
    }
    return "";
}

bool is_literal(syntax::TokenKind kind) {
    return kind == syntax::TokenKind::string || kind == syntax::TokenKind::fstring_middle ||
           kind == syntax::TokenKind::tstring_middle;
}

std::string dump(const std::string& path, std::string_view source) {
    syntax::Tokenizer tokenizer(source);
    std::string tokens;
    std::string values;
    Locator locate(source);
    for (std::size_t index = 0;; ++index) {
        const syntax::Token token = tokenizer.next();
        if (token.kind == syntax::TokenKind::error) {
            break;
        }
        tokens += tokens.empty() ? "[" : ",[";
        append_json_string(syntax::token_kind_name(token.kind), tokens);
        const std::string start = locate(token.start);
        const std::string end = locate(token.end);
        tokens += "," + std::to_string(token.start) + "," + std::to_string(token.end) + "," +
                  std::to_string(token.flags) + "," + start + "," + end + "]";
        std::string value;
        if (is_literal(token.kind)) {
            value = "\"" + hex(syntax::string_value(source, token)) + "\"";
        } else if (token.kind == syntax::TokenKind::number) {
            value = "\"" + number_text(syntax::number_value(source, token)) + "\"";
        } else if (token.kind == syntax::TokenKind::name &&
                   token.has(syntax::token_flag::non_ascii)) {
            append_json_string(syntax::normalized_name(source, token), value);
        }
        if (!value.empty()) {
            values += (values.empty() ? "[" : ",[") + std::to_string(index) + "," + value + "]";
        }
        if (token.kind == syntax::TokenKind::end_marker) {
            break;
        }
    }
    std::string line = "{\"path\":";
    append_json_string(path, line);
    line += ",\"error\":";
    if (tokenizer.failed()) {
        const auto& error = tokenizer.error();
        line += "[" + std::to_string(error.start) + "," + std::to_string(error.end) + ",";
        append_json_string(error.message, line);
        line += "]";
    } else {
        line += "null";
    }
    line += ",\"tokens\":[" + tokens + "],\"comments\":[";
    bool first = true;
    Locator locate_comment(source);
    for (const auto& comment : tokenizer.comments()) {
        const std::string start = locate_comment(comment.start);
        const std::string end = locate_comment(comment.end);
        line += (first ? "[" : ",[") + std::to_string(comment.start) + "," +
                std::to_string(comment.end) + "," + start + "," + end + "]";
        first = false;
    }
    line += "],\"legacy\":[";
    first = true;
    for (const auto& entry : tokenizer.legacy_fstring_breaks()) {
        line += (first ? "[" : ",[") + std::to_string(static_cast<int>(entry.rule)) + "," +
                std::to_string(entry.fstring_start) + "," + std::to_string(entry.offset) + "]";
        first = false;
    }
    line += "],\"values\":[" + values + "]}";
    return line;
}

// The code point of '\N{name}' as the tokenizer reads it, in hexadecimal, or "-".
std::string named_character(const std::string& name) {
    const std::string source = "'\\N{" + name + "}'";
    syntax::Tokenizer tokenizer(source);
    const syntax::Token token = tokenizer.next();
    if (token.kind != syntax::TokenKind::string) {
        return "-";
    }
    const std::string value = syntax::string_value(source, token);
    char32_t code_point = 0;
    const auto lead = static_cast<unsigned char>(value[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && i < value.size(); ++i) {
        code_point = (code_point << 6) | (static_cast<unsigned char>(value[i]) & 0x3F);
    }
    char hex_text[16];
    std::snprintf(hex_text, sizeof hex_text, "%X", static_cast<unsigned>(code_point));
    return hex_text;
}

void print_icu_names() {
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        char name[256];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_charName(c, U_UNICODE_CHAR_NAME, name, sizeof name, &status);
        if (U_SUCCESS(status) && length > 0) {
            std::printf("%X %s\n", static_cast<unsigned>(c), name);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "--icu-names") {
        print_icu_names();
        return 0;
    }
    std::ios::sync_with_stdio(false);
    if (mode == "--names") {
        std::string name;
        while (std::getline(std::cin, name)) {
            std::cout << named_character(name) << '\n';
        }
        return 0;
    }
    std::string header;
    while (std::getline(std::cin, header)) {
        const std::size_t space = header.find(' ');
        const bool sized = space != std::string::npos && space > 0 &&
                           header.find_first_not_of("0123456789") == space;
        if (!sized) {
            const auto source = tovra::platform::files::read_regular_file(header);
            std::cout << dump(header, source ? std::string_view(*source) : std::string_view())
                      << '\n';
            continue;
        }
        std::string source(std::stoull(header.substr(0, space)), '\0');
        std::cin.read(source.data(), static_cast<std::streamsize>(source.size()));
        std::cout << dump(header.substr(space + 1), source) << '\n';
    }
    return 0;
}
