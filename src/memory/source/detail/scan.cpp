#include "memory/source/detail/scan.hpp"

#include <filesystem>
#include <iterator>
#include <utility>

#include "platform/text/utf8.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::memory::source::detail {
namespace {

// Below this many steps the walk's own thread does them: handing them to the pool would cost
// about as much as they do.
constexpr std::size_t kStepsWorthThePool = 32;

}  // namespace

SourcePath SourcePath::child(std::string_view name) const {
    SourcePath path{native, std::nullopt};
    path.native += '/';
    path.native += name;
    if (portable && platform::text::is_valid_utf8(name)) {
        path.portable = *portable + "/" + std::string(name);
    }
    return path;
}

SourcePath DiscoveryScan::memory_folder() const {
    return SourcePath{(std::filesystem::path(root_) / ".ai").string(), ".ai"};
}

void DiscoveryScan::report(const SourcePath& path, DiscoveryDiagnosticKind kind,
                           std::string_view message, std::string_view detail) {
    std::string text(message);
    text += detail;
    result_.diagnostics.push_back(DiscoveryDiagnostic{
        path.portable ? *path.portable : platform::text::lossy_utf8(path.native), std::move(text),
        kind});
}

const platform::files::Directory& DiscoveryScan::keep(platform::files::Directory folder) {
    return kept_.emplace_back(std::move(folder));
}

void DiscoveryScan::run_deferred() {
    std::vector<DiscoveryResult> found(deferred_.size());
    platform::workers::for_each_index(
        deferred_.size(),
        [&](std::size_t i) {
            DiscoveryScan own(root_);
            deferred_[i](own);
            found[i] = own.take_result();
        },
        deferred_.size() < kStepsWorthThePool ? 1 : 0);
    const auto append = [](auto& to, auto& from) {
        to.insert(to.end(), std::make_move_iterator(from.begin()),
                  std::make_move_iterator(from.end()));
    };
    // Each list is given its whole size before the parts are moved in: grown part by part, the
    // documents were moved through several ever larger arrays, memory touched for the first time
    // each (some 1,900 page faults for 10,000 documents).
    const auto reserve = [&found](auto& to, auto member) {
        std::size_t size = to.size();
        for (const DiscoveryResult& part : found) {
            size += (part.*member).size();
        }
        to.reserve(size);
    };
    reserve(result_.documents, &DiscoveryResult::documents);
    reserve(result_.skill_files, &DiscoveryResult::skill_files);
    reserve(result_.diagnostics, &DiscoveryResult::diagnostics);
    for (DiscoveryResult& part : found) {
        append(result_.documents, part.documents);
        append(result_.skill_files, part.skill_files);
        append(result_.diagnostics, part.diagnostics);
    }
    deferred_.clear();
    kept_.clear();
}

}  // namespace tovra::memory::source::detail
