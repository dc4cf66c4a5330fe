#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tovra::platform::digest {

// The SHA-256 digest of the bytes as 64 lowercase hexadecimal digits (high nibble first).
std::string sha256_hex(std::string_view bytes);

// A SHA-256 digest fed piece by piece, for content too large to hold at once.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The digest of everything fed, as sha256_hex writes it. Call once.
    std::string finish_hex();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace tovra::platform::digest
