#include "platform/json/writer.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/interruption/interruption.hpp"
#include "platform/pages/pages.hpp"
#include "platform/text/utf8.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::platform::json {
namespace {

// The items of a list, and the bytes of a text, written between two looks at the interruption of
// the call.
constexpr std::size_t kItemsBetweenPolls = 256;
constexpr std::size_t kBytesBetweenPolls = std::size_t{1} << 20;

// Where the writer puts its text: appended to a string, counted only, or written into room
// made for it beforehand. The long lists and texts of a document (the files of a whole project,
// the rendered output of a check) are counted first, side by side on the worker pool, then written
// side by side straight into their place in the document, which grows once to its size: no run of
// the text is written twice nor copied from a buffer of its own.
class StringSink {
  public:
    explicit StringSink(std::string& out) : out_(out) {}
    void append(const char* text, std::size_t size) { out_.append(text, size); }
    void put(char character) { out_.push_back(character); }
    std::string& string() { return out_; }

  private:
    std::string& out_;
};

class CountingSink {
  public:
    void append(const char*, std::size_t size) { size_ += size; }
    void put(char) { ++size_; }
    std::size_t size() const { return size_; }

  private:
    std::size_t size_ = 0;
};

class PlacingSink {
  public:
    explicit PlacingSink(char* at) : at_(at) {}
    void append(const char* text, std::size_t size) {
        std::memcpy(at_, text, size);
        at_ += size;
    }
    void put(char character) { *at_++ = character; }
    char* at() const { return at_; }

  private:
    char* at_;
};

template <class Sink>
void append_text(Sink& out, std::string_view text) {
    out.append(text.data(), text.size());
}

template <class Sink>
void write_unicode_escape(char32_t unit, Sink& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char escape[] = {'\\',
                           'u',
                           kHex[(unit >> 12) & 0xF],
                           kHex[(unit >> 8) & 0xF],
                           kHex[(unit >> 4) & 0xF],
                           kHex[unit & 0xF]};
    out.append(escape, sizeof escape);
}

template <class Sink>
void write_ascii_escape(unsigned char character, Sink& out) {
    switch (character) {
        case '"':
            append_text(out, "\\\"");
            break;
        case '\\':
            append_text(out, "\\\\");
            break;
        case '\b':
            append_text(out, "\\b");
            break;
        case '\t':
            append_text(out, "\\t");
            break;
        case '\n':
            append_text(out, "\\n");
            break;
        case '\f':
            append_text(out, "\\f");
            break;
        case '\r':
            append_text(out, "\\r");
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

template <class Sink>
bool write_value_to(const Value& value, Sink& out, std::size_t maximum_depth);
template <class Sink>
bool write_string_to(std::string_view text, Sink& out);

template <class Sink>
bool write_items(const Value::List& items, std::size_t first, std::size_t end, Sink& out,
                 std::size_t depth_left) {
    for (std::size_t i = first; i < end; ++i) {
        if (i > 0) {
            out.put(',');
        }
        if (i % kItemsBetweenPolls == kItemsBetweenPolls - 1) {
            interruption::stop_on_poll();  // a long list of a long call
        }
        if (!write_value_to(items[i], out, depth_left)) {
            return false;
        }
    }
    return true;
}

// Lists of this many elements and more (the files of a whole project in one record) are written
// in runs of kWrittenRun elements side by side on the worker pool.
constexpr std::size_t kParallelList = 1024;
constexpr std::size_t kWrittenRun = 256;

// Texts from this length on (the rendered output of a check runs to tens of megabytes) are
// written in pieces of about this length side by side on the worker pool.
constexpr std::size_t kLongWrittenText = std::size_t{1} << 21;
constexpr std::size_t kWrittenPiece = std::size_t{1} << 20;

// Appends `parts` parts of text side by side on the worker pool: each is counted (`write(part,
// sink)` into a CountingSink), the string grows once to hold them all, and each is then written
// into its place. False when a part cannot be written (`write` answers false); the string is then
// partial.
template <class Write>
bool append_parts_in_place(std::string& out, std::size_t parts, const Write& write) {
    std::vector<std::size_t> sizes(parts, 0);
    std::atomic<bool> valid{true};
    workers::for_each_index(parts, [&](std::size_t part) {
        CountingSink counted;
        if (!valid.load(std::memory_order_relaxed) || !write(part, counted)) {
            valid.store(false, std::memory_order_relaxed);
            return;
        }
        sizes[part] = counted.size();
    });
    if (!valid.load()) {
        return false;
    }
    std::vector<std::size_t> offsets(parts + 1, out.size());
    for (std::size_t part = 0; part < parts; ++part) {
        offsets[part + 1] = offsets[part] + sizes[part];
    }
    // A little room beyond: the text that closes a document follows without growing it again.
    // Room of megabytes is backed by large pages, a page fault each rather than one every 4 KiB.
    out.reserve(offsets[parts] + 64);
    pages::ask_for_large_pages(out.data() + offsets[0], out.capacity() - offsets[0]);
    out.resize(offsets[parts]);
    workers::for_each_index(parts, [&](std::size_t part) {
        PlacingSink placed(out.data() + offsets[part]);
        // The same text as counted: writing depends on nothing but the value.
        if (!write(part, placed) || placed.at() != out.data() + offsets[part + 1]) {
            valid.store(false, std::memory_order_relaxed);
        }
    });
    return valid.load();
}

template <class Sink>
bool write_list(const Value::List& items, Sink& out, std::size_t depth_left) {
    out.put('[');
    if constexpr (std::is_same_v<Sink, StringSink>) {
        if (items.size() >= kParallelList) {
            const std::size_t runs = (items.size() + kWrittenRun - 1) / kWrittenRun;
            const bool written =
                append_parts_in_place(out.string(), runs, [&](std::size_t run, auto& sink) {
                    // Each run after the first begins with the comma before its first item.
                    const std::size_t first = run * kWrittenRun;
                    return write_items(items, first, std::min(items.size(), first + kWrittenRun),
                                       sink, depth_left);
                });
            if (!written) {
                return false;
            }
            out.put(']');
            return true;
        }
    }
    if (!write_items(items, 0, items.size(), out, depth_left)) {
        return false;
    }
    out.put(']');
    return true;
}

template <class Sink>
bool write_object(const Value::Object& members, Sink& out, std::size_t depth_left) {
    out.put('{');
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            out.put(',');
        }
        if (!write_string_to(members[i].first, out)) {
            return false;
        }
        out.put(':');
        if (!write_value_to(members[i].second, out, depth_left)) {
            return false;
        }
    }
    out.put('}');
    return true;
}

// Appends the characters of the text as they stand between the quotation marks of a string.
template <class Sink>
bool write_characters(std::string_view text, Sink& out) {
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

bool continues_character(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Where the pieces of a long text begin, and its end: each piece starts at a byte that does not
// continue a character, so every character lies within one piece and the pieces' texts, joined,
// are the text's; a piece that is not valid UTF-8 makes the whole text invalid.
std::vector<std::size_t> piece_starts(std::string_view text) {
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
    return starts;
}

template <class Sink>
bool write_string_to(std::string_view text, Sink& out) {
    out.put('"');
    if constexpr (std::is_same_v<Sink, StringSink>) {
        if (text.size() >= kLongWrittenText) {
            const std::vector<std::size_t> starts = piece_starts(text);
            if (!append_parts_in_place(out.string(), starts.size() - 1,
                                       [&](std::size_t piece, auto& sink) {
                                           return write_characters(
                                               text.substr(starts[piece],
                                                           starts[piece + 1] - starts[piece]),
                                               sink);
                                       })) {
                return false;
            }
            out.put('"');
            return true;
        }
    }
    if (!write_characters(text, out)) {
        return false;
    }
    out.put('"');
    return true;
}

template <class Sink>
bool write_value_to(const Value& value, Sink& out, std::size_t maximum_depth) {
    switch (value.kind()) {
        case Value::Kind::null:
            append_text(out, "null");
            return true;
        case Value::Kind::boolean:
            append_text(out, *value.as_bool() ? "true" : "false");
            return true;
        case Value::Kind::integer:
            append_text(out, *value.integer_text());
            return true;
        case Value::Kind::string:
            return write_string_to(*value.as_str(), out);
        case Value::Kind::list:
            return maximum_depth > 0 && write_list(*value.items(), out, maximum_depth - 1);
        case Value::Kind::object:
            return maximum_depth > 0 && write_object(*value.members(), out, maximum_depth - 1);
    }
    return false;
}

}  // namespace

bool write_string(std::string_view text, std::string& out) {
    StringSink sink(out);
    return write_string_to(text, sink);
}

std::optional<std::size_t> written_string_size(std::string_view text) {
    if (text.size() < kLongWrittenText) {
        CountingSink counted;
        return write_string_to(text, counted) ? std::optional(counted.size()) : std::nullopt;
    }
    const std::vector<std::size_t> starts = piece_starts(text);
    std::vector<std::size_t> sizes(starts.size() - 1, 0);
    std::atomic<bool> valid{true};
    workers::for_each_index(sizes.size(), [&](std::size_t piece) {
        CountingSink counted;
        if (!write_characters(text.substr(starts[piece], starts[piece + 1] - starts[piece]),
                              counted)) {
            valid.store(false, std::memory_order_relaxed);
        }
        sizes[piece] = counted.size();
    });
    if (!valid.load()) {
        return std::nullopt;
    }
    std::size_t size = 2;
    for (const std::size_t piece : sizes) {
        size += piece;
    }
    return size;
}

bool write_value(const Value& value, std::string& out, std::size_t maximum_depth) {
    StringSink sink(out);
    return write_value_to(value, sink, maximum_depth);
}

}  // namespace tovra::platform::json
