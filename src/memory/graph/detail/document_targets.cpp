#include "memory/graph/detail/document_targets.hpp"

#include <algorithm>
#include <string>

namespace tovra::memory::graph::detail {
namespace {

std::string_view without_markdown_ending(std::string_view basename) {
    constexpr std::string_view kEnding = ".md";
    return basename.ends_with(kEnding) ? basename.substr(0, basename.size() - kEnding.size())
                                       : basename;
}

// The repository path that `target` names relative to the folder of `linking_path`: empty and
// "." segments are skipped, ".." removes the last component; nothing when it climbs above the
// repository root. Components are counted, not split out, since one may be empty. The path is
// built in `joined`, whose storage is reused from call to call.
bool joined_relative_path(std::string_view linking_path, std::string_view target,
                          std::string& joined) {
    const std::size_t folder_end = linking_path.rfind('/');
    joined.assign(linking_path.substr(0, folder_end == std::string_view::npos ? 0 : folder_end));
    std::size_t components =
        folder_end == std::string_view::npos
            ? 0
            : 1 + static_cast<std::size_t>(std::count(joined.begin(), joined.end(), '/'));
    for (std::size_t start = 0; start <= target.size();) {
        const std::size_t end = std::min(target.find('/', start), target.size());
        const std::string_view segment = target.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            if (components == 0) {
                return false;
            }
            --components;
            joined.erase(components == 0 ? 0 : joined.rfind('/'));
            continue;
        }
        if (components++ > 0) {
            joined += '/';
        }
        joined += segment;
    }
    return true;
}

}  // namespace

DocumentTargets::DocumentTargets(const corpus::MemoryCorpus& corpus) : corpus_(corpus) {
    for (std::size_t i = 0; i < corpus.documents.size(); ++i) {
        const source::DiscoveredDocument& document = corpus.documents[i].document;
        by_identity_[document.identity].push_back(i);
        by_path_[document.repository_relative_path].push_back(i);
        by_basename_[document.basename].push_back(i);
        by_stem_[without_markdown_ending(document.basename)].push_back(i);
        by_slug_[document.slug].push_back(i);
    }
}

std::span<const std::size_t> DocumentTargets::find(const Positions& positions,
                                                   std::string_view key) {
    const auto found = positions.find(key);
    if (found == positions.end()) {
        return {};
    }
    return found->second;
}

TargetCandidates DocumentTargets::relative_path(std::size_t linking,
                                                std::string_view target) const {
    if (target.starts_with('/')) {
        return {{}, true};
    }
    thread_local std::string joined;
    if (!joined_relative_path(corpus_.documents[linking].document.repository_relative_path, target,
                              joined)) {
        return {{}, true};
    }
    return {find(by_path_, joined), false};
}

TargetCandidates DocumentTargets::resolve(std::size_t linking, std::string_view target) const {
    for (const Positions* positions : {&by_identity_, &by_path_}) {
        if (const auto found = find(*positions, target); !found.empty()) {
            return {found, false};
        }
    }
    if (const TargetCandidates relative = relative_path(linking, target);
        relative.refused || !relative.documents.empty()) {
        return relative;
    }
    for (const Positions* positions : {&by_basename_, &by_stem_, &by_slug_}) {
        if (const auto found = find(*positions, target); !found.empty()) {
            return {found, false};
        }
    }
    return {};
}

const corpus::CorpusDocument* DocumentTargets::first_with_identity(
    std::string_view identity) const {
    const auto found = find(by_identity_, identity);
    return found.empty() ? nullptr : &corpus_.documents[found.front()];
}

}  // namespace tovra::memory::graph::detail
