/*
 * Estimates how large query values would be as JSON-like text and spells blobs out in hexadecimal.
 * A finished value goes through `approximate_bytes`, which visits it and recurses into lists and
 * maps; the functions per kind give matching figures from SQLite's raw values, so a reader can
 * count a value before building it. Running totals are added with saturation, so an enormous size
 * cannot wrap round and pass for a small one.
 */
#include "memory/engine/querying/detail/query_values.hpp"

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace tovra::memory::engine::querying::detail {
namespace {

constexpr std::uint64_t kBoolBytes = 5;
constexpr std::uint64_t kQuotes = 2;
// A blob is the map {"$type": "blob", "hex": "<2 digits per byte>"}.
constexpr std::uint64_t kBlobBytes = 26;

// Saturates at the largest 64-bit value. The room left is compared before adding, because a sum
// that had already wrapped would look small.
std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

struct Estimate {
    std::uint64_t operator()(MemoryQueryNull) const { return kNullBytes; }
    std::uint64_t operator()(bool) const { return kBoolBytes; }
    std::uint64_t operator()(const MemoryQueryInteger& integer) const {
        return integer.decimal.size() + kQuotes;
    }
    std::uint64_t operator()(double real) const { return real_bytes(real); }
    std::uint64_t operator()(const std::string& text) const { return text_bytes(text.size()); }
    std::uint64_t operator()(const MemoryQueryList& items) const {
        // Two bytes for the brackets and one separator per item: three nulls give 2 + 3 + 3 * 4 =
        // 17.
        std::uint64_t total = kQuotes + items.size();
        for (const auto& item : items) {
            total = add(total, approximate_bytes(item));
        }
        return items.empty() ? kQuotes : total;
    }
    std::uint64_t operator()(const MemoryQueryMap& entries) const {
        std::uint64_t total = kQuotes + entries.size();
        for (const auto& entry : entries) {
            // The 3 covers the key's two quotes and its colon. A blob of n bytes kept as a map
            // gives 2 + 2, then 5 + 3 + 6 for "$type" and 3 + 3 + 2n + 2 for "hex", which is 26 +
            // 2n, the same as `blob_bytes`.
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

std::uint64_t approximate_bytes(const MemoryQueryValue& value) {
    return std::visit(Estimate{}, value.value);
}

std::uint64_t integer_bytes(std::int64_t value) noexcept {
    // The longest 64-bit integer takes 20 characters with its sign, so the conversion always fits
    // and its error code needs no check. For -12 the result is 3 + 2 = 5.
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return static_cast<std::uint64_t>(written.ptr - digits.data()) + kQuotes;
}

// The length of the shortest decimal that reads back as the same real, without exponent.
std::uint64_t real_bytes(double value) noexcept {
    // The longest are the largest finite reals (309 digits and a sign) and the smallest
    // subnormal ones ("0." and 324 digits).
    std::array<char, 400> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                       std::chars_format::fixed);
    return written.ec == std::errc() ? static_cast<std::uint64_t>(written.ptr - digits.data())
                                     : digits.size();
}

std::uint64_t text_bytes(std::uint64_t bytes) noexcept {
    return add(bytes, kQuotes);
}

std::uint64_t blob_bytes(std::uint64_t bytes) noexcept {
    // The size is compared with half the maximum before doubling, so the product cannot wrap.
    // Three bytes give 26 + 6 = 32.
    return add(kBlobBytes, bytes > std::numeric_limits<std::uint64_t>::max() / 2
                               ? std::numeric_limits<std::uint64_t>::max()
                               : 2 * bytes);
}

void write_hexadecimal(std::string_view bytes, std::string& hex) {
    constexpr char kDigits[] = "0123456789abcdef";
    hex.resize(bytes.size() * 2);
    char* out = hex.data();
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and its shift would give an
        // index outside the digits. As unsigned, 0xAF gives "af".
        const auto byte = static_cast<unsigned char>(c);
        *out++ = kDigits[byte >> 4];
        *out++ = kDigits[byte & 0x0F];
    }
}

}  // namespace tovra::memory::engine::querying::detail
