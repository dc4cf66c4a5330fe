/*
 * Hashes files on the worker pool, each task reading one file's bytes and returning their SHA-256
 * in hexadecimal.
 */
#include "facts/snapshot/main/hash_files.hpp"

#include "platform/digest/sha256.hpp"
#include "platform/files/read_file.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::facts::snapshot::main {

std::vector<std::optional<std::string>> hash_files(const std::vector<std::string>& paths) {
    return platform::workers::parallel_map(
        paths, [](const std::string& path) -> std::optional<std::string> {
            const auto bytes =
                platform::files::read_regular_file(path, platform::files::Links::follow);
            // A failed read yields an empty result for this path alone, leaving the others
            // unaffected.
            if (!bytes) {
                return std::nullopt;
            }
            return platform::digest::sha256_hex(*bytes);
        });
}

}  // namespace tovra::facts::snapshot::main
