#include "memory/engine/querying/detail/query_values.hpp"

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/text/utf8.hpp"

namespace tovra::memory::engine::querying::detail {
namespace {

using platform::sqlite::Statement;

constexpr std::uint64_t kNullBytes = 4;
constexpr std::uint64_t kBoolBytes = 5;
constexpr std::uint64_t kQuotes = 2;
// A blob is the map {"$type": "blob", "hex": "<2 digits per byte>"}.
constexpr std::uint64_t kBlobBytes = 26;

std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

std::string decimal(std::int64_t value) {
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return std::string(digits.data(), written.ptr);
}

// The length of the shortest decimal that reads back as the same real, without exponent.
std::uint64_t real_digits(double value) {
    // The longest are the largest finite reals (309 digits and a sign) and the smallest
    // subnormal ones ("0." and 324 digits).
    std::array<char, 400> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                       std::chars_format::fixed);
    return written.ec == std::errc() ? static_cast<std::uint64_t>(written.ptr - digits.data())
                                     : digits.size();
}

std::string hexadecimal(std::string_view bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

MemoryQueryValue blob_value(std::string_view bytes) {
    MemoryQueryMap map;
    map.reserve(2);
    map.push_back({"$type", MemoryQueryValue{std::string("blob")}});
    map.push_back({"hex", MemoryQueryValue{hexadecimal(bytes)}});
    return MemoryQueryValue{std::move(map)};
}

struct Estimate {
    std::uint64_t operator()(MemoryQueryNull) const { return kNullBytes; }
    std::uint64_t operator()(bool) const { return kBoolBytes; }
    std::uint64_t operator()(const MemoryQueryInteger& integer) const {
        return integer.decimal.size() + kQuotes;
    }
    std::uint64_t operator()(double real) const { return real_digits(real); }
    std::uint64_t operator()(const std::string& text) const { return text.size() + kQuotes; }
    std::uint64_t operator()(const MemoryQueryList& items) const {
        std::uint64_t total = kQuotes + items.size();
        for (const auto& item : items) {
            total = add(total, approximate_bytes(item));
        }
        return items.empty() ? kQuotes : total;
    }
    std::uint64_t operator()(const MemoryQueryMap& entries) const {
        std::uint64_t total = kQuotes + entries.size();
        for (const auto& entry : entries) {
            total = add(total, add(entry.key.size() + 3, approximate_bytes(entry.value)));
        }
        return entries.empty() ? kQuotes : total;
    }
};

}  // namespace

std::string_view storage_class_name(int type) noexcept {
    switch (type) {
        case SQLITE_INTEGER:
            return "Integer";
        case SQLITE_FLOAT:
            return "Real";
        case SQLITE_TEXT:
            return "Text";
        case SQLITE_BLOB:
            return "Blob";
        default:
            return "Null";
    }
}

MemoryQueryValue encode_value(const Statement& statement, int column, bool valid_text) {
    switch (statement.column_type(column)) {
        case SQLITE_INTEGER:
            return MemoryQueryValue{MemoryQueryInteger{decimal(statement.column_int(column))}};
        case SQLITE_FLOAT:
            return MemoryQueryValue{statement.column_real(column)};
        case SQLITE_TEXT: {
            const std::string_view text = statement.column_text(column);
            return MemoryQueryValue{valid_text ? std::string(text)
                                               : platform::text::lossy_utf8(text)};
        }
        case SQLITE_BLOB:
            return blob_value(statement.column_blob(column));
        default:
            return MemoryQueryValue{MemoryQueryNull{}};
    }
}

std::uint64_t approximate_bytes(const MemoryQueryValue& value) {
    return std::visit(Estimate{}, value.value);
}

std::optional<std::uint64_t> approximate_column_bytes(const Statement& statement, int column) {
    switch (statement.column_type(column)) {
        case SQLITE_INTEGER:
            return decimal(statement.column_int(column)).size() + kQuotes;
        case SQLITE_FLOAT:
            return real_digits(statement.column_real(column));
        case SQLITE_TEXT: {
            const std::string_view text = statement.column_text(column);
            if (!platform::text::is_valid_utf8(text)) {
                return std::nullopt;
            }
            return text.size() + kQuotes;
        }
        case SQLITE_BLOB:
            return add(kBlobBytes, 2 * static_cast<std::uint64_t>(statement.column_bytes(column)));
        default:
            return kNullBytes;
    }
}

}  // namespace tovra::memory::engine::querying::detail
