/*
 * Hashes a file as a stream: each piece goes into one running digest, which becomes hex text only
 * after the whole read has succeeded.
 */
#include "facts/snapshot/detail/fingerprints.hpp"

#include "platform/digest/sha256.hpp"
#include "platform/files/read_file.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::facts::snapshot::detail {

std::optional<std::string> file_fingerprint(const std::string& path) {
    platform::digest::Sha256 digest;
    const bool read = platform::files::read_regular_file_in_pieces(
        path, platform::files::Links::follow,
        [&](std::string_view piece) {
            platform::interruption::stop_if_requested();  // a file of gigabytes, piece by piece
            digest.update(piece);
        });
    // A failed read may already have fed some pieces, so the partial digest is dropped.
    if (!read) {
        return std::nullopt;
    }
    return digest.finish_hex();
}

}  // namespace tovra::facts::snapshot::detail
