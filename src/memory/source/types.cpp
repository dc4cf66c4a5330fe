#include "memory/source/types.hpp"

#include <array>

namespace tovra::memory::source {
namespace {

template <std::size_t N, class Enum>
std::string_view text_of(const std::array<std::string_view, N>& texts, Enum value) {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? texts[index] : std::string_view();
}

constexpr std::array<std::string_view, 4> kIdentityWords = {"task", "note", "decision", "skill"};
constexpr std::array<std::string_view, 4> kDisplayNames = {"Task", "Note", "Decision", "Skill"};
constexpr std::array<std::string_view, 6> kCategoryTexts = {"spike",   "fix",      "performance",
                                                            "feature", "refactor", "chore"};
constexpr std::array<std::string_view, 6> kCategoryPrefixes = {"SPIKE-", "FIX-",      "PERF-",
                                                               "FEAT-",  "REFACTOR-", "CHORE-"};
constexpr std::array<std::string_view, 5> kLifecycleTexts = {
    "not-started", "in-progress", "completed", "cancelled", "superseded"};
constexpr std::array<std::string_view, 6> kTrackingTexts = {
    "tracked", "ignored-repository", "ignored-local", "ignored-global", "untracked", "unavailable"};

}  // namespace

std::string_view identity_word(ArtifactKind kind) {
    return text_of(kIdentityWords, kind);
}
std::string_view display_name(ArtifactKind kind) {
    return text_of(kDisplayNames, kind);
}
std::string_view stored_text(TaskCategory category) {
    return text_of(kCategoryTexts, category);
}
std::string_view file_name_prefix(TaskCategory category) {
    return text_of(kCategoryPrefixes, category);
}
std::string_view stored_text(TaskLifecycle lifecycle) {
    return text_of(kLifecycleTexts, lifecycle);
}
std::string_view stored_text(GitTracking tracking) {
    return text_of(kTrackingTexts, tracking);
}

}  // namespace tovra::memory::source
