#include "platform/python_syntax/detail/unicode_names.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include <unicode/uchar.h>

namespace tovra::platform::python_syntax::detail {
namespace {

struct NameAlias {
    std::string_view name;
    char32_t code_point;
};

constexpr NameAlias kNameAliases[] = {
#include "platform/python_syntax/detail/name_aliases.inc"
};

// Characters whose names ICU derives from the code point but that Python's name database does not
// know (their blocks have no individual names).
bool is_unnamed_ideograph(char32_t c) noexcept {
    return (c >= 0x17000 && c <= 0x187FF) || (c >= 0x18D00 && c <= 0x18D7F);
}

std::optional<char32_t> lookup_alias(std::string_view upper_name) {
    const auto* end = std::end(kNameAliases);
    const auto* found = std::lower_bound(
        std::begin(kNameAliases), end, upper_name,
        [](const NameAlias& alias, std::string_view name) { return alias.name < name; });
    if (found != end && found->name == upper_name) {
        return found->code_point;
    }
    return std::nullopt;
}

std::optional<char32_t> lookup_upper_name(const std::string& upper) {
    if (auto alias = lookup_alias(upper)) {
        return alias;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UChar32 found = u_charFromName(U_UNICODE_CHAR_NAME, upper.c_str(), &status);
    if (U_FAILURE(status) || found < 0 || is_unnamed_ideograph(static_cast<char32_t>(found))) {
        return std::nullopt;
    }
    return static_cast<char32_t>(found);
}

// The names a thread looked up last, by a hash of their upper-case spelling: a module that uses
// `\N{...}` tends to name the same few characters again and again, and the name database is slow
// to search. Plain bytes only, so that the table needs no construction or destruction per thread.
constexpr std::size_t kCachedNameLength = 96;
constexpr std::size_t kCacheSlots = 64;
constexpr std::int32_t kNoCharacter = -1;

struct CachedName {
    std::uint8_t length;  // 0: the slot is empty
    char name[kCachedNameLength];
    std::int32_t character;  // kNoCharacter for a name that names nothing
};

thread_local std::array<CachedName, kCacheSlots> recent_names{};

std::size_t slot_of(const std::string& upper) noexcept {
    std::uint32_t hash = 2166136261U;
    for (const char c : upper) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    }
    return hash % kCacheSlots;
}

}  // namespace

std::optional<char32_t> lookup_character_name(std::string_view name) {
    // The longest character name has 88 characters; anything much longer is no name.
    if (name.empty() || name.size() > 128) {
        return std::nullopt;
    }
    std::string upper(name);
    for (char& c : upper) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || byte < 0x20) {
            return std::nullopt;
        }
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (upper.size() >= kCachedNameLength) {
        return lookup_upper_name(upper);
    }
    CachedName& slot = recent_names[slot_of(upper)];
    if (slot.length == upper.size() && std::memcmp(slot.name, upper.data(), upper.size()) == 0) {
        if (slot.character == kNoCharacter) {
            return std::nullopt;
        }
        return static_cast<char32_t>(slot.character);
    }
    const std::optional<char32_t> found = lookup_upper_name(upper);
    slot.length = static_cast<std::uint8_t>(upper.size());
    std::memcpy(slot.name, upper.data(), upper.size());
    slot.character = found ? static_cast<std::int32_t>(*found) : kNoCharacter;
    return found;
}

}  // namespace tovra::platform::python_syntax::detail
