#include "memory/source/collect_memory_sources.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <optional>
#include <tuple>
#include <vector>

#include "memory/records/sort_moving_once.hpp"
#include "memory/source/append_collision_diagnostics.hpp"
#include "memory/source/classify.hpp"
#include "memory/source/detail/messages.hpp"
#include "memory/source/detail/scan.hpp"
#include "memory/source/detail/tree.hpp"
#include "platform/files/directory.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::memory::source {
namespace {

void walk_memory_folder(detail::DiscoveryScan& scan) {
    const std::string& root = scan.root();
    auto directory = platform::files::Directory::open(root.empty() ? "." : root);
    if (!directory) {
        // The root is not a folder one can look into: ".ai" below it cannot be inspected.
        if (directory.error().code != ENOENT) {
            scan.report(scan.memory_folder(), DiscoveryDiagnosticKind::filesystem_error,
                        detail::kCannotInspectDirectory, directory.error().text());
        }
        return;
    }
    detail::RepositoryScanner(scan).scan_memory_folder(directory.value());
    scan.run_deferred();
}

// Sorts stably by path.
template <class Record>
void sort_by_path(std::vector<Record>& records) {
    records::stable_sort_moving_once(records, [](const Record& left, const Record& right) {
        return left.repository_relative_path < right.repository_relative_path;
    });
}

bool memory_folder_exists(const detail::DiscoveryScan& scan) {
    struct stat status {};
    return ::stat(scan.memory_folder().native.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Opens what classifying needs of the Git repository on a thread of its own while the memory
// folder is walked: opening the first repository of a process also starts the Git library, which
// reads the system's certificates.
std::future<std::optional<detail::GitClassification>> open_git_meanwhile(
    const std::string& repository_root) {
    return std::async(std::launch::async, [repository_root] {
        return detail::open_git_classification(repository_root);
    });
}

// Starts the worker pool on a thread of its own while the memory folder is walked: the first use
// of the pool in a process starts its threads, which the walk's per-file steps (and the loading
// after discovery) would otherwise wait for.
std::future<void> start_workers_meanwhile() {
    return std::async(std::launch::async,
                      [] { platform::workers::for_each_index(1, [](std::size_t) {}); });
}

}  // namespace

PendingDiscovery discover_memory_sources(const std::string& repository_root) {
    detail::DiscoveryScan scan(repository_root);
    // Without a memory folder there is nothing to classify, load or hand to the workers.
    std::future<std::optional<detail::GitClassification>> git;
    std::future<void> workers;
    if (memory_folder_exists(scan)) {
        git = open_git_meanwhile(repository_root);
        workers = start_workers_meanwhile();
    }
    walk_memory_folder(scan);
    PendingDiscovery pending{scan.take_result(), git.valid() ? TrackingClassifier(std::move(git))
                                                             : TrackingClassifier(repository_root)};
    DiscoveryResult& result = pending.result;
    append_collision_diagnostics(repository_root, result);
    sort_by_path(result.documents);
    sort_by_path(result.skill_files);
    std::stable_sort(result.diagnostics.begin(), result.diagnostics.end(),
                     [](const DiscoveryDiagnostic& left, const DiscoveryDiagnostic& right) {
                         return std::tie(left.path, left.kind, left.message) <
                                std::tie(right.path, right.kind, right.message);
                     });
    return pending;
}

DiscoveryResult collect_memory_sources(const std::string& repository_root) {
    PendingDiscovery pending = discover_memory_sources(repository_root);
    for (DiscoveredDocument& document : pending.result.documents) {
        pending.tracking.classify(document);
    }
    for (DiscoveredSkillFile& file : pending.result.skill_files) {
        pending.tracking.classify(file);
    }
    return std::move(pending.result);
}

}  // namespace tovra::memory::source
