/*
 * Builds a "file:" URI in one pass over the path, copying the bytes that may stand as they are and
 * escaping the rest.
 */
#include "platform/sqlite/uri.hpp"

namespace tovra::platform::sqlite {
namespace {

bool is_unreserved(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
           byte == '~' || byte == '/';
}

}  // namespace

std::string file_uri(std::string_view absolute_path, std::string_view parameters) {
    constexpr char kHex[] = "0123456789ABCDEF";
    // An empty authority ("file://" then the path) keeps a path that starts with "//" a path.
    std::string uri = absolute_path.starts_with('/') ? "file://" : "file:";
    // Room for the worst case, three characters for each path byte, plus the "?".
    uri.reserve(uri.size() + absolute_path.size() * 3 + parameters.size() + 1);
    for (const char c : absolute_path) {
        // A signed char of 0x80 or above would give a negative index into `kHex`.
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            // High half first: a "?" (0x3F) becomes "%3F".
            uri.push_back(kHex[byte >> 4]);
            uri.push_back(kHex[byte & 0x0F]);
        }
    }
    if (!parameters.empty()) {
        uri.push_back('?');
        // Appended unescaped, so the caller encodes any special characters in the values.
        uri.append(parameters);
    }
    return uri;
}

}  // namespace tovra::platform::sqlite
