#include "platform/json/writer.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/interruption/interruption.hpp"
#include "platform/text/utf8.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::platform::json {
namespace {

// The items of a list, and the bytes of a text, written between two looks at the interruption of
// the call.
constexpr std::size_t kItemsBetweenPolls = 256;
constexpr std::size_t kBytesBetweenPolls = std::size_t{1} << 20;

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

bool write_items(const Value::List& items, std::size_t first, std::size_t end, std::string& out,
                 std::size_t depth_left) {
    for (std::size_t i = first; i < end; ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        if (i % kItemsBetweenPolls == kItemsBetweenPolls - 1) {
            interruption::stop_on_poll();  // a long list of a long call
        }
        if (!write_value(items[i], out, depth_left)) {
            return false;
        }
    }
    return true;
}

// Lists of this many elements and more (the files of a whole project in one record) are written
// in runs of kWrittenRun elements side by side on the worker pool, and the runs joined.
constexpr std::size_t kParallelList = 1024;
constexpr std::size_t kWrittenRun = 256;

bool write_list(const Value::List& items, std::string& out, std::size_t depth_left) {
    if (items.size() >= kParallelList) {
        std::vector<std::string> runs((items.size() + kWrittenRun - 1) / kWrittenRun);
        std::atomic<bool> valid{true};
        workers::for_each_index(runs.size(), [&](std::size_t run) {
            const std::size_t first = run * kWrittenRun;
            if (!write_items(items, first, std::min(items.size(), first + kWrittenRun), runs[run],
                             depth_left)) {
                valid.store(false, std::memory_order_relaxed);
            }
        });
        if (!valid.load()) {
            return false;
        }
        std::size_t size = out.size() + 2;
        for (const std::string& run : runs) {
            size += run.size();
        }
        out.reserve(size);
        out.push_back('[');
        for (const std::string& run : runs) {
            out += run;
        }
        out.push_back(']');
        return true;
    }
    out.push_back('[');
    if (!write_items(items, 0, items.size(), out, depth_left)) {
        return false;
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

// Appends the characters of the text as they stand between the quotation marks of a string.
bool write_characters(std::string_view text, std::string& out) {
    std::size_t index = 0;
    std::size_t next_poll = kBytesBetweenPolls;
    while (index < text.size()) {
        if (index >= next_poll) {
            interruption::stop_on_poll();  // a text of megabytes in a long call
            next_poll = index + kBytesBetweenPolls;
        }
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
    return true;
}

// Texts from this length on (the rendered output of a check runs to tens of megabytes) are
// written in pieces of about this length side by side on the worker pool.
constexpr std::size_t kLongWrittenText = std::size_t{1} << 21;
constexpr std::size_t kWrittenPiece = std::size_t{1} << 20;

bool continues_character(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The characters of a long text, written piece by piece. Each piece starts at a byte that does
// not continue a character, so every character lies within one piece and the pieces' texts,
// joined, are the text's; a piece that is not valid UTF-8 makes the whole text invalid.
bool write_long_characters(std::string_view text, std::string& out) {
    std::vector<std::size_t> starts{0};
    for (std::size_t at = kWrittenPiece; at < text.size(); at += kWrittenPiece) {
        std::size_t start = std::max(at, starts.back());
        while (start < text.size() && continues_character(text[start])) {
            ++start;
        }
        if (start < text.size()) {
            starts.push_back(start);
        }
    }
    starts.push_back(text.size());
    std::vector<std::string> pieces(starts.size() - 1);
    std::atomic<bool> valid{true};
    workers::for_each_index(pieces.size(), [&](std::size_t piece) {
        pieces[piece].reserve(starts[piece + 1] - starts[piece]);
        if (!write_characters(text.substr(starts[piece], starts[piece + 1] - starts[piece]),
                              pieces[piece])) {
            valid.store(false, std::memory_order_relaxed);
        }
    });
    if (!valid.load()) {
        return false;
    }
    std::size_t size = 0;
    for (const std::string& piece : pieces) {
        size += piece.size();
    }
    out.reserve(out.size() + size + 1);
    for (const std::string& piece : pieces) {
        out += piece;
    }
    return true;
}

}  // namespace

bool write_string(std::string_view text, std::string& out) {
    out.push_back('"');
    if (!(text.size() >= kLongWrittenText ? write_long_characters(text, out)
                                          : write_characters(text, out))) {
        return false;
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
