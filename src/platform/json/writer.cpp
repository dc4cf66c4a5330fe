#include "platform/json/writer.hpp"

#include <cstdint>
#include <cstring>

#include "platform/text/utf8.hpp"

namespace tovra::platform::json {
namespace {

void write_unicode_escape(char32_t unit, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char escape[] = {'\\',
                           'u',
                           kHex[(unit >> 12) & 0xF],
                           kHex[(unit >> 8) & 0xF],
                           kHex[(unit >> 4) & 0xF],
                           kHex[unit & 0xF]};
    out.append(escape, sizeof escape);
}

void write_ascii_escape(unsigned char character, std::string& out) {
    switch (character) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            write_unicode_escape(character, out);
    }
}

bool needs_escape(unsigned char character) {
    return character < 0x20 || character >= 0x7F || character == '"' || character == '\\';
}

// Whether one of eight bytes needs an escape (see needs_escape).
bool escape_in(std::uint64_t block) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const auto has_zero = [](std::uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
    return (block & highs) != 0 || ((block - ones * 0x20) & ~block & highs) != 0 ||
           has_zero(block ^ (ones * 0x7F)) || has_zero(block ^ (ones * '"')) ||
           has_zero(block ^ (ones * '\\'));
}

bool write_list(const Value::List& items, std::string& out, std::size_t depth_left) {
    out.push_back('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        if (!write_value(items[i], out, depth_left)) {
            return false;
        }
    }
    out.push_back(']');
    return true;
}

bool write_object(const Value::Object& members, std::string& out, std::size_t depth_left) {
    out.push_back('{');
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        if (!write_string(members[i].first, out)) {
            return false;
        }
        out.push_back(':');
        if (!write_value(members[i].second, out, depth_left)) {
            return false;
        }
    }
    out.push_back('}');
    return true;
}

}  // namespace

bool write_string(std::string_view text, std::string& out) {
    out.push_back('"');
    std::size_t index = 0;
    while (index < text.size()) {
        // Characters that stand for themselves are copied in runs.
        std::size_t run_end = index;
        while (text.size() - run_end >= 8) {
            std::uint64_t block;
            std::memcpy(&block, text.data() + run_end, 8);
            if (escape_in(block)) {
                break;
            }
            run_end += 8;
        }
        while (run_end < text.size() && !needs_escape(static_cast<unsigned char>(text[run_end]))) {
            ++run_end;
        }
        out.append(text.data() + index, run_end - index);
        index = run_end;
        if (index == text.size()) {
            break;
        }
        const auto character = static_cast<unsigned char>(text[index]);
        if (character < 0x80) {
            write_ascii_escape(character, out);
            ++index;
            continue;
        }
        const text::DecodedCodePoint code = text::decode_code_point(text, index);
        if (code.value >= text::kUndecodableByte) {
            return false;
        }
        index += code.length;
        if (code.value < 0x10000) {
            write_unicode_escape(code.value, out);
        } else {
            const char32_t offset = code.value - 0x10000;
            write_unicode_escape(0xD800 + (offset >> 10), out);
            write_unicode_escape(0xDC00 + (offset & 0x3FF), out);
        }
    }
    out.push_back('"');
    return true;
}

bool write_value(const Value& value, std::string& out, std::size_t maximum_depth) {
    switch (value.kind()) {
        case Value::Kind::null:
            out += "null";
            return true;
        case Value::Kind::boolean:
            out += *value.as_bool() ? "true" : "false";
            return true;
        case Value::Kind::integer:
            out += *value.integer_text();
            return true;
        case Value::Kind::string:
            return write_string(*value.as_str(), out);
        case Value::Kind::list:
            return maximum_depth > 0 && write_list(*value.items(), out, maximum_depth - 1);
        case Value::Kind::object:
            return maximum_depth > 0 && write_object(*value.members(), out, maximum_depth - 1);
    }
    return false;
}

}  // namespace tovra::platform::json
