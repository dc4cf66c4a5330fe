#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovra::native::cache::detail::records {

// Documents of this many bytes or more are stored compressed, behind the marker.
inline constexpr std::size_t kCompressionThreshold = 512;
inline constexpr std::string_view kCompressionMarker{"tovra-zlib-v1\0", 14};

// Appends the document as one complete zlib stream (deflate level 1, 15-bit window, memory level
// 8, default strategy: the stream Python's zlib.compress(document, 1) gives). False when the
// compressor fails; `out` then holds a partial stream.
bool append_compressed(std::string_view document, std::string& out);

// The document inside one zlib stream, or nothing when the stream is damaged or truncated, has
// bytes after its end, or inflates to more than `maximum_bytes` (no bound for the largest value).
// At most `maximum_bytes` + 1 bytes are ever produced, so a small stream cannot expand without
// limit.
std::optional<std::string> inflate_document(std::string_view stream, std::uint64_t maximum_bytes);

}  // namespace tovra::native::cache::detail::records
