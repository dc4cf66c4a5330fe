#include "memory/source/collect_memory_sources.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <numeric>
#include <optional>
#include <tuple>
#include <vector>

#include "memory/source/append_collision_diagnostics.hpp"
#include "memory/source/classify.hpp"
#include "memory/source/detail/messages.hpp"
#include "memory/source/detail/scan.hpp"
#include "memory/source/detail/tree.hpp"
#include "platform/files/directory.hpp"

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

// Sorts stably by path; each record is moved once, in place of at every step of the sort.
template <class Record>
void sort_by_path(std::vector<Record>& records) {
    const auto by_path = [](const Record& left, const Record& right) {
        return left.repository_relative_path < right.repository_relative_path;
    };
    if (std::is_sorted(records.begin(), records.end(), by_path)) {
        return;
    }
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&records, &by_path](std::size_t a, std::size_t b) {
                         return by_path(records[a], records[b]);
                     });
    std::vector<Record> sorted;
    sorted.reserve(records.size());
    for (const std::size_t position : order) {
        sorted.push_back(std::move(records[position]));
    }
    records.swap(sorted);
}

// Opens what classifying needs of the Git repository on a thread of its own while the memory
// folder is walked, when there is a memory folder: opening the first repository of a process also
// starts the Git library, which reads the system's certificates.
std::future<std::optional<detail::GitClassification>> open_git_meanwhile(
    const detail::DiscoveryScan& scan, const std::string& repository_root) {
    struct stat status {};
    if (::stat(scan.memory_folder().native.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return {};
    }
    return std::async(std::launch::async, [repository_root] {
        return detail::open_git_classification(repository_root);
    });
}

}  // namespace

PendingDiscovery discover_memory_sources(const std::string& repository_root) {
    detail::DiscoveryScan scan(repository_root);
    auto git = open_git_meanwhile(scan, repository_root);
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
