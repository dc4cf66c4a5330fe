#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace tovra::memory::testing {

// A kind of note made to be slow to index: constructs repeated, nested or left open until the
// note is long. Every note opens with its one title, so that it is indexed whole.
struct HostileShape {
    const char* name;
    std::string (*make)(std::size_t size);  // a note of about `size` bytes
    // For the tables, whose slowness used to grow fastest: measured up to 1 MiB.
    bool table = false;
};

// Every shape, in a fixed order: the first is the content of ordinary notes.
std::span<const HostileShape> hostile_shapes();

// The note's name in a repository's memory.
inline constexpr const char* kHostileNotePath =
    ".ai/knowledge/repo/notes/20240101T000000_000000Z__NOTE-hostile.md";

}  // namespace tovra::memory::testing
