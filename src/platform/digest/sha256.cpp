#include "platform/digest/sha256.hpp"

#include <array>
#include <stdexcept>

#include <openssl/evp.h>

namespace tovra::platform::digest {
namespace {

std::string hex_of(const unsigned char* digest, unsigned int size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(std::size_t{size} * 2, '0');
    for (unsigned int i = 0; i < size; ++i) {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    return text;
}

void require(int outcome) {
    if (outcome != 1) {
        throw std::runtime_error("SHA-256 digest failed");
    }
}

// The digest's implementation, looked up once: naming it by EVP_sha256() on every use makes
// each digest search the providers again under their lock, which costs as much as hashing a
// small file and serialises the workers.
const EVP_MD* sha256_method() {
    static const EVP_MD* const method = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched != nullptr ? fetched : EVP_sha256();
    }();
    return method;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    require(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, sha256_method(), nullptr));
    return hex_of(digest.data(), size);
}

struct Sha256::Context {
    Context() : md(EVP_MD_CTX_new()) {
        if (md == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~Context() { EVP_MD_CTX_free(md); }
    EVP_MD_CTX* md;
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    require(EVP_DigestInit_ex2(context_->md, sha256_method(), nullptr));
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    require(EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()));
}

std::string Sha256::finish_hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    require(EVP_DigestFinal_ex(context_->md, digest.data(), &size));
    return hex_of(digest.data(), size);
}

}  // namespace tovra::platform::digest
