#pragma once

#include <string>
#include <string_view>

namespace tovra::platform::digest {

// The SHA-256 digest of the bytes as 64 lowercase hexadecimal digits (high nibble first).
std::string sha256_hex(std::string_view bytes);

}  // namespace tovra::platform::digest
