/*
 * Keeps one process-wide table of verified blobs, guarded by a single mutex. note_verified creates
 * an entry with its document size, and note_validated can merely mark an entry that exists, so it
 * has to come second. Lookups return copies, so no reference into the table outlives the lock.
 */
#include "native/cache/detail/records/verified_blobs.hpp"

#include <mutex>
#include <string>
#include <unordered_map>

namespace tovra::native::cache::detail::records {
namespace {

constexpr std::size_t kMostRemembered = 256;

struct VerifiedBlob {
    std::size_t document_size = 0;
    bool validated = false;
};

struct VerifiedBlobs {
    std::mutex mutex;
    std::unordered_map<std::string, VerifiedBlob> blobs;  // by fingerprint, NUL, kind
};

VerifiedBlobs& verified_blobs() {
    static VerifiedBlobs* const blobs = new VerifiedBlobs;  // never destroyed: used at exit too
    return *blobs;
}

// The NUL keeps pairs apart that would otherwise join to the same text: "ab" with "c" and "a" with
// "bc" would both give "abc".
std::string blob_key(std::string_view fingerprint, std::string_view kind) {
    std::string key;
    key.reserve(fingerprint.size() + 1 + kind.size());
    key.append(fingerprint).push_back('\0');
    key.append(kind);
    return key;
}

}  // namespace

std::optional<std::size_t> verified_document_size(std::string_view fingerprint,
                                                  std::string_view kind) {
    VerifiedBlobs& blobs = verified_blobs();
    const std::string key = blob_key(fingerprint, kind);
    const std::lock_guard lock(blobs.mutex);
    const auto found = blobs.blobs.find(key);
    if (found == blobs.blobs.end()) {
        return std::nullopt;
    }
    return found->second.document_size;
}

void note_verified(std::string_view fingerprint, std::string_view kind, std::size_t document_size) {
    VerifiedBlobs& blobs = verified_blobs();
    std::string key = blob_key(fingerprint, kind);
    const std::lock_guard lock(blobs.mutex);
    // The size is tested before the key is looked up. A note that arrives at 256 entries therefore
    // empties the table and leaves one entry, even if its key was already there, and validated
    // marks go with the rest.
    if (blobs.blobs.size() >= kMostRemembered) {
        blobs.blobs.clear();
    }
    // The same bytes verified again keep what was found of their record.
    blobs.blobs[std::move(key)].document_size = document_size;
}

void note_validated(std::string_view fingerprint, std::string_view kind) {
    VerifiedBlobs& blobs = verified_blobs();
    const std::string key = blob_key(fingerprint, kind);
    const std::lock_guard lock(blobs.mutex);
    const auto found = blobs.blobs.find(key);
    // An entry may have been cleared since it was verified. The mark is then dropped, because a
    // new entry made here would claim a document size of 0.
    if (found != blobs.blobs.end()) {
        found->second.validated = true;
    }
}

bool is_validated(std::string_view fingerprint, std::string_view kind) {
    VerifiedBlobs& blobs = verified_blobs();
    const std::string key = blob_key(fingerprint, kind);
    const std::lock_guard lock(blobs.mutex);
    const auto found = blobs.blobs.find(key);
    // False also covers an unknown blob, so it means not known to be validated, not found invalid.
    return found != blobs.blobs.end() && found->second.validated;
}

}  // namespace tovra::native::cache::detail::records
