#include "memory/graph/detail/document_targets.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace tovra::memory::graph::detail {
namespace {

std::string_view without_markdown_ending(std::string_view basename) {
    constexpr std::string_view kEnding = ".md";
    return basename.ends_with(kEnding) ? basename.substr(0, basename.size() - kEnding.size())
                                       : basename;
}

// The repository path that `target` names relative to `folder`, which has `components`
// components: empty and "." segments are skipped, ".." removes the last component; nothing when
// it climbs above the repository root. Components are counted, not split out, since one may be
// empty. The path is built in `joined`, whose storage is reused from call to call.
bool joined_relative_path(std::string_view folder, std::size_t components, std::string_view target,
                          std::string& joined) {
    joined.assign(folder);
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

// The hash of a name for the table of names: eight bytes at a time, each word folded in by a
// multiplication, then the bytes left over as one more word. Names are short, mostly paths.
std::uint64_t hash_of(std::string_view text) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ULL;
    std::uint64_t hash = (text.size() + 1) * kOdd;
    const char* at = text.data();
    std::size_t left = text.size();
    for (; left >= 8; left -= 8, at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        hash = (hash ^ word) * kOdd;
        hash ^= hash >> 31;
    }
    std::uint64_t last = 0;
    std::memcpy(&last, at, left);
    hash = (hash ^ last) * kOdd;
    return hash ^ (hash >> 33);
}

}  // namespace

// The names are numbered in a first pass, then each (name, reading) gets its run of positions
// by counting: runs follow one another in one array, each in corpus order. Positions and name
// numbers are 32 bits wide: a corpus held in memory has far fewer documents.
DocumentTargets::DocumentTargets(const corpus::MemoryCorpus& corpus) : corpus_(corpus) {
    const std::size_t documents = corpus.documents.size();
    // The number of the name of each document under each reading, by position * kReadings.
    Array<std::uint32_t> named_as;
    named_as.reserve(documents * kReadings);
    names_.reserve(documents * kReadings);
    folders_.reserve(documents);
    std::size_t places = 16;
    while (places < 2 * documents * kReadings) {
        places *= 2;
    }
    slots_.resize(places);
    for (std::size_t i = 0; i < documents; ++i) {
        const source::DiscoveredDocument& document = corpus.documents[i].document;
        const std::string_view texts[kReadings] = {
            document.identity, document.repository_relative_path, document.basename,
            without_markdown_ending(document.basename), document.slug};
        const std::string_view path = document.repository_relative_path;
        const std::size_t folder_end = path.rfind('/');
        folders_.push_back(
            folder_end == std::string_view::npos
                ? Folder{0, 0}
                : Folder{static_cast<std::uint32_t>(folder_end),
                         1 + static_cast<std::uint32_t>(std::count(
                                 path.begin(),
                                 path.begin() + static_cast<std::ptrdiff_t>(folder_end), '/'))});
        basenames_end_paths_ = basenames_end_paths_ && path.ends_with(document.basename) &&
                               (path.size() == document.basename.size() ||
                                path[path.size() - document.basename.size() - 1] == '/');
        for (const std::string_view text : texts) {
            const std::uint64_t hash = hash_of(text);
            Slot& slot = slots_[place_of(text, hash)];
            if (slot.name == kNoName) {
                slot = {static_cast<std::uint32_t>(hash >> 32),
                        static_cast<std::uint32_t>(names_.size())};
                names_.push_back(text);
            }
            named_as.push_back(slot.name);
        }
    }
    starts_.assign(names_.size() + 1, 0);
    for (const std::uint32_t name : named_as) {
        ++starts_[name + 1];
    }
    for (std::size_t name = 1; name < starts_.size(); ++name) {
        starts_[name] += starts_[name - 1];
    }
    // Filled reading by reading, each in corpus order, so that each name's run comes sorted;
    // filling moves each start to the end of its run, and the starts are then shifted back.
    positions_.resize(named_as.size());
    readings_.resize(named_as.size());
    for (std::size_t reading = 0; reading < kReadings; ++reading) {
        for (std::size_t i = 0; i < documents; ++i) {
            const std::uint32_t at = starts_[named_as[i * kReadings + reading]]++;
            positions_[at] = static_cast<std::uint32_t>(i);
            readings_[at] = static_cast<std::uint8_t>(reading);
        }
    }
    for (std::size_t name = starts_.size() - 1; name > 0; --name) {
        starts_[name] = starts_[name - 1];
    }
    starts_[0] = 0;
    first_with_identity_.reserve(documents);
    for (std::size_t i = 0; i < documents; ++i) {
        // Each name's run begins with its identity readings, if it has any.
        first_with_identity_.push_back(positions_[starts_[named_as[i * kReadings]]]);
    }
}

std::size_t DocumentTargets::place_of(std::string_view text, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t place = hash & mask;; place = (place + 1) & mask) {
        const Slot& slot = slots_[place];
        if (slot.name == kNoName || (slot.tag == tag && names_[slot.name] == text)) {
            return place;
        }
    }
}

std::uint32_t DocumentTargets::name_of(std::string_view text) const {
    return slots_[place_of(text, hash_of(text))].name;
}

std::span<const std::uint32_t> DocumentTargets::named(std::uint32_t name, Reading reading) const {
    if (name == kNoName) {
        return {};
    }
    // A name shared by many documents has a long run: its readings are searched by halving.
    const std::uint8_t* begin = readings_.data() + starts_[name];
    const std::uint8_t* end = readings_.data() + starts_[name + 1];
    const std::uint8_t* first = std::lower_bound(begin, end, reading);
    const std::uint8_t* last = std::upper_bound(first, end, reading);
    return std::span<const std::uint32_t>(positions_)
        .subspan(static_cast<std::size_t>(first - readings_.data()),
                 static_cast<std::size_t>(last - first));
}

TargetCandidates DocumentTargets::relative_path(std::size_t linking, std::string_view target,
                                                std::uint32_t name) const {
    if (target.starts_with('/')) {
        return {{}, true};
    }
    // A single plain component (no "/", not "." or "..") joins to a path ending in itself, which
    // names a document only when some document has it as its file name.
    if (basenames_end_paths_ && !target.empty() && target != "." && target != ".." &&
        target.find('/') == std::string_view::npos && named(name, kBasename).empty()) {
        return {};
    }
    thread_local std::string joined;
    const Folder folder = folders_[linking];
    const std::string_view linking_path =
        corpus_.documents[linking].document.repository_relative_path;
    if (!joined_relative_path(linking_path.substr(0, folder.size), folder.components, target,
                              joined)) {
        return {{}, true};
    }
    return {named(name_of(joined), kPath), false};
}

std::span<const std::uint32_t> DocumentTargets::first_named(std::uint32_t name,
                                                             Reading& reading) const {
    if (name == kNoName) {
        return {};
    }
    const std::uint8_t* first = readings_.data() + starts_[name];
    const std::uint8_t* end = readings_.data() + starts_[name + 1];
    reading = static_cast<Reading>(*first);
    const std::uint8_t* last =
        end - first == 1 ? end : std::upper_bound(first, end, static_cast<std::uint8_t>(reading));
    return std::span<const std::uint32_t>(positions_)
        .subspan(static_cast<std::size_t>(first - readings_.data()),
                 static_cast<std::size_t>(last - first));
}

// Readings are numbered in the order they are tried, so the first reading a name has is the one
// that decides, unless it comes after the relative path and that names a document.
TargetCandidates DocumentTargets::resolve(std::size_t linking, std::string_view target) const {
    const std::uint32_t name = name_of(target);
    Reading reading = kReadings;
    const std::span<const std::uint32_t> found = first_named(name, reading);
    if (!found.empty() && reading <= kPath) {
        return {found, false};
    }
    if (const TargetCandidates relative = relative_path(linking, target, name);
        relative.refused || !relative.documents.empty()) {
        return relative;
    }
    return {found, false};
}

}  // namespace tovra::memory::graph::detail
