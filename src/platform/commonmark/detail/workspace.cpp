#include "platform/commonmark/detail/workspace.hpp"

#include <utility>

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

}  // namespace

std::unique_ptr<Workspace> take_workspace() {
    if (!kept_gone && kept.workspace) {
        return std::move(kept.workspace);
    }
    return std::make_unique<Workspace>();
}

void return_workspace(std::unique_ptr<Workspace> workspace, std::size_t text_size) {
    if (text_size > kLargestKeptText || kept_gone || kept.workspace) {
        return;
    }
    workspace->tree.clear();
    workspace->definitions.clear();
    workspace->arena.clear();
    kept.workspace = std::move(workspace);
}

}  // namespace tovra::platform::commonmark::detail
