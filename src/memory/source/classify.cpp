/*
 * Decides how Git sees a record: the index is asked first, then the exclude rules, and an ignored
 * file is told apart by where the deciding pattern was read. The classifier obtains its Git
 * context at the first question and reuses it for later records. Without a context a record keeps
 * the tracking value it already had.
 */
#include "memory/source/classify.hpp"

#include <string_view>
#include <utility>

namespace tovra::memory::source {

TrackingClassifier::TrackingClassifier(std::string repository_root)
    : repository_root_(std::move(repository_root)) {}

TrackingClassifier::TrackingClassifier(
    std::future<std::optional<detail::GitClassification>> opening)
    : opening_(std::move(opening)) {}

// Each source is used once: `get` leaves the future invalid, and the root is reset after the
// opening. An opening that yielded nothing therefore leaves `context_` empty and is not tried
// again.
detail::GitClassification* TrackingClassifier::context() {
    if (opening_.valid()) {
        context_ = opening_.get();
    } else if (repository_root_) {
        context_ = detail::open_git_classification(*repository_root_);
        repository_root_.reset();
    }
    return context_ ? &*context_ : nullptr;
}

void TrackingClassifier::classify(DiscoveredDocument& document) {
    if (auto* opened = context()) {
        document.git_tracking = classify_path(*opened, document.filesystem_path);
    }
}

void TrackingClassifier::classify(DiscoveredSkillFile& file) {
    if (auto* opened = context()) {
        file.git_tracking = classify_path(*opened, file.filesystem_path);
    }
}

GitTracking classify_path(detail::GitClassification& context, const std::string& filesystem_path) {
    const auto below_root = detail::path_below(context.root, filesystem_path);
    if (!below_root || below_root->empty()) {
        return GitTracking::unavailable;
    }
    // The index and the rules are asked by the path from the work tree's top: "sub" and ".ai/a.md"
    // give "sub/.ai/a.md". An empty prefix is left out so that the path gets no leading slash.
    const std::string path = context.root_in_work_tree.empty()
                                 ? *below_root
                                 : context.root_in_work_tree + "/" + *below_root;
    if (context.index.contains(path)) {
        return GitTracking::tracked;
    }
    const auto decided = context.rules.deciding_pattern(path);
    if (!decided) {
        return GitTracking::unavailable;
    }
    // There are two levels of absence: no `decided` means the rules gave no answer, while an empty
    // `match` means no pattern applies. A negated pattern takes the file back in, so it counts as
    // untracked.
    const auto& match = decided.value();
    if (!match || match->negated) {
        return GitTracking::untracked;
    }
    if (!match->source) {
        return GitTracking::unavailable;
    }
    const std::string& source = *match->source;
    const platform::git::Repository& repository = context.repository;
    // Without this test a pattern from this file would end as `ignored_global`, since the file is
    // not named ".gitignore".
    if (detail::same_path(source, repository.common_directory() + "/info/exclude")) {
        return GitTracking::ignored_local;
    }
    if (const auto in_work_tree = detail::path_below(*repository.work_tree(), source)) {
        const std::size_t slash = in_work_tree->rfind('/');
        // Without a slash `rfind` gives npos, and adding 1 wraps to 0, so the whole path is the
        // name.
        const std::string_view name = std::string_view(*in_work_tree).substr(slash + 1);
        if (name == ".gitignore") {
            return GitTracking::ignored_repository;
        }
    }
    return GitTracking::ignored_global;
}

}  // namespace tovra::memory::source
