#pragma once

// Memory trees written document by document, loaded through discovery, corpus loading and
// graph resolution as the index build does it.

#include <cstddef>
#include <cstdio>
#include <string>

#include "memory/corpus/load_discovered_memory_corpus.hpp"
#include "memory/graph/resolve_memory_graph.hpp"
#include "memory/source/memory_tree.hpp"

namespace tovra::memory::testing {

// The creation timestamp of document number `n` (distinct for n below a million).
inline std::string stamp(int n) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%06d", n);
    return std::string("20240101T000000_") + fraction + "Z";
}

inline std::string task_identity(int n) {
    return "task:" + stamp(n);
}
inline std::string note_identity(int n) {
    return "note:" + stamp(n);
}
inline std::string decision_identity(int n) {
    return "decision:" + stamp(n);
}

inline std::string task_name(int n, const std::string& slug) {
    return stamp(n) + "__FEAT-" + slug + ".md";
}

// Repository paths of documents. `lifecycle` is a lifecycle folder name such as "in-progress".
inline std::string task_path(const std::string& lifecycle, int n, const std::string& slug) {
    return ".ai/tasks/" + lifecycle + "/" + task_name(n, slug);
}
inline std::string archived_task_path(const std::string& lifecycle, int n,
                                      const std::string& slug) {
    return ".ai/_archive/tasks/" + lifecycle + "/" + task_name(n, slug);
}
inline std::string note_path(int n, const std::string& slug) {
    return ".ai/knowledge/repo/notes/" + stamp(n) + "__NOTE-" + slug + ".md";
}
inline std::string decision_path(int n, const std::string& slug) {
    return ".ai/knowledge/repo/decisions/" + stamp(n) + "__ADR-" + slug + ".md";
}
inline std::string skill_path(const std::string& name) {
    return ".ai/knowledge/repo/skills/" + name + "/SKILL.md";
}

struct LoadedMemory {
    corpus::MemoryCorpus corpus;
    graph::MemoryGraph graph;
};

inline corpus::MemoryCorpus load_corpus(const source::MemoryTree& tree,
                                        std::size_t max_workers = 0) {
    return corpus::load_discovered_memory_corpus(tree.discover(), max_workers);
}

inline LoadedMemory load_memory(const source::MemoryTree& tree, std::size_t max_workers = 0) {
    LoadedMemory memory{load_corpus(tree, max_workers), {}};
    memory.graph = graph::resolve_memory_graph(memory.corpus);
    return memory;
}

}  // namespace tovra::memory::testing
