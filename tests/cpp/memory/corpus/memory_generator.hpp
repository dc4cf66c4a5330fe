#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tovra::memory::testing {

// The size of a generated memory.
struct MemoryShape {
    std::size_t tasks = 0;
    std::size_t notes = 0;
    std::size_t decisions = 0;
    std::size_t links_per_document = 0;     // authored links besides the dependencies
    std::size_t dependencies_per_task = 0;  // "depends-on" links of every task
};

struct GeneratedFile {
    std::string path;  // repository-relative
    std::string content;
};

// A deterministic memory of tasks in every lifecycle (some archived), notes and decisions, each
// with a title, a few sections, and links to the others written in every form a link may take:
// identities, repository and relative paths, file names with and without ".md", slugs (some
// shared by two documents), heading fragments (some ambiguous, some missing), web addresses and
// targets that name nothing. Tasks depend on other tasks, which makes dependency cycles.
std::vector<GeneratedFile> generate_memory(const MemoryShape& shape, std::uint64_t seed);

// Writes the files below `root`.
void write_memory(const std::filesystem::path& root, const std::vector<GeneratedFile>& files);

}  // namespace tovra::memory::testing
