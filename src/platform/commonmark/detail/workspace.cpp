#include "platform/commonmark/detail/workspace.hpp"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace tovra::platform::commonmark::detail {

namespace {

// Texts up to this size leave their workspace to the next parser on the thread.
constexpr std::size_t kLargestKeptText = 64 * 1024;

// The workspace a thread keeps, released when the thread ends.
struct KeptWorkspace {
    std::unique_ptr<Workspace> workspace;
    ~KeptWorkspace();
};

thread_local KeptWorkspace kept;
// Set once `kept` is gone, as the thread ends: a parser that ends after that (one held by
// another object that outlives it) releases its workspace itself.
thread_local bool kept_gone = false;

KeptWorkspace::~KeptWorkspace() {
    kept_gone = true;
}

// The workspaces of large texts, kept while `keepers` is not zero. There are never more than
// parsers of large texts that ran at once: each parser of a large text takes one from here
// before it makes one.
struct LargeWorkspaces {
    std::atomic<std::size_t> keepers = 0;
    std::mutex mutex;  // guards `kept`
    std::vector<std::unique_ptr<Workspace>> kept;
};

LargeWorkspaces large;

void empty(Workspace& workspace) {
    workspace.tree.clear();
    workspace.definitions.clear();
    workspace.arena.clear();
}

}  // namespace

std::unique_ptr<Workspace> take_workspace(std::size_t text_size) {
    if (text_size > kLargestKeptText) {
        const std::lock_guard lock(large.mutex);
        if (!large.kept.empty()) {
            std::unique_ptr<Workspace> workspace = std::move(large.kept.back());
            large.kept.pop_back();
            return workspace;
        }
    }
    if (!kept_gone && kept.workspace) {
        return std::move(kept.workspace);
    }
    return std::make_unique<Workspace>();
}

void return_workspace(std::unique_ptr<Workspace> workspace, std::size_t text_size) {
    if (text_size > kLargestKeptText && large.keepers.load() > 0) {
        empty(*workspace);
        const std::lock_guard lock(large.mutex);
        // Asked again under the lock: the last keeper gives back what is kept under it.
        if (large.keepers.load() > 0) {
            large.kept.push_back(std::move(workspace));
            return;
        }
    }
    if (text_size > kLargestKeptText || kept_gone || kept.workspace) {
        return;
    }
    empty(*workspace);
    kept.workspace = std::move(workspace);
}

void keep_large_workspaces() {
    large.keepers.fetch_add(1);
}

void stop_keeping_large_workspaces() {
    if (large.keepers.fetch_sub(1) != 1) {
        return;
    }
    // What a parser returns once the lock is free finds no keeper, unless a new one came.
    std::vector<std::unique_ptr<Workspace>> released;
    const std::lock_guard lock(large.mutex);
    released.swap(large.kept);
}

}  // namespace tovra::platform::commonmark::detail
