#pragma once

// Random repositories for the differential test against the git command line: nested folders
// and files whose names exercise the pattern syntax, ignore files in random folders, an
// info/exclude and a global excludes file, and a random part of the files in the index.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tovra::oracles {

namespace fs = std::filesystem;

// A small deterministic generator, the same on every platform.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& items) {
        return items[below(items.size())];
    }

  private:
    std::uint64_t state_;
};

struct GeneratedTree {
    std::vector<std::string> files;    // every file, relative to the top, "/"-separated
    std::vector<std::string> folders;  // every folder but the top
};

inline const std::vector<std::string>& folder_names() {
    static const std::vector<std::string> names = {
        "a", "b", "c", "notes", "docs", "build", "x y", "#x", "!y", "[z]", "A", "deep", ".ai",
    };
    return names;
}

inline const std::vector<std::string>& file_names() {
    static const std::vector<std::string> names = {
        "a.md",        "b.md",     "keep.md",        "x.txt",     "README.md", "readme.md",
        "a b.md",      "#hash.md", "!bang.md",       "trailing ", "c.MD",      "log.log",
        "weird[1].md", "q?.md",    "back\\slash.md", "notes",     "b",         "Z.md",
    };
    return names;
}

// Patterns that exercise each rule of the syntax; "!" and trailing spaces are added at random.
inline const std::vector<std::string>& pattern_bodies() {
    static const std::vector<std::string> bodies = {
        // The last component, at any depth.
        "*.md",
        "*.txt",
        "keep.md",
        "a*",
        "?.md",
        "[ab].md",
        "[!a]*.md",
        "[[:upper:]]*",
        "README.md",
        "*.MD",
        "b",
        "notes",
        "*",
        "[a-c]*",
        "*[[:digit:]]*",
        "x y",
        // Anchored.
        "/a",
        "/notes/*.md",
        "a/b",
        "a/b.md",
        "docs/**/x.txt",
        "**/b",
        "**/notes/*.md",
        "a/**",
        "b/**/",
        "/**/c.md",
        "deep/**/*.md",
        "*/a.md",
        "a/*/b.md",
        "ab**/c",
        "/x y/a.md",
        ".ai/**/keep.md",
        ".ai/notes/",
        "/.ai",
        // Folders only.
        "notes/",
        "a/",
        "build/",
        "*/",
        "deep/",
        "[[:lower:]]/",
        // Escapes.
        "\\#hash.md",
        "\\!bang.md",
        "trailing\\ ",
        "weird\\[1\\].md",
        "back\\\\slash.md",
        "q\\?.md",
        "\\*.md",
        "#not-a-pattern",
        "\\#x/",
    };
    return bodies;
}

inline std::string random_pattern_file(Random& random) {
    std::string content;
    const std::size_t lines = 1 + random.below(6);
    const std::string line_end = random.chance(15) ? "\r\n" : "\n";
    for (std::size_t i = 0; i < lines; ++i) {
        if (random.chance(8)) {
            content += line_end;  // a blank line
        }
        std::string line = random.pick(pattern_bodies());
        if (random.chance(30)) {
            line = "!" + line;
        }
        if (random.chance(10)) {
            line += "  ";
        }
        content += line + line_end;
    }
    if (random.chance(20)) {
        content.pop_back();  // no final line break
    }
    return content;
}

// Folders and files below the top, up to four levels deep.
inline GeneratedTree random_tree(Random& random) {
    GeneratedTree tree;
    std::vector<std::string> parents = {""};
    const std::size_t folder_count = 2 + random.below(8);
    for (std::size_t i = 0; i < folder_count; ++i) {
        const std::string parent = random.pick(parents);
        if (std::count(parent.begin(), parent.end(), '/') >= 3) {
            continue;
        }
        const std::string folder =
            (parent.empty() ? "" : parent + "/") + random.pick(folder_names());
        if (std::find(parents.begin(), parents.end(), folder) == parents.end()) {
            parents.push_back(folder);
            tree.folders.push_back(folder);
        }
    }
    const std::size_t file_count = 8 + random.below(25);
    for (std::size_t i = 0; i < file_count; ++i) {
        const std::string parent = random.pick(parents);
        const std::string file = (parent.empty() ? "" : parent + "/") + random.pick(file_names());
        const bool clashes =
            std::find(parents.begin(), parents.end(), file) != parents.end() ||
            std::find(tree.files.begin(), tree.files.end(), file) != tree.files.end();
        if (!clashes) {
            tree.files.push_back(file);
        }
    }
    return tree;
}

// Canonical memory sources below a memory root, some of them at random.
inline std::vector<std::string> random_memory_files(Random& random) {
    static const std::vector<std::string> candidates = {
        ".ai/tasks/in-progress/20240101T000000_000000Z__FIX-keep.md",
        ".ai/tasks/completed/20240102T000000_000000Z__CHORE-a.md",
        ".ai/_archive/tasks/completed/20230101T000000_000000Z__FEAT-b.md",
        ".ai/knowledge/repo/notes/20240103T000000_000000Z__NOTE-keep.md",
        ".ai/knowledge/repo/decisions/20240104T000000_000000Z__ADR-a.md",
        ".ai/knowledge/repo/skills/a/SKILL.md",
        ".ai/knowledge/repo/skills/a/tools/run.sh",
        ".ai/knowledge/repo/skills/a/notes/x.md",
        ".ai/_archive/knowledge/repo/skills/b/SKILL.md",
        ".ai/_archive/knowledge/repo/skills/b/b.md",
    };
    std::vector<std::string> files;
    for (const std::string& candidate : candidates) {
        if (random.chance(70)) {
            files.push_back(candidate);
        }
    }
    return files;
}

}  // namespace tovra::oracles
