#include "native/dagster/loader/detail/approved_boundaries.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include "platform/json/reader.hpp"

namespace tovra::native::dagster::loader::detail {
namespace {

using platform::json::Value;

// An array of strings nests one level; one more lets a list or an object inside it be named
// as the element that is not a string, and deeper texts are refused by the reader itself.
constexpr std::size_t kMaximumDepth = 2;

constexpr std::string_view kExpected = "expected a JSON array of strings";

std::string_view kind_name(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::null:
            return "null";
        case Value::Kind::boolean:
            return "a boolean";
        case Value::Kind::integer:
            return "a number";
        case Value::Kind::string:
            return "a string";
        case Value::Kind::list:
            return "an array";
        case Value::Kind::object:
            return "an object";
    }
    return "a value";
}

bool json_space(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

std::size_t skip_space(std::string_view text, std::size_t at) {
    while (at < text.size() && json_space(text[at])) {
        ++at;
    }
    return at;
}

// Where the element that starts at `at` ends inside an array the reader has accepted: at the
// "," or "]" that follows it.
std::size_t skip_element(std::string_view text, std::size_t at) {
    std::size_t depth = 0;
    while (at < text.size()) {
        const char byte = text[at];
        if (byte == '"') {
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                at += text[at] == '\\' ? 1 : 0;
            }
        } else if (byte == '[' || byte == '{') {
            ++depth;
        } else if (byte == ']' || byte == '}') {
            if (depth == 0) {
                return at;
            }
            --depth;
        } else if (byte == ',' && depth == 0) {
            return at;
        }
        ++at;
    }
    return at;
}

// Where the element of the accepted array starts: the document's value itself when `element`
// is none.
std::size_t value_offset(std::string_view text, const std::size_t* element) {
    // The reader passes over a byte-order mark at the start.
    std::size_t at = skip_space(text, text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    if (element == nullptr) {
        return at;
    }
    at = skip_space(text, at + 1);  // past "["
    for (std::size_t index = 0; index < *element; ++index) {
        at = skip_space(text, skip_element(text, at) + 1);  // past ","
    }
    return at;
}

std::string position(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t at = 0; at < offset && at < text.size(); ++at) {
        if (text[at] == '\n') {
            ++line;
            line_start = at + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - line_start + 1);
}

}  // namespace

std::optional<std::string> read_approved_boundaries(std::string_view text,
                                                    ApprovedBoundaries& approved) {
    auto document = platform::json::read(text, kMaximumDepth);
    if (!document) {
        return std::string(kExpected) + "; " + document.error().message;
    }
    const Value& value = document.value();
    const Value::List* items = value.items();
    if (items == nullptr) {
        return std::string(kExpected) + ", found " + std::string(kind_name(value.kind())) + " at " +
               position(text, value_offset(text, nullptr));
    }
    for (std::size_t index = 0; index < items->size(); ++index) {
        const std::string* name = (*items)[index].as_str();
        if (name == nullptr) {
            return std::string(kExpected) + ", found " +
                   std::string(kind_name((*items)[index].kind())) + " as element " +
                   std::to_string(index + 1) + " at " + position(text, value_offset(text, &index));
        }
    }
    for (const Value& item : *items) {
        approved.insert(*item.as_str());
    }
    return std::nullopt;
}

}  // namespace tovra::native::dagster::loader::detail
